// The windows driven by the keyboard alone: the directory list's and the map
// list's keys, in the main window and the map handler; Enter on a focused
// button in every window.
#include "common/listrows.h"
#include "common/testgame.h"
#include "common/wineskips.h"
#include "platform/paths.h"
#include "ui/frmKopie.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

template <class W> W* child(QWidget* window, const char* name)
{
    return window->findChild<W*>(QLatin1String(name));
}

// Presses `key` where the keyboard focus is, as a user's key press arrives.
void press(int key)
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key));
}

// A shown, active main window on the test's game directory, which holds `maps`.
std::unique_ptr<frmMain> mainWindowWith(const TestGame& game, const QStringList& maps)
{
    for (const QString& map : maps)
        game.write(QStringLiteral("game/") + map, "x");
    game.setProfileNamingGame();
    auto main = std::make_unique<frmMain>();
    main->Form_Load();
    main->show();
    QApplication::setActiveWindow(main.get());
    if (!QTest::qWaitForWindowActive(main.get()))
        return nullptr;
    return main;
}

// Presses `key` on the widget that has the focus inside `window`.
void pressIn(QWidget* window, int key)
{
    QWidget* focus = window->focusWidget();
    QTest::keyClick(focus ? focus : window, Qt::Key(key));
}

// What a dialog did with Enter after `tabs` presses of Tab from its first focus.
struct EnterOutcome {
    int dialogs = 0;
    QString focused; // the caption of the focused button, empty for another control
    bool staysOpen = false;
};

// Opens a dialog with `open`, moves the focus with Tab and presses Enter.
EnterOutcome enterAfterTabs(ModalDriver& driver, int tabs, const std::function<void()>& open)
{
    EnterOutcome outcome;
    driver.then([&](QWidget* dialog) {
        for (int i = 0; i < tabs; ++i)
            pressIn(dialog, Qt::Key_Tab);
        if (auto* button = qobject_cast<QPushButton*>(dialog->focusWidget()))
            outcome.focused = button->text();
        pressIn(dialog, Qt::Key_Return);
        outcome.staysOpen = dialog->isVisible();
        if (outcome.staysOpen)
            qobject_cast<QDialog*>(dialog)->reject();
    });
    open();
    outcome.dialogs = driver.dialogsSeen();
    return outcome;
}

// The game directory's tree for the directory list's cases, relative to the
// test's root: maps in the game directory and in two levels below it.
void writeTree(const TestGame& game)
{
    game.write("game/A1.MAP", "a");
    game.write("game/maps/DEEP.MAP", "deep");
    game.write("game/maps/inner/INNER.MAP", "inner");
    game.mkdir("game/other");
}

// The text of the directory list's highlighted row.
QString highlighted(const DirListBox* list)
{
    return list->currentIndex().data().toString();
}

} // namespace

class tst_Keyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void dirListKeys_data();
    void dirListKeys();
    void noParentAboveTheRoot();
    void openingADirectoryThatIsGone();
    void mapHandlerTargetByKeys_data();
    void mapHandlerTargetByKeys();
    void mapListKeys_data();
    void mapListKeys();
    void takingTheFocusSelectsNothing();
    void aKeyThatTypesNothingKeepsTheWord_data();
    void aKeyThatTypesNothingKeepsTheWord();
    void enterInTheGameDirectoryDialog_data();
    void enterInTheGameDirectoryDialog();
    void enterInTheMapHandler_data();
    void enterInTheMapHandler();
};

void tst_Keyboard::init()
{
    // Letters typed in a test come quickly enough to make one word, however
    // busy the machine; a case about pauses sets no interval at all.
    QApplication::setKeyboardInputInterval(60000);
}

void tst_Keyboard::cleanup()
{
    QApplication::setKeyboardInputInterval(-1); // the platform's own again
}

void tst_Keyboard::dirListKeys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("path"); // relative to the test's root
    QTest::addColumn<QStringList>("maps");
    QTest::addColumn<QString>("highlight"); // empty: the row of the open directory

    // The list starts in the game directory, its own row highlighted; below it
    // come "maps" and "other".
    const QStringList top{"A1.MAP"}, deep{"DEEP.MAP"};
    QTest::newRow("Right opens the highlighted directory")
        << QList<int>{Qt::Key_Down, Qt::Key_Right} << "game/maps" << deep << "";
    QTest::newRow("Space too") << QList<int>{Qt::Key_Down, Qt::Key_Space} << "game/maps" << deep
                               << "";
    QTest::newRow("Down goes on into the opened directory")
        << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right} << "game/maps/inner"
        << QStringList{"INNER.MAP"} << "";
    QTest::newRow("Backspace opens the parent")
        << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Backspace} << "game" << top << "";
    QTest::newRow("Left too") << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Left} << "game"
                              << top << "";
    QTest::newRow("two levels up") << QList<int>{Qt::Key_Down,  Qt::Key_Right, Qt::Key_Down,
                                                 Qt::Key_Right, Qt::Key_Left,  Qt::Key_Backspace}
                                   << "game" << top << "";
    QTest::newRow("the parent of the game directory")
        << QList<int>{Qt::Key_Backspace} << "" << QStringList{} << "";
    QTest::newRow("an ancestor highlighted and opened")
        << QList<int>{Qt::Key_Up, Qt::Key_Space} << "" << QStringList{} << "";
    QTest::newRow("Right on the open directory stays")
        << QList<int>{Qt::Key_Right} << "game" << top << "";
    QTest::newRow("End only highlights") << QList<int>{Qt::Key_End} << "game" << top << "other";
    QTest::newRow("Page Down only highlights")
        << QList<int>{Qt::Key_PageDown} << "game" << top << "other";
    QTest::newRow("a typed letter only highlights")
        << QList<int>{Qt::Key_O} << "game" << top << "other";
    QTest::newRow("a typed letter, then Right")
        << QList<int>{Qt::Key_O, Qt::Key_Right} << "game/other" << QStringList{} << "";
}

// Keys in the main window's directory list: the path they open, the maps the
// map list then shows, the highlighted row.
void tst_Keyboard::dirListKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, path);
    QFETCH(QStringList, maps);
    QFETCH(QString, highlight);
    TestGame game;
    writeTree(game);
    auto main = mainWindowWith(game, {});
    QVERIFY(main);
    auto* dir1 = child<DirListBox>(main.get(), "Dir1");
    auto* file1 = child<FileListBox>(main.get(), "File1");
    QCOMPARE(QApplication::focusWidget(), dir1);
    ModalDriver driver;
    for (int key : std::as_const(keys))
        press(key);
    const QString opened = path.isEmpty() ? game.root() : game.path(path);
    QCOMPARE(dir1->path(), opened);
    QCOMPARE(texts(file1), maps);
    QCOMPARE(highlighted(dir1), highlight.isEmpty() ? QFileInfo(opened).fileName() : highlight);
    QCOMPARE(dir1->selectionModel()->selectedIndexes(), QModelIndexList{dir1->currentIndex()});
    QCOMPARE(driver.messages(), QStringList());
}

void tst_Keyboard::noParentAboveTheRoot()
{
    TestGame game;
    writeTree(game);
    auto main = mainWindowWith(game, {});
    QVERIFY(main);
    auto* dir1 = child<DirListBox>(main.get(), "Dir1");
    const QString root = platform::pathRoot(game.root());
    QVERIFY(!dir1->setPath(root));
    const QStringList shown = texts(dir1);
    ModalDriver driver;
    press(Qt::Key_Backspace);
    press(Qt::Key_Left);
    QCOMPARE(dir1->path(), root);
    QCOMPARE(texts(dir1), shown);
    QCOMPARE(highlighted(dir1), root);
    QCOMPARE(driver.messages(), QStringList());
}

// A directory removed after the list was read: opening it by key says why, and
// the list stays where it was, as with a double-click.
void tst_Keyboard::openingADirectoryThatIsGone()
{
    TestGame game;
    writeTree(game);
    auto main = mainWindowWith(game, {});
    QVERIFY(main);
    auto* dir1 = child<DirListBox>(main.get(), "Dir1");
    press(Qt::Key_End); // "other"
    QVERIFY(QDir(game.path("game/other")).removeRecursively());
    ModalDriver driver;
    press(Qt::Key_Right);
    QCOMPARE(driver.messages().size(), 1);
    QCOMPARE(dir1->path(), game.gameDir());
    QCOMPARE(texts(child<FileListBox>(main.get(), "File1")), QStringList{"A1.MAP"});
}

void tst_Keyboard::mapHandlerTargetByKeys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("target"); // relative to the test's root

    QTest::newRow("Right") << QList<int>{Qt::Key_Down, Qt::Key_Right} << "game/maps";
    QTest::newRow("Space") << QList<int>{Qt::Key_Down, Qt::Key_Space} << "game/maps";
    QTest::newRow("two levels down")
        << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right}
        << "game/maps/inner";
    QTest::newRow("down and up again")
        << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left}
        << "game/maps";
    QTest::newRow("Backspace above the game directory") << QList<int>{Qt::Key_Backspace} << "";
    QTest::newRow("a typed letter") << QList<int>{Qt::Key_O, Qt::Key_Space} << "game/other";
}

// The map handler's target list takes the same keys: the map is copied into
// the directory they open, and Enter on "Kopieren" closes the dialog.
void tst_Keyboard::mapHandlerTargetByKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, target);
    TestGame game;
    writeTree(game);
    auto main = mainWindowWith(game, {});
    QVERIFY(main);
    child<QWidget>(main.get(), "File1")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down); // A1.MAP
    ModalDriver driver;
    QString opened;
    bool closed = false;
    driver.then([&](QWidget* dialog) {
        auto* kopie = qobject_cast<frmKopie*>(dialog);
        QVERIFY(kopie);
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(kopie->Dir1));
        for (int key : std::as_const(keys))
            pressIn(dialog, key);
        opened = kopie->Dir1->path();
        pressIn(dialog, Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(kopie->cmdCopy));
        pressIn(dialog, Qt::Key_Return);
        closed = !dialog->isVisible();
        if (!closed)
            kopie->reject();
    });
    child<QPushButton>(main.get(), "cmdMapHandler")->click();
    QCOMPARE(driver.dialogsSeen(), 1);
    const QString targetDir = target.isEmpty() ? game.root() : game.path(target);
    QCOMPARE(opened, targetDir);
    QVERIFY(closed);
    QCOMPARE(driver.messages(), QStringList());
    QFile copy(platform::joinPath(targetDir, "A1.MAP"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("a"));
    QCOMPARE(game.read("game/A1.MAP"), QByteArray("a"));
}

void tst_Keyboard::mapListKeys_data()
{
    QTest::addColumn<QStringList>("maps");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("pauses");      // the keys come further apart than a typed word's
    QTest::addColumn<QString>("selected"); // empty: none, and the map handler stays shut

    const QStringList four{"A1.MAP", "B2.MAP", "b3.map", "C4.MAP"};
    QTest::newRow("down") << four << QList<int>{Qt::Key_Down} << false << "A1.MAP";
    QTest::newRow("down twice") << four << QList<int>{Qt::Key_Down, Qt::Key_Down} << false
                                << "B2.MAP";
    QTest::newRow("up") << four << QList<int>{Qt::Key_Up} << false << "A1.MAP";
    QTest::newRow("home") << four << QList<int>{Qt::Key_Home} << false << "A1.MAP";
    QTest::newRow("end") << four << QList<int>{Qt::Key_End} << false << "C4.MAP";
    QTest::newRow("page up") << four << QList<int>{Qt::Key_PageUp} << false << "A1.MAP";
    QTest::newRow("page down") << four << QList<int>{Qt::Key_PageDown} << false << "A1.MAP";
    QTest::newRow("letter") << four << QList<int>{Qt::Key_B} << false << "B2.MAP";
    QTest::newRow("first map of its letter") << four << QList<int>{Qt::Key_A} << false << "A1.MAP";
    QTest::newRow("same letter again")
        << four << QList<int>{Qt::Key_B, Qt::Key_B} << false << "b3.map";
    QTest::newRow("letter after a move")
        << four << QList<int>{Qt::Key_End, Qt::Key_B} << false << "B2.MAP";
    QTest::newRow("letter of no map") << four << QList<int>{Qt::Key_X} << false << "";
    QTest::newRow("one map, down")
        << QStringList{"ONLY.MAP"} << QList<int>{Qt::Key_Down} << false << "ONLY.MAP";
    QTest::newRow("one map, letter")
        << QStringList{"ONLY.MAP"} << QList<int>{Qt::Key_O} << false << "ONLY.MAP";
    QTest::newRow("no map") << QStringList{} << QList<int>{Qt::Key_Down} << false << "";

    // Typed words, as in any list of the desktop.
    const QStringList words{"ARENA.MAP", "ARMY.MAP", "BASE.MAP", "box.map"};
    QTest::newRow("a word") << words << QList<int>{Qt::Key_A, Qt::Key_R, Qt::Key_M} << false
                            << "ARMY.MAP";
    QTest::newRow("a word's first letter: the first map")
        << words << QList<int>{Qt::Key_A} << false << "ARENA.MAP";
    QTest::newRow("a longer word stays on its map")
        << words << QList<int>{Qt::Key_A, Qt::Key_R, Qt::Key_E} << false << "ARENA.MAP";
    QTest::newRow("a word in another letter case")
        << words << QList<int>{Qt::Key_B, Qt::Key_O} << false << "box.map";
    QTest::newRow("a letter typed again steps on")
        << words << QList<int>{Qt::Key_A, Qt::Key_A} << false << "ARMY.MAP";
    QTest::newRow("a word of no map keeps the selection")
        << words << QList<int>{Qt::Key_B, Qt::Key_X} << false << "BASE.MAP";
    QTest::newRow("letters in quick succession")
        << words << QList<int>{Qt::Key_B, Qt::Key_A} << false << "BASE.MAP";
    QTest::newRow("letters after a pause")
        << words << QList<int>{Qt::Key_B, Qt::Key_A} << true << "ARENA.MAP";
    QTest::newRow("a move ends the word")
        << words << QList<int>{Qt::Key_B, Qt::Key_Down, Qt::Key_A} << false << "ARENA.MAP";
    QTest::newRow("a word with a blank")
        << QStringList{"MY BASE.MAP", "MY HOUSE.MAP"}
        << QList<int>{Qt::Key_M, Qt::Key_Y, Qt::Key_Space, Qt::Key_H} << false << "MY HOUSE.MAP";
}

// Tab from the directory list to the map list, then keys: the selection each
// makes, and every selection opens the map handler as a click does.
void tst_Keyboard::mapListKeys()
{
    QFETCH(QStringList, maps);
    QFETCH(QList<int>, keys);
    QFETCH(bool, pauses);
    QFETCH(QString, selected);
    if (pauses)
        QApplication::setKeyboardInputInterval(0);
    TestGame game;
    auto main = mainWindowWith(game, maps);
    QVERIFY(main);
    auto* file1 = child<FileListBox>(main.get(), "File1");
    auto* handler = child<QPushButton>(main.get(), "cmdMapHandler");
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(main.get(), "Dir1"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), file1);
    for (int key : std::as_const(keys))
        press(key);
    QCOMPARE(file1->fileName(), selected);
    QCOMPARE(handler->isEnabled(), !selected.isEmpty());
}

void tst_Keyboard::takingTheFocusSelectsNothing()
{
    TestGame game;
    auto main = mainWindowWith(game, {"A1.MAP", "B2.MAP"});
    QVERIFY(main);
    auto* file1 = child<FileListBox>(main.get(), "File1");
    file1->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), file1);
    QCOMPARE(file1->fileName(), QString());
    QVERIFY(!child<QPushButton>(main.get(), "cmdMapHandler")->isEnabled());
    // Down then Up walks the maps and stays on the first.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    QCOMPARE(file1->fileName(), QStringLiteral("A1.MAP"));
}

void tst_Keyboard::aKeyThatTypesNothingKeepsTheWord_data()
{
    QTest::addColumn<int>("silent"); // pressed alone before the capital, as a keyboard sends it
    QTest::addColumn<bool>("dirList");
    for (const auto& [key, name] : {std::pair{Qt::Key_Shift, "Shift"},
                                    {Qt::Key_CapsLock, "Caps Lock"},
                                    {Qt::Key_AltGr, "AltGr"},
                                    {Qt::Key_Control, "Ctrl"},
                                    {Qt::Key_Meta, "Meta"},
                                    {Qt::Key_Dead_Acute, "a dead key"}}) {
        QTest::addRow("map list, %s", name) << int(key) << false;
        QTest::addRow("directory list, %s", name) << int(key) << true;
    }
}

// "RochI" typed as a keyboard sends it: Shift goes down before each capital
// (and comes up after it). The word goes on over the key that typed nothing.
void tst_Keyboard::aKeyThatTypesNothingKeepsTheWord()
{
    QFETCH(int, silent);
    QFETCH(bool, dirList);
    TestGame game;
    const QStringList names{"Roch", "Roch2", "RochIsle"};
    if (dirList)
        for (const QString& name : names)
            QVERIFY(QDir(game.path("game")).mkpath(name));
    QStringList maps;
    if (!dirList)
        for (const QString& name : names)
            maps.append(name + QStringLiteral(".map"));
    auto main = mainWindowWith(game, maps);
    QVERIFY(main);
    auto* dir1 = child<DirListBox>(main.get(), "Dir1");
    auto* file1 = child<FileListBox>(main.get(), "File1");
    QAbstractItemView* list = dirList ? static_cast<QAbstractItemView*>(dir1) : file1;
    list->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), list);
    const auto capital = [&](char letter) {
        // Qt Test names no text for most of these keys: they come without any.
        QTest::sendKeyEvent(QTest::Press, list, Qt::Key(silent), QString(), Qt::NoModifier);
        QTest::keyClick(list, letter, silent == Qt::Key_Shift ? Qt::ShiftModifier
                                                              : Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, list, Qt::Key(silent), QString(), Qt::NoModifier);
    };
    capital('R');
    for (char letter : {'o', 'c', 'h'})
        QTest::keyClick(list, letter);
    capital('I');
    if (dirList)
        QCOMPARE(highlighted(dir1), QStringLiteral("RochIsle"));
    else
        QCOMPARE(file1->fileName(), QStringLiteral("RochIsle.map"));
}

void tst_Keyboard::enterInTheGameDirectoryDialog_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("stored");
    QTest::newRow("drive list") << 0 << "" << true;
    QTest::newRow("directory list") << 1 << "" << true;
    QTest::newRow("Übernehmen") << 2 << "&Übernehmen" << true;
    QTest::newRow("Abbruch") << 3 << "&Abbruch" << false;
}

// First start: Enter presses the focused button, else the default
// "Übernehmen", which stores the directory the list shows.
void tst_Keyboard::enterInTheGameDirectoryDialog()
{
    QFETCH(int, tabs);
    QFETCH(QString, focused);
    QFETCH(bool, stored);
    TestGame game;
    QDir::setCurrent(game.gameDir()); // where the dialog's list starts
    ModalDriver driver;
    frmMain main;
    const EnterOutcome outcome = enterAfterTabs(driver, tabs, [&] { main.Form_Load(); });
    QCOMPARE(outcome.dialogs, 1);
    QCOMPARE(outcome.focused, focused);
    QVERIFY(!outcome.staysOpen);
    QCOMPARE(main.dukeVerz(), stored ? game.dukeVerz() : QString());
    QCOMPARE(game.profile().contains("DukeDir="), stored);
}

void tst_Keyboard::enterInTheMapHandler_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<bool>("mapStays");
    QTest::addColumn<int>("messages");
    // The target list starts in the map's own directory, so a copy or move is refused.
    QTest::newRow("target list: nothing") << 0 << "" << true << true << 0;
    QTest::newRow("Kopieren") << 1 << "&Kopieren" << true << true << 1;
    QTest::newRow("Schieben") << 2 << "&Schieben" << true << true << 1;
    QTest::newRow("Abbruch") << 3 << "&Abbruch" << false << true << 0;
    QTest::newRow("Löschen") << 4 << "&Löschen" << false << false << 0;
}

void tst_Keyboard::enterInTheMapHandler()
{
    QFETCH(int, tabs);
    QFETCH(QString, focused);
    QFETCH(bool, staysOpen);
    QFETCH(bool, mapStays);
    QFETCH(int, messages);
    if (!mapStays)
        SKIP_RECYCLE_BIN_UNDER_WINE();
    TestGame game;
    auto main = mainWindowWith(game, {"A1.MAP"});
    QVERIFY(main);
    child<QWidget>(main.get(), "File1")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    auto* handler = child<QPushButton>(main.get(), "cmdMapHandler");
    QVERIFY(handler->isEnabled());
    ModalDriver driver;
    const EnterOutcome outcome = enterAfterTabs(driver, tabs, [&] { handler->click(); });
    QCOMPARE(outcome.dialogs, 1);
    QCOMPARE(outcome.focused, focused);
    QCOMPARE(outcome.staysOpen, staysOpen);
    QCOMPARE(QFile::exists(game.path(QStringLiteral("game/A1.MAP"))), mapStays);
    QCOMPARE(driver.messages().size(), messages);
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
