// The main window as a user meets it: first start, the stored settings coming
// back, the lists, the network panel and the game-directory dialog.
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "platform/paths.h"
#include "platform/profiletext.h"
#include "ui/frmKonfig.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString stored(const char* key)
{
    return platform::readProfile(QStringLiteral("Marvolt"), QLatin1String(key),
                                 QStringLiteral("<none>"), 0)
        .text;
}

// A main window loaded from the test's profile (which names the game directory).
std::unique_ptr<frmMain> loadedMain()
{
    auto main = std::make_unique<frmMain>();
    main->Form_Load();
    main->show();
    return main;
}

void clickItem(QAbstractItemView* list, const QModelIndex& item, bool twice = false)
{
    const QPoint at = centreOf(list, item);
    if (twice) {
        // Qt Test's double click is the second click of a pair: click first.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents(); // the list opens the entry once the click is done
    } else
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}
} // namespace

class tst_FrmMain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartAsksForTheGameDirectoryAndRemembersIt();
    void cancellingTheFirstStartLeavesNoGameDirectory();
    void confirmingTheRootStoresTwoSeparators();
    void vanishedGameDirectoryIsKept();
    void anyDirectoryNameIsStoredExactly();
    void gameDirectoryDialogKeys();
    void storedSettingsComeBack();
    void grayedSwitchComesOnlyFromTheProfile();
    void storedCountIsJudgedWhole_data();
    void storedCountIsJudgedWhole();
    void typingACount();
    void movingTheSlider();
    void switchShowsAndHidesTheFrame();
    void nameIsWrittenAtEveryKeystroke();
    void loadingANameLeavesTheLineAsItWas();
    void nameComesFromTheConfigAsSpelledThere_data();
    void nameComesFromTheConfigAsSpelledThere();
    void directoryListShowsTheTree();
    void directoryListOpensOnDoubleClickOnly();
    void directoryListRefusesAMissingPath();
    void mapListAndTheMapHandlerControls();
    void longMapNamesShowWholeAsToolTip();
    void accessKeysAndLayout();
};

void tst_FrmMain::firstStartAsksForTheGameDirectoryAndRemembersIt()
{
    TestGame game;
    game.write("game/E1L1.MAP", "x");
    ModalDriver driver;
    bool wasHidden = false;
    frmMain main;
    const MainControls c(main);
    driver.then([&](QWidget* w) {
        auto* dialog = qobject_cast<frmKonfig*>(w);
        QVERIFY(dialog);
        wasHidden = !main.isVisible();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Duke Verzeichnis"));
        QCOMPARE(dialog->focusWidget(), dialog->Drive1);
        QVERIFY(!dialog->Dir1->setPath(game.gameDir()));
        QTest::keyClick(dialog->Drive1, Qt::Key_Return); // Enter presses "&Übernehmen"
    });
    main.Form_Load();
    QCOMPARE(driver.dialogsSeen(), 1);
    QVERIFY(wasHidden);
    QCOMPARE(main.dukeVerz(), game.dukeVerz());
    QCOMPARE(c.Dir1->path(), game.gameDir());
    QCOMPARE(texts(c.File1), QStringList{"E1L1.MAP"});
    // No section stored: the switch goes off, the count to 2, each written at once.
    QCOMPARE(c.chkNetzwerk->checkState(), Qt::Unchecked);
    QVERIFY(c.Frame1->isHidden());
    QCOMPARE(c.edAnzahl->text(), QStringLiteral("2"));
    QCOMPARE(game.profile(), "[Marvolt]\r\nDukeDir=" + game.dukeVerz().toUtf8() +
                                 "\r\nNetzwerk=0\r\nAnzahlSpieler=2\r\n");
    QVERIFY(driver.messages().isEmpty());
}

void tst_FrmMain::cancellingTheFirstStartLeavesNoGameDirectory()
{
    TestGame game;
    QDir::setCurrent(game.path("game"));
    game.mkdir("game/maps");
    ModalDriver driver;
    driver.then([](QWidget* w) { qobject_cast<frmKonfig*>(w)->cmdCancel->click(); });
    frmMain main;
    const MainControls c(main);
    main.Form_Load();
    QCOMPARE(driver.dialogsSeen(), 1);
    QVERIFY(main.dukeVerz().isEmpty());
    QCOMPARE(c.Dir1->path(), QDir::toNativeSeparators(QDir::currentPath())); // the list's own start
    QCOMPARE(stored("DukeDir"), QStringLiteral("<none>"));
    // No game directory: typing a name writes nowhere, not into the current directory.
    QTest::keyClicks(c.edName, "Anna");
    QVERIFY(QDir(game.gameDir()).entryList(QDir::Files).isEmpty());
}

void tst_FrmMain::confirmingTheRootStoresTwoSeparators()
{
    TestGame game;
    game.setProfileNamingGame();
    auto main = loadedMain();
    const MainControls c(*main);
    // "/" here, the game's drive root on Windows.
    const QString root = platform::pathRoot(game.gameDir());
    ModalDriver driver;
    driver.then([&root](QWidget* w) {
        auto* dialog = qobject_cast<frmKonfig*>(w);
        QVERIFY(!dialog->Dir1->setPath(root));
        dialog->cmdOk->click();
    });
    c.menDukeVerz->trigger();
    QCOMPARE(main->dukeVerz(), root + platform::separator());
    QCOMPARE(stored("DukeDir"), root + platform::separator());
    QCOMPARE(c.Dir1->path(), root);
}

void tst_FrmMain::vanishedGameDirectoryIsKept()
{
    TestGame game;
    QDir::setCurrent(game.root());
    const QByteArray gone = game.path("gone/").toUtf8();
    game.setProfile("[Marvolt]\r\nDukeDir=" + gone + "\r\nNetzwerk=1\r\n");
    ModalDriver driver;
    auto main = loadedMain();
    const MainControls c(*main);
    QCOMPARE(driver.dialogsSeen(), 0);    // a stored directory is not asked for again
    QVERIFY(driver.messages().isEmpty()); // and its absence is not reported
    QCOMPARE(main->dukeVerz(), QString::fromUtf8(gone));
    QCOMPARE(c.Dir1->path(), game.root()); // the list stays at its own start
    QCOMPARE(c.chkNetzwerk->checkState(), Qt::Checked);
}

void tst_FrmMain::anyDirectoryNameIsStoredExactly()
{
    // Outside Windows-1252 (Cyrillic) and not UTF-8 at all (a Latin-1 byte).
    TestGame game;
#ifdef _WIN32 // names there are UTF-16: no byte outside UTF-8
    const QByteArray raw =
        QFile::encodeName(game.root()) + "\\\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b \xc3\xa9";
    QVERIFY(QDir().mkdir(platform::decodeName(raw)));
#else
    const QByteArray raw =
        QFile::encodeName(game.root()) + "/\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b \xe9";
    QVERIFY(::mkdir(raw.constData(), 0755) == 0);
#endif
    const QString dir = platform::decodeName(raw);
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* dialog = qobject_cast<frmKonfig*>(w);
            QVERIFY(!dialog->Dir1->setPath(dir));
            dialog->cmdOk->click();
        });
        frmMain main;
        const MainControls c(main);
        main.Form_Load();
        QCOMPARE(c.Dir1->path(), dir);
    }
    QVERIFY(game.profile().startsWith("[Marvolt]\r\nDukeDir=" + raw +
                                      platform::separator().toLatin1() + "\r\n"));
    ModalDriver driver;
    auto again = loadedMain();
    const MainControls a(*again);
    QCOMPARE(driver.dialogsSeen(), 0);
    QCOMPARE(a.Dir1->path(), dir);
}

void tst_FrmMain::gameDirectoryDialogKeys()
{
    TestGame game;
    game.mkdir("game/maps");
    frmKonfig dialog(game.dukeVerz());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.Dir1->path(), game.gameDir()); // opens at the game directory
    QVERIFY(!dialog.Dir1->setPath(game.path("game/maps")));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible()); // Esc does nothing
    QVERIFY(dialog.cmdOk->isDefault());
    QVERIFY(!dialog.cmdCancel->isDefault());
    dialog.cmdCancel->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.chosenDukeVerz(), QString()); // nothing chosen
    QCOMPARE(stored("DukeDir"), QStringLiteral("<none>"));
}

void tst_FrmMain::storedSettingsComeBack()
{
    TestGame game;
    game.setProfileNamingGame("Netzwerk=1\r\nAnzahlSpieler=7\r\n");
    game.write("game/Duke3d.cfg", "[Comm Setup]\r\nPlayerName=\"Anna\"\r\n");
    const QByteArray before = game.profile();
    auto main = loadedMain();
    const MainControls c(*main);
    QCOMPARE(c.chkNetzwerk->checkState(), Qt::Checked);
    QVERIFY(c.Frame1->isVisible());
    QCOMPARE(c.sliderAnzahl->value(), 7);
    QCOMPARE(c.edAnzahl->text(), QStringLiteral("7"));
    QCOMPARE(c.edName->text(), QStringLiteral("Anna"));
    QCOMPARE(game.profile(), before); // nothing changed, so nothing was rewritten

    // A change, then a second start finds it.
    QTest::keyClick(c.sliderAnzahl, Qt::Key_Right);
    c.chkNetzwerk->click();
    main.reset();
    auto again = loadedMain();
    const MainControls a(*again);
    QCOMPARE(a.edAnzahl->text(), QStringLiteral("8"));
    QCOMPARE(a.chkNetzwerk->checkState(), Qt::Unchecked);
    QVERIFY(a.Frame1->isHidden());
}

void tst_FrmMain::grayedSwitchComesOnlyFromTheProfile()
{
    TestGame game;
    game.setProfileNamingGame("Netzwerk=2\r\n");
    auto main = loadedMain();
    const MainControls c(*main);
    QCOMPARE(c.chkNetzwerk->checkState(), Qt::PartiallyChecked);
    QVERIFY(c.Frame1->isVisible());
    QList<Qt::CheckState> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(c.chkNetzwerk, Qt::LeftButton);
        seen.append(c.chkNetzwerk->checkState());
    }
    QCOMPARE(seen, (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
    QCOMPARE(stored("Netzwerk"), QStringLiteral("0"));
}

void tst_FrmMain::storedCountIsJudgedWhole_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nine") << QByteArray("9") << "9";
    QTest::newRow("out of range") << QByteArray("12") << "2";
    QTest::newRow("cut would look valid") << QByteArray("35") << "2";
    QTest::newRow("not whole") << QByteArray("2.5") << "2";
    QTest::newRow("letters") << QByteArray("x") << "2";
    QTest::newRow("empty") << QByteArray("") << "2";
    QTest::newRow("one") << QByteArray("1") << "2";
    QTest::newRow("trailing junk") << QByteArray("6x") << "6";
}

void tst_FrmMain::storedCountIsJudgedWhole()
{
    QFETCH(QByteArray, count);
    QFETCH(QString, shown);
    TestGame game;
    game.setProfileNamingGame("AnzahlSpieler=" + count + "\r\n");
    auto main = loadedMain();
    const MainControls c(*main);
    QCOMPARE(c.edAnzahl->text(), shown);
    QCOMPARE(c.sliderAnzahl->value(), shown.toInt());
    QCOMPARE(stored("AnzahlSpieler"), shown);
}

void tst_FrmMain::typingACount()
{
    TestGame game;
    game.setProfileNamingGame("Netzwerk=1\r\n");
    auto main = loadedMain();
    const MainControls c(*main);
    QApplication::setActiveWindow(main.get());
    c.edAnzahl->setFocus();
    QCOMPARE(c.edAnzahl->selectedText(), QStringLiteral("2"));
    QTest::keyClick(c.edAnzahl, Qt::Key_5);
    QCOMPARE(c.edAnzahl->text(), QStringLiteral("5"));
    QCOMPARE(c.sliderAnzahl->value(), 5);
    QCOMPARE(c.edAnzahl->selectedText(), QStringLiteral("5"));
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("5"));
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_0, Qt::Key_A, Qt::Key_Backspace}) {
        QTest::keyClick(c.edAnzahl, key);
        QCOMPARE(c.edAnzahl->text(), QStringLiteral("5"));
        QCOMPARE(c.edAnzahl->selectedText(), QStringLiteral("5"));
        QCOMPARE(c.sliderAnzahl->value(), 5);
    }
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("5"));
    QTest::keyClick(c.edAnzahl, Qt::Key_2); // the lowest count is a count
    QCOMPARE(c.edAnzahl->text(), QStringLiteral("2"));
    QCOMPARE(c.sliderAnzahl->value(), 2);
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("2"));
}

void tst_FrmMain::movingTheSlider()
{
    TestGame game;
    game.setProfileNamingGame("Netzwerk=1\r\n");
    auto main = loadedMain();
    const MainControls c(*main);
    QTest::keyClick(c.sliderAnzahl, Qt::Key_End);
    QCOMPARE(c.edAnzahl->text(), QStringLiteral("9"));
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("9"));
    QTest::keyClick(c.sliderAnzahl, Qt::Key_Left);
    QTest::keyClick(c.sliderAnzahl, Qt::Key_PageDown);
    QCOMPARE(c.edAnzahl->text(), QStringLiteral("7"));
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("7"));
    QTest::keyClick(c.sliderAnzahl, Qt::Key_Home);
    QCOMPARE(c.edAnzahl->text(), QStringLiteral("2"));
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("2"));
}

void tst_FrmMain::switchShowsAndHidesTheFrame()
{
    TestGame game;
    game.setProfileNamingGame("Netzwerk=1\r\n");
    auto main = loadedMain();
    const MainControls c(*main);
    QTest::mouseClick(c.chkNetzwerk, Qt::LeftButton);
    QVERIFY(c.Frame1->isHidden());
    QVERIFY(c.chkNetzwerk->isVisible()); // the switch stays
    QCOMPARE(stored("Netzwerk"), QStringLiteral("0"));
    QTest::mouseClick(c.chkNetzwerk, Qt::LeftButton);
    QVERIFY(c.Frame1->isVisible());
    QCOMPARE(stored("Netzwerk"), QStringLiteral("1"));
}

void tst_FrmMain::nameIsWrittenAtEveryKeystroke()
{
    TestGame game;
    game.setProfileNamingGame("Netzwerk=1\r\n");
    game.write("game/DUKE3D.CFG", "; game settings\n[Setup]\nScreenMode = 2\n[Comm "
                                  "Setup]\nPlayerName = \"Duke\"\nRTSName = \"x\"\n");
    auto main = loadedMain();
    const MainControls c(*main);
    QCOMPARE(c.edName->text(), QStringLiteral("Duke"));
    c.edName->clear();
    QCOMPARE(game.read("game/DUKE3D.CFG"),
             QByteArray("; game settings\n[Setup]\nScreenMode = 2\n[Comm Setup]\nPlayerName = "
                        "\"\"\nRTSName = \"x\"\n"));
    QTest::keyClicks(c.edName, "J");
    QTest::sendKeyEvent(QTest::Click, c.edName, Qt::Key_Odiaeresis, QStringLiteral("ö"),
                        Qt::NoModifier);
    QTest::keyClicks(c.edName, "rg");
    QCOMPARE(game.read("game/DUKE3D.CFG"),
             QByteArray("; game settings\n[Setup]\nScreenMode = 2\n[Comm Setup]\nPlayerName = "
                        "\"J\xF6rg\"\nRTSName = \"x\"\n"));
    QTest::keyClicks(c.edName, "1234567890");
    QCOMPARE(c.edName->text(), QStringLiteral("Jörg123456")); // ten characters at most
    // No second file beside DUKE3D.CFG.
    QCOMPARE(QDir(game.gameDir()).entryList({QStringLiteral("*.cfg")}, QDir::Files),
             QStringList{QStringLiteral("DUKE3D.CFG")});
}

void tst_FrmMain::loadingANameLeavesTheLineAsItWas()
{
    TestGame game;
    game.setProfileNamingGame();
    const QByteArray cfg = "[Comm Setup]\r\nPlayerName = \"Anna\"\r\nComPort = 2\r\n\x1A";
    game.write("game/Duke3d.cfg", cfg);
    auto main = loadedMain();
    const MainControls c(*main);
    QCOMPARE(c.edName->text(), QStringLiteral("Anna"));
    QCOMPARE(game.read("game/Duke3d.cfg"), cfg);
}

void tst_FrmMain::nameComesFromTheConfigAsSpelledThere_data()
{
    // Entries of the game directory: "name/" a directory, "name@" a link to
    // a file, "name!" a link to nothing, any other a file. `chosen` is the
    // entry whose configuration gives the name, -1 for none.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("chosen");
    QTest::newRow("DOS capitals") << QStringList{"DUKE3D.CFG"} << 0;
#ifndef _WIN32 // one name there: no two spellings side by side, no links a user may make
    QTest::newRow("the exact spelling first")
        << QStringList{"DUKE3D.CFG", "Duke3d.cfg", "duke3d.cfg"} << 1;
    QTest::newRow("else the first in code-unit order")
        << QStringList{"duke3d.Cfg", "DUKE3D.cfg", "Duke3D.CFG"} << 1;
    QTest::newRow("a directory is passed over") << QStringList{"Duke3d.cfg/", "DUKE3D.CFG"} << 1;
    QTest::newRow("a link to a file counts") << QStringList{"duke3d.cfg", "DUKE3D.CFG@"} << 1;
    QTest::newRow("a dangling link does not") << QStringList{"Duke3d.cfg!", "DUKE3D.CFG"} << 1;
#endif
    QTest::newRow("Kelvin sign folds to k") << QStringList{"DU\u212AE3D.CFG"} << 0;
    QTest::newRow("longer non-ASCII name") << QStringList{"Duke3d.cfg\u00e4"} << -1;
    QTest::newRow("none") << QStringList{"Duke3d.cf", "other.cfg"} << -1;
}

// The start-up finds the game's configuration in the pass that lists the
// game directory; it must choose the file the single look-up chooses.
void tst_FrmMain::nameComesFromTheConfigAsSpelledThere()
{
    QFETCH(QStringList, entries);
    QFETCH(int, chosen);
    TestGame game;
    game.setProfileNamingGame();
    game.mkdir("game");
    for (int i = 0; i < 300; ++i) // company, so that the pass has more to look at
        game.write(QStringLiteral("game/m%1.map").arg(i), "");
    QStringList names;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QString name = entries.at(i);
        const QChar kind = name.back();
        const QByteArray config =
            "[Comm Setup]\r\nPlayerName=\"P" + QByteArray::number(i) + "\"\r\n";
        if (kind == QLatin1Char('/') || kind == QLatin1Char('@') || kind == QLatin1Char('!'))
            name.chop(1);
        names.append(name);
        const QByteArray path = QFile::encodeName(game.path("game/" + name));
        if (kind == QLatin1Char('/')) {
            game.mkdir("game/" + name);
#ifndef _WIN32
        } else if (kind == QLatin1Char('@')) {
            game.write(QStringLiteral("game/target%1").arg(i), config);
            QCOMPARE(::symlink(QByteArray("target" + QByteArray::number(i)), path), 0);
        } else if (kind == QLatin1Char('!')) {
            QCOMPARE(::symlink("gone", path), 0);
#endif
        } else {
            game.write("game/" + name, config);
        }
    }
    QCOMPARE(platform::findEntryNoCase(game.gameDir(), QStringLiteral("Duke3d.cfg")),
             chosen < 0 ? QString() : names.at(chosen));
    auto main = loadedMain();
    const MainControls c(*main);
    QCOMPARE(c.edName->text(), chosen < 0 ? QString() : QStringLiteral("P%1").arg(chosen));
}

void tst_FrmMain::directoryListShowsTheTree()
{
    TestGame game;
    game.setProfileNamingGame();
    for (const char* dir : {"game/Zeta", "game/alpha", "game/.hidden", "game/Beta"})
        game.mkdir(QLatin1String(dir));
    game.write("game/notadir", "x");
    auto main = loadedMain();
    const MainControls c(*main);
    const QStringList shown = texts(c.Dir1);
    const QString root = platform::pathRoot(game.gameDir());
    const QStringList parts =
        game.gameDir().mid(root.size()).split(platform::separator(), Qt::SkipEmptyParts);
    QCOMPARE(shown.first(), root);
    QCOMPARE(shown.mid(1, parts.size()), parts);
    QCOMPARE(shown.mid(parts.size() + 1), (QStringList{"alpha", "Beta", "Zeta"}));
    QCOMPARE(c.Dir1->currentIndex().data().toString(), QStringLiteral("game"));
}

void tst_FrmMain::directoryListOpensOnDoubleClickOnly()
{
    TestGame game;
    game.setProfileNamingGame();
    game.write("game/maps/a.map", "a");
    auto main = loadedMain();
    const MainControls c(*main);
    QSignalSpy changes(c.Dir1, &DirListBox::pathChanged);
    clickItem(c.Dir1, itemNamed(c.Dir1, "maps"));
    QCOMPARE(c.Dir1->path(), game.gameDir()); // highlighted only
    QCOMPARE(c.Dir1->highlightedPath(), game.path("game/maps"));
    clickItem(c.Dir1, itemNamed(c.Dir1, "maps"), true);
    QCOMPARE(c.Dir1->path(), game.path("game/maps"));
    QCOMPARE(texts(c.File1), QStringList{"a.map"});
    QCOMPARE(changes.count(), 1);
    // Setting the same path again raises nothing.
    QVERIFY(!c.Dir1->setPath(game.path("game/maps/")));
    QCOMPARE(changes.count(), 1);
    // Opening an ancestor goes up.
    clickItem(c.Dir1, itemNamed(c.Dir1, "game"), true);
    QCOMPARE(c.Dir1->path(), game.gameDir());
}

void tst_FrmMain::directoryListRefusesAMissingPath()
{
    TestGame game;
    game.setProfileNamingGame();
    auto main = loadedMain();
    const MainControls c(*main);
    QSignalSpy changes(c.Dir1, &DirListBox::pathChanged);
    const auto error = c.Dir1->setPath(game.path("game/gone"));
    QVERIFY(error);
    QCOMPARE(error->code, 76);
    QCOMPARE(c.Dir1->path(), game.gameDir());
    QCOMPARE(changes.count(), 0);
}

void tst_FrmMain::mapListAndTheMapHandlerControls()
{
    TestGame game;
    game.setProfileNamingGame();
    for (const char* name :
         {"game/b.MAP", "game/A.map", "game/c.Map", "game/readme.txt", "game/map"})
        game.write(QLatin1String(name), "x");
    game.mkdir("game/dir.map");
    game.mkdir("game/empty");
    auto main = loadedMain();
    const MainControls c(*main);
    QCOMPARE(texts(c.File1), (QStringList{"A.map", "b.MAP", "c.Map"}));
    QVERIFY(!c.cmdMapHandler->isEnabled());
    QVERIFY(!c.menFileHandling->isEnabled());
    clickItem(c.File1, itemNamed(c.File1, "b.MAP"));
    QCOMPARE(c.File1->fileName(), QStringLiteral("b.MAP"));
    QVERIFY(c.cmdMapHandler->isEnabled());
    QVERIFY(c.menFileHandling->isEnabled());
    // A click below the names keeps the selected map.
    QTest::mouseClick(c.File1->viewport(), Qt::LeftButton, {},
                      QPoint(5, c.File1->viewport()->height() - 5));
    QCOMPARE(c.File1->fileName(), QStringLiteral("b.MAP"));
    QVERIFY(c.cmdMapHandler->isEnabled());
    // Another directory shuts the map handler again ...
    QVERIFY(!c.Dir1->setPath(game.path("game/empty")));
    QVERIFY(!c.cmdMapHandler->isEnabled());
    QVERIFY(!c.menFileHandling->isEnabled());
    // ... and a click into an empty list leaves it shut.
    QTest::mouseClick(c.File1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!c.cmdMapHandler->isEnabled());
    QCOMPARE(c.File1->count(), 0);
}

void tst_FrmMain::accessKeysAndLayout()
{
    TestGame game;
    game.setProfileNamingGame("Netzwerk=1\r\n");
    auto main = loadedMain();
    const MainControls c(*main);
    QApplication::setActiveWindow(main.get());
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QCOMPARE(main->windowTitle(), QStringLiteral("Marvolt"));
    QCOMPARE(QApplication::focusWidget(), c.Dir1);
    QTest::keyClick(main.get(), Qt::Key_I, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), c.edName);
    QTest::keyClick(main.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), c.edAnzahl);
    // The client area is 4365 x 4620 twips below the menu bar: 291 x 308 pixels
    // at 96 dpi, at first and at the smallest (tst_mainwindowsize: the growing).
    QCOMPARE(main->centralWidget()->size(), QSize(291, 308));
    QCOMPARE(main->minimumSize(), main->size());
    QVERIFY(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(main->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The menu with its captions.
    QStringList captions;
    for (QAction* action : main->menuBar()->actions())
        captions.append(action->text());
    QCOMPARE(captions, (QStringList{"&Datei", "In&fo"}));
    QVERIFY(!c.menFileHandling->isEnabled());
    QCOMPARE(c.menDeleteDir->text(), QStringLiteral("Verzeichnis &löschen"));
}

QTEST_MAIN(tst_FrmMain)
void tst_FrmMain::longMapNamesShowWholeAsToolTip()
{
    TestGame game;
    game.setProfileNamingGame();
    const QString name =
        QStringLiteral("Ein sehr langer Name für eine Karte, breiter als die Liste.map");
    game.write(QStringLiteral("game/") + name, "x");
    auto main = loadedMain();
    const MainControls c(*main);
    const QModelIndex row = itemNamed(c.File1, name);
    QVERIFY(row.isValid());
    // The name does not fit the list.
    QVERIFY(c.File1->viewport()->width() < c.File1->fontMetrics().horizontalAdvance(name));
    const QPoint at = centreOf(c.File1, row);
    QHelpEvent help(QEvent::ToolTip, at, c.File1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(c.File1->viewport(), &help);
    QTRY_VERIFY(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().contains(name));
}

#include "tst_frmmain.moc"
