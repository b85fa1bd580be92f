// The new-directory dialog as the user meets it through the main window's menu.
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "platform/paths.h"
#include "platform/runtimeerror.h"
#include "ui/frmMain.h"
#include "ui/frmNewDir.h"
#include "ui/listboxes.h"
#include "ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// A shown main window whose directory list has `dir` open; `loaded`: first
// loaded from the test's profile.
std::unique_ptr<frmMain> mainAt(const QString& dir, bool loaded = false)
{
    // Failures in this helper only warn: QVERIFY leaves its function with a plain return, which
    // does not fit one that returns a value. The tests notice a wrong directory through their own
    // checks on Dir1 and on the disk.
    auto main = std::make_unique<frmMain>();
    if (loaded)
        main->Form_Load();
    // Loading comes before showing, and the directory is set last, so `dir` is what stays open
    // whatever Form_Load selected.
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()))
        qWarning("main window not exposed");
    if (auto error = MainControls(*main).Dir1->setPath(dir))
        qWarning("cannot open %s: %s", qPrintable(dir), qPrintable(error->message));
    return main;
}

// A failed QVERIFY or QCOMPARE inside `inDialog` returns from that callback alone, and the test
// body goes on. So the tests copy what they saw into captured locals and check those, with the
// returned bool, afterwards.
bool openNewDir(frmMain& main, ModalDriver& driver, std::function<void(frmNewDir*)> inDialog)
{
    return openModal<frmNewDir>(MainControls(main).menVerzeichnis, driver, std::move(inDialog));
}

// Null while no widget of the application has the focus, and QTest cannot send keys to null. Each
// test therefore waits with QTRY_COMPARE for the name box before its first key.
QWidget* focused()
{
    return QApplication::focusWidget();
}

} // namespace

// Qt Test calls each private slot as a test and runs it once per row where a slot of the same name
// plus "_data" exists. Every test builds its own TestGame and main window, so none depends on
// another's directories or on the order.
class tst_FrmNewDir : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looksAsDesigned();
    void keys_data();
    void keys();
    void failingNameKeepsTheDialogOpen_data();
    void failingNameKeepsTheDialogOpen();
    void nameBoxHoldsEightCharacters();
    void createsOutsideTheGameDirectory();
};

void tst_FrmNewDir::looksAsDesigned()
{
    // Locals are destroyed in reverse order, so the main window is gone before the game directory
    // it shows.
    TestGame game;
    auto main = mainAt(game.gameDir());
    const MainControls c(*main);
    ModalDriver driver;
    const bool opened = openNewDir(*main, driver, [&](frmNewDir* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Neus Verzeichnis"));
        // A twip is 1/1440 inch: at 96 dpi, 3360 by 1020 twips are 224 by 68 pixels.
        QCOMPARE(d->size(), QSize(ui::twips(d, 3360), ui::twips(d, 1020)));
        QVERIFY(
            !(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!d->windowIcon().isNull());
        QCOMPARE(d->labVerzName->text(), QStringLiteral("&Verzeichnis Name"));
        QVERIFY(d->labVerzName->alignment() & Qt::AlignRight);
        QCOMPARE(d->cmdOk->text(), QStringLiteral("&Erstellen"));
        QCOMPARE(d->cmdCancel->text(), QStringLiteral("&Abbruch"));
        QCOMPARE(d->edVerzName->text(), QString());
        // The label may grow to the left to hold its text in this face; its
        // right edge stays next to the box.
        const QRect designed = ui::twipsRect(d, 30, 120, 1485, 255);
        // QRect::right() is the last pixel inside, left + width - 1. At 96 dpi the designed label
        // starts at 2 and is 99 wide, so its right() is 100, while the box starts at 108.
        const QRect label = d->labVerzName->geometry();
#ifdef _WIN32
        // Where the system's face is wider than the room on the left, the
        // label also grows right, into the gap before the box and never over it.
        QVERIFY(label.right() >= designed.right() &&
                label.right() < d->edVerzName->geometry().left());
#else
        QCOMPARE(label.right(), designed.right());
#endif
        QCOMPARE(label.top(), designed.top());
        QCOMPARE(label.height(), designed.height());
        QVERIFY(label.left() >= 0 && label.left() <= designed.left());
        // Measured without the "&", which only marks the access key and takes no room when drawn.
        QVERIFY(d->labVerzName->fontMetrics().horizontalAdvance(
                    QStringLiteral("Verzeichnis Name")) <= label.width());
        QCOMPARE(d->edVerzName->geometry(), ui::twipsRect(d, 1620, 60, 1545, 315));
        // Abbruch ends at 1080 + 975 = 2055 twips, 105 before Erstellen begins, so it stands on
        // the left although Tab reaches it second.
        QCOMPARE(d->cmdOk->geometry(), ui::twipsRect(d, 2160, 570, 975, 375));
        QCOMPARE(d->cmdCancel->geometry(), ui::twipsRect(d, 1080, 570, 975, 375));

        // Centred over the main window, outer sizes included.
        const QPoint mid = main->frameGeometry().center();
        const QPoint own = d->frameGeometry().center();
        // Halving odd sizes rounds, so one pixel off on each axis, a sum of 2, still passes.
        QVERIFY2((mid - own).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                                                    .arg(own.x())
                                                                    .arg(own.y())
                                                                    .arg(mid.x())
                                                                    .arg(mid.y())));

        // Focus starts in the name box; Tab goes on to Erstellen, then Abbruch.
        QTRY_COMPARE(focused(), d->edVerzName);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), d->cmdOk);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), d->cmdCancel);
        // The label's access key leads back into the box.
        QTest::keyClick(focused(), Qt::Key_V, Qt::AltModifier);
        // The key went to Abbruch, so the focus can only return here if the label has the box as
        // its buddy.
        QCOMPARE(focused(), d->edVerzName);
    });
    QVERIFY(opened);
}

void tst_FrmNewDir::keys_data()
{
    QTest::addColumn<int>("tabs"); // Tab presses after typing the name
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("created");

    // Streamed values must have exactly the column's type, hence int() around the key; keys()
    // casts it back to Qt::Key.
    QTest::newRow("Enter in the box presses Erstellen") << 0 << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter presses Erstellen") << 0 << int(Qt::Key_Enter) << true;
    QTest::newRow("Enter on Erstellen") << 1 << int(Qt::Key_Return) << true;
    QTest::newRow("Enter on Abbruch presses Abbruch") << 2 << int(Qt::Key_Return) << false;
    QTest::newRow("Esc presses Abbruch") << 0 << int(Qt::Key_Escape) << false;
    QTest::newRow("Esc on Erstellen presses Abbruch") << 1 << int(Qt::Key_Escape) << false;
}

void tst_FrmNewDir::keys()
{
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(bool, created);

    TestGame game;
    // A directory that is there beforehand shows that refreshing the list adds the new row without
    // losing old ones.
    game.mkdir(QStringLiteral("game/alt"));
    auto main = mainAt(game.gameDir());
    const MainControls c(*main);
    QVERIFY(listed(c.Dir1, QStringLiteral("alt")));
    ModalDriver driver;
    // Starts false, so a callback that leaves early at a failed check cannot pass for a closed
    // dialog.
    bool closed = false;
    const bool opened = openNewDir(*main, driver, [&](frmNewDir* d) {
        QTRY_COMPARE(focused(), d->edVerzName);
        QTest::keyClicks(focused(), QStringLiteral("NEU"));
        // focused() is asked anew for each press: two tabs go from the box to Erstellen and from
        // there to Abbruch.
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key(key));
        closed = !d->isVisible();
    });
    QVERIFY(opened);
    QVERIFY(closed);
    QCOMPARE(driver.messages(), QStringList());
    // `created` is compared rather than required, so the rows that cancel also prove that NEU is
    // neither on disk nor listed.
    QCOMPARE(platform::isDirectory(game.path(QStringLiteral("game/NEU"))), created);
    // The list keeps its directory and shows the new one at once.
    QCOMPARE(c.Dir1->path(), game.gameDir());
    QCOMPARE(listed(c.Dir1, QStringLiteral("NEU")), created);
    QVERIFY(listed(c.Dir1, QStringLiteral("alt")));
}

void tst_FrmNewDir::failingNameKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("mustNotExist");

    QTest::newRow("existing name") << "MAPS" << platform::err::FileAlreadyExists << "";
    QTest::newRow("empty name") << "" << platform::err::BadFileName << "";
    QTest::newRow("dot dot") << ".." << platform::err::BadFileName << "";
    // MAPS exists, so simply joining this name to the open directory would give a path that can be
    // created; only a check of the name itself refuses it.
    QTest::newRow("separator inside") << "MAPS/x" << platform::err::BadFileName << "game/MAPS/x";
    // Joined to <root>/game this would land in <root>/x, which is why the path to look for has no
    // "game/" in front.
    QTest::newRow("climbing out") << "../x" << platform::err::BadFileName << "x";
}

void tst_FrmNewDir::failingNameKeepsTheDialogOpen()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, mustNotExist);

    TestGame game;
    game.mkdir(QStringLiteral("game/MAPS"));
    auto main = mainAt(game.gameDir());
    const MainControls c(*main);
    ModalDriver driver;
    bool stayedOpen = false;
    QString nameAfter;
    const bool opened = openNewDir(*main, driver, [&](frmNewDir* d) {
        QTRY_COMPARE(focused(), d->edVerzName);
        QTest::keyClicks(focused(), name);
        QTest::keyClick(focused(), Qt::Key_Return); // the message box is pressed meanwhile
        stayedOpen = d->isVisible();
        nameAfter = d->edVerzName->text();
        // Sent to the dialog itself, so that leaving it does not depend on where the focus is
        // after the message box.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(opened);
    QVERIFY(stayedOpen);
    // The longest name in the table has six characters, within the box's eight, so the whole name
    // must still be there to correct.
    QCOMPARE(nameAfter, name);
    // The expected text comes from the error code, and comparing whole lists also rules out a
    // second message.
    QCOMPARE(driver.messages(), QStringList{platform::makeError(code).message});
    QCOMPARE(driver.titles(), QStringList{QStringLiteral("Marvolt")});
    if (!mustNotExist.isEmpty())
        QVERIFY(!QFileInfo::exists(game.path(mustNotExist)));
    QCOMPARE(c.Dir1->path(), game.gameDir());
}

void tst_FrmNewDir::nameBoxHoldsEightCharacters()
{
    TestGame game;
    auto main = mainAt(game.gameDir());
    const MainControls c(*main);
    ModalDriver driver;
    QString typed;
    const bool opened = openNewDir(*main, driver, [&](frmNewDir* d) {
        QTRY_COMPARE(focused(), d->edVerzName);
        QTest::keyClicks(focused(), QStringLiteral("ABCDEFGHIJ"));
        typed = d->edVerzName->text();
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    QVERIFY(opened);
    QCOMPARE(typed, QStringLiteral("ABCDEFGH"));
    QVERIFY(platform::isDirectory(game.path(QStringLiteral("game/ABCDEFGH"))));
    QVERIFY(listed(c.Dir1, QStringLiteral("ABCDEFGH")));
}

// The open directory need not lie in the game directory.
void tst_FrmNewDir::createsOutsideTheGameDirectory()
{
    TestGame game;
    game.mkdir(QStringLiteral("elsewhere"));
    // The profile has to be written before mainAt(), whose Form_Load reads it.
    game.setProfileNamingGame();
    auto main = mainAt(game.path(QStringLiteral("elsewhere")), true);
    const MainControls c(*main);
    // Shows that the profile was loaded, so the game directory is known and differs from the one
    // open in the list.
    QCOMPARE(main->dukeVerz(), game.dukeVerz());
    ModalDriver driver;
    const bool opened = openNewDir(*main, driver, [&](frmNewDir* d) {
        QTRY_COMPARE(focused(), d->edVerzName);
        // Blank, "$", ";" and "'" mean something to a shell; the directory must carry them
        // unchanged. Six characters fit the box.
        QTest::keyClicks(focused(), QStringLiteral("a b$;'"));
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    QVERIFY(opened);
    QCOMPARE(driver.messages(), QStringList());
    QVERIFY(platform::isDirectory(game.path(QStringLiteral("elsewhere/a b$;'"))));
    QCOMPARE(c.Dir1->path(), game.path(QStringLiteral("elsewhere")));
    QVERIFY(listed(c.Dir1, QStringLiteral("a b$;'")));
}

// Supplies main() with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_FrmNewDir)
#include "tst_frmnewdir.moc"
