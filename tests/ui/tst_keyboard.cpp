// The windows driven by the keyboard alone: the map list's keys, Enter on a
// focused button in every window.
#include "common/testgame.h"
#include "common/wineskips.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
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

} // namespace

class tst_Keyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapListKeys_data();
    void mapListKeys();
    void takingTheFocusSelectsNothing();
    void enterInTheGameDirectoryDialog_data();
    void enterInTheGameDirectoryDialog();
    void enterInTheMapHandler_data();
    void enterInTheMapHandler();
};

void tst_Keyboard::mapListKeys_data()
{
    QTest::addColumn<QStringList>("maps");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("selected"); // empty: none, and the map handler stays shut

    const QStringList four{"A1.MAP", "B2.MAP", "b3.map", "C4.MAP"};
    QTest::newRow("down") << four << QList<int>{Qt::Key_Down} << "A1.MAP";
    QTest::newRow("down twice") << four << QList<int>{Qt::Key_Down, Qt::Key_Down} << "B2.MAP";
    QTest::newRow("up") << four << QList<int>{Qt::Key_Up} << "A1.MAP";
    QTest::newRow("home") << four << QList<int>{Qt::Key_Home} << "A1.MAP";
    QTest::newRow("end") << four << QList<int>{Qt::Key_End} << "C4.MAP";
    QTest::newRow("page up") << four << QList<int>{Qt::Key_PageUp} << "A1.MAP";
    QTest::newRow("page down") << four << QList<int>{Qt::Key_PageDown} << "A1.MAP";
    QTest::newRow("letter") << four << QList<int>{Qt::Key_B} << "B2.MAP";
    QTest::newRow("first map of its letter") << four << QList<int>{Qt::Key_A} << "A1.MAP";
    QTest::newRow("same letter again") << four << QList<int>{Qt::Key_B, Qt::Key_B} << "b3.map";
    QTest::newRow("letter after a move") << four << QList<int>{Qt::Key_End, Qt::Key_B} << "B2.MAP";
    QTest::newRow("letter of no map") << four << QList<int>{Qt::Key_X} << "";
    QTest::newRow("one map, down")
        << QStringList{"ONLY.MAP"} << QList<int>{Qt::Key_Down} << "ONLY.MAP";
    QTest::newRow("one map, letter")
        << QStringList{"ONLY.MAP"} << QList<int>{Qt::Key_O} << "ONLY.MAP";
    QTest::newRow("no map") << QStringList{} << QList<int>{Qt::Key_Down} << "";
}

// Tab from the directory list to the map list, then keys: the selection each
// makes, and every selection opens the map handler as a click does.
void tst_Keyboard::mapListKeys()
{
    QFETCH(QStringList, maps);
    QFETCH(QList<int>, keys);
    QFETCH(QString, selected);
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
