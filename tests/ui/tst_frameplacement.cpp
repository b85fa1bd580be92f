// Windows placed by their outer size, with the frame the window system
// reports once they are shown.
#include "common/testgame.h"
#include "ui/frameplacement.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

namespace {
// Where `outer` has its top-left corner when centred in `area`.
QPoint centredIn(const QRect& area, const QSize& outer)
{
    return {area.left() + area.width() / 2 - outer.width() / 2,
            area.top() + area.height() / 2 - outer.height() / 2};
}
} // namespace

class tst_FramePlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mainWindowAndDialogAreCentredWithTheirFrames();
    void aMovedWindowStaysWhereItIs();
};

void tst_FramePlacement::mainWindowAndDialogAreCentredWithTheirFrames()
{
    TestGame game;
    game.setProfileNamingGame();
    frmMain main;
    main.Form_Load();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The window system draws a frame around the window (offscreen: 2 pixels).
    QVERIFY(!ui::frameMargins(&main).isNull());
    const QRect outer = main.frameGeometry();
    QCOMPARE(outer, ui::outerRect(&main));
    QCOMPARE(outer.topLeft(), centredIn(main.screen()->geometry(), outer.size()));

    QRect dialogOuter;
    ModalDriver driver;
    driver.then([&](QWidget* dialog) {
        dialogOuter = dialog->frameGeometry();
        dialog->close();
    });
    QAction* info = main.findChild<QMenuBar*>()->actions().last(); // "In&fo"
    QCOMPARE(info->text(), QStringLiteral("In&fo"));
    info->trigger();
    QCOMPARE(driver.dialogsSeen(), 1);
    QVERIFY(dialogOuter.width() > 0);
    QCOMPARE(dialogOuter.topLeft(), centredIn(outer, dialogOuter.size()));
}

void tst_FramePlacement::aMovedWindowStaysWhereItIs()
{
    QWidget window;
    window.resize(200, 100);
    int placed = 0;
    new ui::FramePlacement(&window, [&] {
        ++placed;
        ui::centreIn(&window, window.screen()->geometry());
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(placed, 1);
    window.move(10, 20);
    QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(10, 20));
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().topLeft(), QPoint(10, 20));
    QCOMPARE(placed, 1);
}

QTEST_MAIN(tst_FramePlacement)
#include "tst_frameplacement.moc"
