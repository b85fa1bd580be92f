// The main window's size: designed as its smallest, grown by the player into
// the two lists, remembered in the profile and taken back at the next start.
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/testarchive.h"
#include "common/testgame.h"
#include "platform/profiletext.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {
QString stored(const char* key)
{
    return platform::readProfile(QStringLiteral("Marvolt"), QLatin1String(key),
                                 QStringLiteral("<none>"), 0)
        .text;
}

std::unique_ptr<frmMain> shownMain()
{
    auto main = std::make_unique<frmMain>();
    main->Form_Load();
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()))
        return nullptr;
    return main;
}

// The client area is 4365 x 4620 twips below the menu bar: 291 x 308 pixels at 96 dpi.
constexpr QSize Designed(291, 308);

// Where a control lies, measured from the client area's bottom left.
QRect fromBottom(const QWidget* control)
{
    const QRect r = control->geometry();
    return {r.left(), control->parentWidget()->height() - r.top(), r.width(), r.height()};
}

// The space a row's text needs in the list: its words and the item's margins.
bool rowFits(const QListView* list, const QModelIndex& row)
{
    const int text = list->fontMetrics().horizontalAdvance(row.data().toString());
    return list->visualRect(row).left() + text + 2 * list->style()->pixelMetric(
                                                           QStyle::PM_FocusFrameHMargin) <=
           list->viewport()->width();
}
} // namespace

class tst_MainWindowSize : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void designedSizeIsTheFirstAndTheSmallest();
    void growingGoesIntoTheLists();
    void aGrownSizeIsStoredAndComesBack();
    void storedSizeIsOutsideInput_data();
    void storedSizeIsOutsideInput();
};

void tst_MainWindowSize::designedSizeIsTheFirstAndTheSmallest()
{
    TestGame game;
    game.setProfileNamingGame();
    auto main = shownMain();
    QVERIFY(main);
    QCOMPARE(main->centralWidget()->size(), Designed);
    QCOMPARE(main->minimumSize(), main->size());
    QVERIFY(main->maximumWidth() > main->width() && main->maximumHeight() > main->height());
    QVERIFY(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(main->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Smaller than designed cannot be made.
    main->resize(100, 100);
    QCOMPARE(main->centralWidget()->size(), Designed);
    // Nothing has been resized by the player: nothing is stored.
    main->close();
    QCOMPARE(stored("Fenstergroesse"), QStringLiteral("<none>"));
}

void tst_MainWindowSize::growingGoesIntoTheLists()
{
    TestGame game;
    game.setProfileNamingGame();
    game.write("game/Stadt am Fluss.map", "x");
    game.write("game/ARENA.MAP", "x");
    TestArchive zip;
    zip.add("E1L1X.MAP");
    QVERIFY(zip.write(game.path("game/pack.zip")));
    auto main = shownMain();
    QVERIFY(main);
    const MainControls c(*main);
    QWidget* const fixed[] = {c.Drive1, c.Frame1, c.chkNetzwerk, c.cmdSpielStarten,
                              c.cmdMapHandler};
    QList<QRect> before;
    for (const QWidget* w : fixed)
        before.append(fromBottom(w));
    const QRect dir = c.Dir1->geometry(), file = c.File1->geometry();
    const QModelIndex archived = itemNamed(c.File1, "E1L1X.MAP  (pack.zip)");
    const QModelIndex river = itemNamed(c.File1, "Stadt am Fluss.map");
    QVERIFY(archived.isValid() && river.isValid());
    QVERIFY(!rowFits(c.File1, archived)); // cut off in the designed window
    QVERIFY(!rowFits(c.File1, river));

    main->resize(main->size() + QSize(200, 150));
    QCOMPARE(main->centralWidget()->size(), Designed + QSize(200, 150));
    // The lists take the extra width between them and all the extra height ...
    QCOMPARE(c.Dir1->width() - dir.width() + c.File1->width() - file.width(), 200);
    QVERIFY(c.File1->width() - file.width() > c.Dir1->width() - dir.width());
    QCOMPARE(c.Dir1->height(), dir.height() + 150);
    QCOMPARE(c.File1->height(), file.height() + 150);
    QCOMPARE(c.Dir1->pos(), dir.topLeft());
    QCOMPARE(c.File1->y(), file.y());
    QCOMPARE(c.File1->x() - c.Dir1->geometry().right(), file.x() - dir.right()); // the gap
    QCOMPARE(main->centralWidget()->width() - c.File1->geometry().right(),
             Designed.width() - file.right()); // the margin on the right
    // ... the rest keeps its size and its place at the bottom; the buttons
    // keep theirs below the map list's right edge.
    for (qsizetype i = 0; i < before.size(); ++i) {
        QRect expected = before.at(i);
        if (fixed[i] == c.cmdSpielStarten || fixed[i] == c.cmdMapHandler)
            expected.translate(200, 0);
        QCOMPARE(fromBottom(fixed[i]), expected);
    }
    QVERIFY(c.cmdSpielStarten->geometry().top() > c.File1->geometry().bottom());
    QVERIFY(c.Drive1->geometry().top() > c.Dir1->geometry().bottom());
    // Each row now reads whole.
    QVERIFY(rowFits(c.File1, archived));
    QVERIFY(rowFits(c.File1, river));

    // Maximised, the lists take the screen; back to normal, the grown size.
    main->showMaximized();
    QTRY_VERIFY(main->width() >= main->screen()->availableGeometry().width() - 10);
    QVERIFY(c.File1->width() > file.width() + 200);
    QCOMPARE(fromBottom(c.Drive1), before.at(0));
    main->showNormal();
    QTRY_COMPARE(main->centralWidget()->size(), Designed + QSize(200, 150));
}

void tst_MainWindowSize::aGrownSizeIsStoredAndComesBack()
{
    TestGame game;
    game.setProfileNamingGame();
    {
        auto main = shownMain();
        QVERIFY(main);
        main->resize(main->size() + QSize(100, 50));
        QApplication::processEvents();
        main->resize(main->size() + QSize(100, 50)); // still dragging
        // Written once the size has settled, in the layout's own unit: the
        // client area in twips (15 a pixel at 96 dpi).
        QTRY_COMPARE(stored("Fenstergroesse"), QStringLiteral("7365x6120"));
        // A size back to the smallest is written too.
        main->resize(main->minimumSize());
        QTRY_COMPARE(stored("Fenstergroesse"), QStringLiteral("4365x4620"));
        main->resize(main->size() + QSize(200, 100));
        QTRY_COMPARE(stored("Fenstergroesse"), QStringLiteral("7365x6120"));
    }
    auto again = shownMain();
    QVERIFY(again);
    QCOMPARE(again->centralWidget()->size(), Designed + QSize(200, 100));
    QCOMPARE(again->minimumSize().height(),
             Designed.height() + again->menuBar()->sizeHint().height());
    // Still centred on the screen, by its grown size.
    const QRect outer = again->frameGeometry(), screen = again->screen()->geometry();
    QCOMPARE(outer.left(), screen.width() / 2 - outer.width() / 2);
    QCOMPARE(outer.top(), screen.height() / 2 - outer.height() / 2);
}

void tst_MainWindowSize::storedSizeIsOutsideInput_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QSize>("client"); // (0, 0): the screen's room, whatever it is
    QTest::newRow("a size") << QByteArray("6000x5400") << QSize(400, 360);
    QTest::newRow("garbage") << QByteArray("gro\xdf") << Designed;
    QTest::newRow("empty") << QByteArray("") << Designed;
    QTest::newRow("one number") << QByteArray("6000") << Designed;
    QTest::newRow("three numbers") << QByteArray("6000x5400x300") << Designed;
    QTest::newRow("a number with trailing bytes") << QByteArray("6000x5400px") << Designed;
    QTest::newRow("negative") << QByteArray("-6000x-5400") << Designed;
    QTest::newRow("zero") << QByteArray("0x0") << Designed;
    QTest::newRow("smaller than designed") << QByteArray("150x150") << Designed;
    QTest::newRow("narrower only") << QByteArray("150x5400") << QSize(291, 360);
    QTest::newRow("beyond any number") << QByteArray("99999999999999999999x5400") << Designed;
    QTest::newRow("larger than the screen") << QByteArray("900000x900000") << QSize(0, 0);
}

// Whatever stands in the profile, the window opens at least as designed and
// within the screen, never with an error.
void tst_MainWindowSize::storedSizeIsOutsideInput()
{
    QFETCH(QByteArray, value);
    QFETCH(QSize, client);
    TestGame game;
    game.setProfileNamingGame("Fenstergroesse=" + value + "\r\n");
    ModalDriver driver;
    auto main = shownMain();
    QVERIFY(main);
    QCOMPARE(driver.messages(), QStringList());
    QVERIFY(main->width() >= main->minimumWidth() && main->height() >= main->minimumHeight());
    if (client.isEmpty()) {
        const QRect room = main->screen()->availableGeometry();
        QVERIFY(main->frameGeometry().width() <= room.width());
        QVERIFY(main->frameGeometry().height() <= room.height());
        QVERIFY(main->width() > room.width() / 2 && main->height() > room.height() / 2);
    } else {
        QCOMPARE(main->centralWidget()->size(), client);
    }
    // Only the player's resizing writes, and closing writes what is pending.
    main->close();
    QCOMPARE(stored("Fenstergroesse"), QString::fromLatin1(value));
}

QTEST_MAIN(tst_MainWindowSize)
#include "tst_mainwindowsize.moc"
