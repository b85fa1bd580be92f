// The main window as a user meets it: first start, the stored settings coming
// back, the lists, the network panel and the game-directory dialog.
#include "common/listrows.h"
#include "common/testgame.h"
#include "platform/paths.h"
#include "platform/profiletext.h"
#include "settings/einstellungen.h"
#include "ui/frmKonfig.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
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

namespace {
QString stored(const char* key)
{
    return platform::readProfile(QStringLiteral("Marvolt"), QLatin1String(key),
                                 QStringLiteral("<none>"), 0)
        .text;
}

QByteArray profileWith(const TestGame& game, const QByteArray& more = {})
{
    return "[Marvolt]\r\nDukeDir=" + game.dukeVerz().toUtf8() + "\r\n" + more;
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
    QCOMPARE(settings::DukeVerz, game.dukeVerz());
    QCOMPARE(main.Dir1->path(), game.gameDir());
    QCOMPARE(texts(main.File1), QStringList{"E1L1.MAP"});
    // No section stored: the switch goes off, the count to 2, each written at once.
    QCOMPARE(main.chkNetzwerk->checkState(), Qt::Unchecked);
    QVERIFY(main.Frame1->isHidden());
    QCOMPARE(main.edAnzahl->text(), QStringLiteral("2"));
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
    main.Form_Load();
    QCOMPARE(driver.dialogsSeen(), 1);
    QVERIFY(settings::DukeVerz.isEmpty());
    QCOMPARE(main.Dir1->path(), QDir::currentPath()); // the list's own start
    QCOMPARE(stored("DukeDir"), QStringLiteral("<none>"));
    // No game directory: typing a name writes nowhere, not into the current directory.
    QTest::keyClicks(main.edName, "Anna");
    QVERIFY(QDir(game.gameDir()).entryList(QDir::Files).isEmpty());
}

void tst_FrmMain::confirmingTheRootStoresTwoSeparators()
{
    TestGame game;
    game.setProfile(profileWith(game));
    auto main = loadedMain();
    ModalDriver driver;
    driver.then([](QWidget* w) {
        auto* dialog = qobject_cast<frmKonfig*>(w);
        QVERIFY(!dialog->Dir1->setPath(QStringLiteral("/")));
        dialog->cmdOk->click();
    });
    main->menDukeVerz->trigger();
    QCOMPARE(settings::DukeVerz, QStringLiteral("//"));
    QCOMPARE(stored("DukeDir"), QStringLiteral("//"));
    QCOMPARE(main->Dir1->path(), QStringLiteral("/"));
}

void tst_FrmMain::vanishedGameDirectoryIsKept()
{
    TestGame game;
    QDir::setCurrent(game.root());
    const QByteArray gone = game.path("gone/").toUtf8();
    game.setProfile("[Marvolt]\r\nDukeDir=" + gone + "\r\nNetzwerk=1\r\n");
    ModalDriver driver;
    auto main = loadedMain();
    QCOMPARE(driver.dialogsSeen(), 0);    // a stored directory is not asked for again
    QVERIFY(driver.messages().isEmpty()); // and its absence is not reported
    QCOMPARE(settings::DukeVerz, QString::fromUtf8(gone));
    QCOMPARE(main->Dir1->path(), game.root()); // the list stays at its own start
    QCOMPARE(main->chkNetzwerk->checkState(), Qt::Checked);
}

void tst_FrmMain::anyDirectoryNameIsStoredExactly()
{
    // Outside Windows-1252 (Cyrillic) and not UTF-8 at all (a Latin-1 byte).
    TestGame game;
    const QByteArray raw =
        QFile::encodeName(game.root()) + "/\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b \xe9";
    QVERIFY(::mkdir(raw.constData(), 0755) == 0);
    const QString dir = platform::decodeName(raw);
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* dialog = qobject_cast<frmKonfig*>(w);
            QVERIFY(!dialog->Dir1->setPath(dir));
            dialog->cmdOk->click();
        });
        frmMain main;
        main.Form_Load();
        QCOMPARE(main.Dir1->path(), dir);
    }
    QVERIFY(game.profile().startsWith("[Marvolt]\r\nDukeDir=" + raw + "/\r\n"));
    ModalDriver driver;
    auto again = loadedMain();
    QCOMPARE(driver.dialogsSeen(), 0);
    QCOMPARE(again->Dir1->path(), dir);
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
    game.setProfile(profileWith(game, "Netzwerk=1\r\nAnzahlSpieler=7\r\n"));
    game.write("game/Duke3d.cfg", "[Comm Setup]\r\nPlayerName=\"Anna\"\r\n");
    const QByteArray before = game.profile();
    auto main = loadedMain();
    QCOMPARE(main->chkNetzwerk->checkState(), Qt::Checked);
    QVERIFY(main->Frame1->isVisible());
    QCOMPARE(main->sliderAnzahl->value(), 7);
    QCOMPARE(main->edAnzahl->text(), QStringLiteral("7"));
    QCOMPARE(main->edName->text(), QStringLiteral("Anna"));
    QCOMPARE(game.profile(), before); // nothing changed, so nothing was rewritten

    // A change, then a second start finds it.
    QTest::keyClick(main->sliderAnzahl, Qt::Key_Right);
    main->chkNetzwerk->click();
    main.reset();
    auto again = loadedMain();
    QCOMPARE(again->edAnzahl->text(), QStringLiteral("8"));
    QCOMPARE(again->chkNetzwerk->checkState(), Qt::Unchecked);
    QVERIFY(again->Frame1->isHidden());
}

void tst_FrmMain::grayedSwitchComesOnlyFromTheProfile()
{
    TestGame game;
    game.setProfile(profileWith(game, "Netzwerk=2\r\n"));
    auto main = loadedMain();
    QCOMPARE(main->chkNetzwerk->checkState(), Qt::PartiallyChecked);
    QVERIFY(main->Frame1->isVisible());
    QList<Qt::CheckState> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(main->chkNetzwerk, Qt::LeftButton);
        seen.append(main->chkNetzwerk->checkState());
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
    game.setProfile(profileWith(game, "AnzahlSpieler=" + count + "\r\n"));
    auto main = loadedMain();
    QCOMPARE(main->edAnzahl->text(), shown);
    QCOMPARE(main->sliderAnzahl->value(), shown.toInt());
    QCOMPARE(stored("AnzahlSpieler"), shown);
}

void tst_FrmMain::typingACount()
{
    TestGame game;
    game.setProfile(profileWith(game, "Netzwerk=1\r\n"));
    auto main = loadedMain();
    QApplication::setActiveWindow(main.get());
    main->edAnzahl->setFocus();
    QCOMPARE(main->edAnzahl->selectedText(), QStringLiteral("2"));
    QTest::keyClick(main->edAnzahl, Qt::Key_5);
    QCOMPARE(main->edAnzahl->text(), QStringLiteral("5"));
    QCOMPARE(main->sliderAnzahl->value(), 5);
    QCOMPARE(main->edAnzahl->selectedText(), QStringLiteral("5"));
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("5"));
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_0, Qt::Key_A, Qt::Key_Backspace}) {
        QTest::keyClick(main->edAnzahl, key);
        QCOMPARE(main->edAnzahl->text(), QStringLiteral("5"));
        QCOMPARE(main->edAnzahl->selectedText(), QStringLiteral("5"));
        QCOMPARE(main->sliderAnzahl->value(), 5);
    }
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("5"));
    QTest::keyClick(main->edAnzahl, Qt::Key_2); // the lowest count is a count
    QCOMPARE(main->edAnzahl->text(), QStringLiteral("2"));
    QCOMPARE(main->sliderAnzahl->value(), 2);
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("2"));
}

void tst_FrmMain::movingTheSlider()
{
    TestGame game;
    game.setProfile(profileWith(game, "Netzwerk=1\r\n"));
    auto main = loadedMain();
    QTest::keyClick(main->sliderAnzahl, Qt::Key_End);
    QCOMPARE(main->edAnzahl->text(), QStringLiteral("9"));
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("9"));
    QTest::keyClick(main->sliderAnzahl, Qt::Key_Left);
    QTest::keyClick(main->sliderAnzahl, Qt::Key_PageDown);
    QCOMPARE(main->edAnzahl->text(), QStringLiteral("7"));
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("7"));
    QTest::keyClick(main->sliderAnzahl, Qt::Key_Home);
    QCOMPARE(main->edAnzahl->text(), QStringLiteral("2"));
    QCOMPARE(stored("AnzahlSpieler"), QStringLiteral("2"));
}

void tst_FrmMain::switchShowsAndHidesTheFrame()
{
    TestGame game;
    game.setProfile(profileWith(game, "Netzwerk=1\r\n"));
    auto main = loadedMain();
    QTest::mouseClick(main->chkNetzwerk, Qt::LeftButton);
    QVERIFY(main->Frame1->isHidden());
    QVERIFY(main->chkNetzwerk->isVisible()); // the switch stays
    QCOMPARE(stored("Netzwerk"), QStringLiteral("0"));
    QTest::mouseClick(main->chkNetzwerk, Qt::LeftButton);
    QVERIFY(main->Frame1->isVisible());
    QCOMPARE(stored("Netzwerk"), QStringLiteral("1"));
}

void tst_FrmMain::nameIsWrittenAtEveryKeystroke()
{
    TestGame game;
    game.setProfile(profileWith(game, "Netzwerk=1\r\n"));
    game.write("game/DUKE3D.CFG", "; game settings\n[Setup]\nScreenMode = 2\n[Comm "
                                  "Setup]\nPlayerName = \"Duke\"\nRTSName = \"x\"\n");
    auto main = loadedMain();
    QCOMPARE(main->edName->text(), QStringLiteral("Duke"));
    main->edName->clear();
    QCOMPARE(game.read("game/DUKE3D.CFG"),
             QByteArray("; game settings\n[Setup]\nScreenMode = 2\n[Comm Setup]\nPlayerName = "
                        "\"\"\nRTSName = \"x\"\n"));
    QTest::keyClicks(main->edName, "J");
    QTest::sendKeyEvent(QTest::Click, main->edName, Qt::Key_Odiaeresis, QStringLiteral("ö"),
                        Qt::NoModifier);
    QTest::keyClicks(main->edName, "rg");
    QCOMPARE(game.read("game/DUKE3D.CFG"),
             QByteArray("; game settings\n[Setup]\nScreenMode = 2\n[Comm Setup]\nPlayerName = "
                        "\"J\xF6rg\"\nRTSName = \"x\"\n"));
    QTest::keyClicks(main->edName, "1234567890");
    QCOMPARE(main->edName->text(), QStringLiteral("Jörg123456")); // ten characters at most
    QVERIFY(!QFile::exists(game.path("game/Duke3d.cfg"))); // no second file beside DUKE3D.CFG
}

void tst_FrmMain::loadingANameLeavesTheLineAsItWas()
{
    TestGame game;
    game.setProfile(profileWith(game));
    const QByteArray cfg = "[Comm Setup]\r\nPlayerName = \"Anna\"\r\nComPort = 2\r\n\x1A";
    game.write("game/Duke3d.cfg", cfg);
    auto main = loadedMain();
    QCOMPARE(main->edName->text(), QStringLiteral("Anna"));
    QCOMPARE(game.read("game/Duke3d.cfg"), cfg);
}

void tst_FrmMain::directoryListShowsTheTree()
{
    TestGame game;
    game.setProfile(profileWith(game));
    for (const char* dir : {"game/Zeta", "game/alpha", "game/.hidden", "game/Beta"})
        game.mkdir(QLatin1String(dir));
    game.write("game/notadir", "x");
    auto main = loadedMain();
    const QStringList shown = texts(main->Dir1);
    const QStringList parts = game.gameDir().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QCOMPARE(shown.first(), QStringLiteral("/"));
    QCOMPARE(shown.mid(1, parts.size()), parts);
    QCOMPARE(shown.mid(parts.size() + 1), (QStringList{"alpha", "Beta", "Zeta"}));
    QCOMPARE(main->Dir1->currentIndex().data().toString(), QStringLiteral("game"));
}

void tst_FrmMain::directoryListOpensOnDoubleClickOnly()
{
    TestGame game;
    game.setProfile(profileWith(game));
    game.write("game/maps/a.map", "a");
    auto main = loadedMain();
    QSignalSpy changes(main->Dir1, &DirListBox::pathChanged);
    clickItem(main->Dir1, itemNamed(main->Dir1, "maps"));
    QCOMPARE(main->Dir1->path(), game.gameDir()); // highlighted only
    QCOMPARE(main->Dir1->highlightedPath(), game.path("game/maps"));
    clickItem(main->Dir1, itemNamed(main->Dir1, "maps"), true);
    QCOMPARE(main->Dir1->path(), game.path("game/maps"));
    QCOMPARE(texts(main->File1), QStringList{"a.map"});
    QCOMPARE(changes.count(), 1);
    // Setting the same path again raises nothing.
    QVERIFY(!main->Dir1->setPath(game.path("game/maps/")));
    QCOMPARE(changes.count(), 1);
    // Opening an ancestor goes up.
    clickItem(main->Dir1, itemNamed(main->Dir1, "game"), true);
    QCOMPARE(main->Dir1->path(), game.gameDir());
}

void tst_FrmMain::directoryListRefusesAMissingPath()
{
    TestGame game;
    game.setProfile(profileWith(game));
    auto main = loadedMain();
    QSignalSpy changes(main->Dir1, &DirListBox::pathChanged);
    const auto error = main->Dir1->setPath(game.path("game/gone"));
    QVERIFY(error);
    QCOMPARE(error->code, 76);
    QCOMPARE(main->Dir1->path(), game.gameDir());
    QCOMPARE(changes.count(), 0);
}

void tst_FrmMain::mapListAndTheMapHandlerControls()
{
    TestGame game;
    game.setProfile(profileWith(game));
    for (const char* name :
         {"game/b.MAP", "game/A.map", "game/c.Map", "game/readme.txt", "game/map"})
        game.write(QLatin1String(name), "x");
    game.mkdir("game/dir.map");
    game.mkdir("game/empty");
    auto main = loadedMain();
    QCOMPARE(texts(main->File1), (QStringList{"A.map", "b.MAP", "c.Map"}));
    QVERIFY(!main->cmdMapHandler->isEnabled());
    QVERIFY(!main->menFileHandling->isEnabled());
    clickItem(main->File1, itemNamed(main->File1, "b.MAP"));
    QCOMPARE(main->File1->fileName(), QStringLiteral("b.MAP"));
    QVERIFY(main->cmdMapHandler->isEnabled());
    QVERIFY(main->menFileHandling->isEnabled());
    // A click below the names keeps the selected map.
    QTest::mouseClick(main->File1->viewport(), Qt::LeftButton, {},
                      QPoint(5, main->File1->viewport()->height() - 5));
    QCOMPARE(main->File1->fileName(), QStringLiteral("b.MAP"));
    QVERIFY(main->cmdMapHandler->isEnabled());
    // Another directory shuts the map handler again ...
    QVERIFY(!main->Dir1->setPath(game.path("game/empty")));
    QVERIFY(!main->cmdMapHandler->isEnabled());
    QVERIFY(!main->menFileHandling->isEnabled());
    // ... and a click into an empty list leaves it shut.
    QTest::mouseClick(main->File1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!main->cmdMapHandler->isEnabled());
    QCOMPARE(main->File1->count(), 0);
}

void tst_FrmMain::accessKeysAndLayout()
{
    TestGame game;
    game.setProfile(profileWith(game, "Netzwerk=1\r\n"));
    auto main = loadedMain();
    QApplication::setActiveWindow(main.get());
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QCOMPARE(main->windowTitle(), QStringLiteral("Marvolt"));
    QCOMPARE(QApplication::focusWidget(), main->Dir1);
    QTest::keyClick(main.get(), Qt::Key_I, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), main->edName);
    QTest::keyClick(main.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), main->edAnzahl);
    // The client area is 4365 x 4620 twips below the menu bar: 291 x 308 pixels at 96 dpi.
    QCOMPARE(main->centralWidget()->size(), QSize(291, 308));
    QCOMPARE(main->minimumSize(), main->maximumSize());
    QVERIFY(!(main->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(main->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The menu with its captions.
    QStringList captions;
    for (QAction* action : main->menuBar()->actions())
        captions.append(action->text());
    QCOMPARE(captions, (QStringList{"&Datei", "In&fo"}));
    QVERIFY(!main->menFileHandling->isEnabled());
    QCOMPARE(main->menDeleteDir->text(), QStringLiteral("Verzeichnis &löschen"));
}

QTEST_MAIN(tst_FrmMain)
void tst_FrmMain::longMapNamesShowWholeAsToolTip()
{
    TestGame game;
    game.setProfile(profileWith(game));
    const QString name =
        QStringLiteral("Ein sehr langer Name für eine Karte, breiter als die Liste.map");
    game.write(QStringLiteral("game/") + name, "x");
    auto main = loadedMain();
    const QModelIndex row = itemNamed(main->File1, name);
    QVERIFY(row.isValid());
    // The name does not fit the list.
    QVERIFY(main->File1->viewport()->width() < main->File1->fontMetrics().horizontalAdvance(name));
    const QPoint at = centreOf(main->File1, row);
    QHelpEvent help(QEvent::ToolTip, at, main->File1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(main->File1->viewport(), &help);
    QTRY_VERIFY(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().contains(name));
}

#include "tst_frmmain.moc"
