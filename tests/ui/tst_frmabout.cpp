// The About box, opened through the main window's "Info" item.
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "ui/frmAbout.h"
#include "ui/frmMain.h"
#include "ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

std::unique_ptr<frmMain> shownMain()
{
    auto main = std::make_unique<frmMain>();
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()))
        qWarning("main window not exposed");
    return main;
}

bool openAbout(frmMain& main, ModalDriver& driver, std::function<void(frmAbout*)> inDialog)
{
    return openModal<frmAbout>(MainControls(main).menInfo, driver, std::move(inDialog));
}

} // namespace

class tst_FrmAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looksAsDesigned();
    void keysPressOk_data();
    void keysPressOk();
};

void tst_FrmAbout::looksAsDesigned()
{
    TestGame game;
    auto main = shownMain();
    const MainControls c(*main);
    ModalDriver driver;
    const bool opened = openAbout(*main, driver, [&](frmAbout* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Marvolt"));
        QCOMPARE(d->size(), QSize(ui::twips(d, 3045), ui::twips(d, 1500)));
        QVERIFY(
            !(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!d->windowIcon().isNull());

        QCOMPARE(d->Label1->text(), QStringLiteral("Marvolt 1.0"));
        QCOMPARE(d->Label1->font().pointSizeF(), 13.5);
        QVERIFY(d->Label1->font().bold());
        QCOMPARE(d->Command1->text(), QStringLiteral("&Ok"));
        QVERIFY(!d->Label2->text().isEmpty());
        QCOMPARE(d->Label1->geometry(), ui::twipsRect(d, 0, 150, 3075, 465));
        QCOMPARE(d->Label2->geometry(), ui::twipsRect(d, 0, 600, 3105, 225));
        QCOMPARE(d->Command1->geometry(), ui::twipsRect(d, 2100, 990, 855, 405));
        // Both lines centred over their labels, and whole.
        for (const QLabel* label : {d->Label1, d->Label2}) {
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(textWidth <= label->width(), qPrintable(QStringLiteral("%1: %2 > %3")
                                                                 .arg(label->text())
                                                                 .arg(textWidth)
                                                                 .arg(label->width())));
            QVERIFY(label->fontMetrics().height() <= label->height());
            // The label reaches past the window's edge; its text must not.
            const int textRight = label->x() + (label->width() + textWidth) / 2;
#ifdef _WIN32
            // The advance there may hold a pixel or two of the last letter's
            // bearing beyond its ink, depending on the system's face.
            constexpr int Bearing = 2;
#else
            constexpr int Bearing = 0;
#endif
            QVERIFY2(textRight <= d->width() + Bearing, qPrintable(QStringLiteral("%1: ends at %2 of %3")
                                                             .arg(label->text())
                                                             .arg(textRight)
                                                             .arg(d->width())));
        }

        const QPoint mid = main->frameGeometry().center();
        const QPoint own = d->frameGeometry().center();
        QVERIFY((mid - own).manhattanLength() <= 2);
        QTRY_COMPARE(QApplication::focusWidget(), d->Command1);
    });
    QVERIFY(opened);
}

void tst_FrmAbout::keysPressOk_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("access key O") << int(Qt::Key_O);
}

void tst_FrmAbout::keysPressOk()
{
    QFETCH(int, key);
    TestGame game;
    auto main = shownMain();
    const MainControls c(*main);
    ModalDriver driver;
    int pressed = -1;
    bool closed = false;
    const bool opened = openAbout(*main, driver, [&](frmAbout* d) {
        QSignalSpy clicks(d->Command1, &QPushButton::clicked);
        QTRY_COMPARE(QApplication::focusWidget(), d->Command1);
        const Qt::KeyboardModifiers mods = key == Qt::Key_O ? Qt::AltModifier : Qt::NoModifier;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
        // An access key presses the button a moment later, as a click would show.
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 1000);
        closed = true;
        pressed = int(clicks.count());
    });
    QVERIFY(opened);
    QCOMPARE(pressed, 1);
    QVERIFY(closed);
    QCOMPARE(driver.messages(), QStringList());
}

QTEST_MAIN(tst_FrmAbout)
#include "tst_frmabout.moc"
