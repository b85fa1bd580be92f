// The game-directory dialog with the game installations it found: the line
// naming the pick, the pick by keys, the default that Enter takes.
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "common/testgrp.h"
#include "install/finder.h"
#include "platform/paths.h"
#include "ui/frmKonfig.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"
#include "ui/windowhelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString AtomicHeroic = QStringLiteral("Duke Nukem 3D: Atomic Edition (GOG über Heroic)");
const QString WorldTourSteam = QStringLiteral("Duke Nukem 3D: 20th Anniversary World Tour (Steam)");

void writeGrp(const TestGame& game, const QString& folder, testgrp::Grp grp)
{
    game.mkdir(folder);
    QVERIFY(testgrp::writeGrp(game.path(folder + "/DUKE3D.GRP"), grp.bytes, grp.crc));
}

// Two installations: the World Tour from Steam (found first) and the Atomic
// Edition through Heroic (the better edition, so the default).
struct TwoFound {
    QString steam, heroic;
    explicit TwoFound(const TestGame& game)
    {
        const QString dir = "Duke Nukem 3D Twentieth Anniversary World Tour";
        game.write("data/Steam/steamapps/appmanifest_434050.acf",
                   "\"AppState\" { \"installdir\" \"" + dir.toUtf8() + "\" }");
        writeGrp(game, "data/Steam/steamapps/common/" + dir, testgrp::WorldTour);
        steam = game.path("data/Steam/steamapps/common/" + dir);
        game.write("config/heroic/gog_store/installed.json",
                   R"({"installed":[{"appName":"1207658730","install_path":")" +
                       game.path("GOG/Duke").toUtf8() + R"("}]})");
        writeGrp(game, "GOG/Duke", testgrp::Atomic);
        heroic = game.path("GOG/Duke");
    }
};

// The picks that lie below the test's own folder (an installation on the
// machine itself is no business of these tests).
QStringList itemsHere(const TestGame& game, const QComboBox* box)
{
    QStringList list;
    const QString below = " in " + game.root() + '/';
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).contains(below))
            list.append(box->itemText(i));
    return list;
}

// What the finder finds below the test's own folder, for a dialog that is
// to show just that.
QList<install::Installation> foundHere(const TestGame& game)
{
    QList<install::Installation> here;
    for (const install::Installation& i : install::findInstallations())
        if (i.folder.startsWith(game.root() + '/'))
            here.append(i);
    return here;
}

// A DUKE3D.GRP forged as the Atomic Edition in a Steam library that others
// may write (anyone could have put it there).
QString foreignAtomic(const TestGame& game)
{
    game.write("data/Steam/steamapps/libraryfolders.vdf",
               "\"libraryfolders\" { \"1\" { \"path\" \"" + game.path("shared").toUtf8() +
                   "\" } }");
    game.write("shared/steamapps/appmanifest_225140.acf",
               "\"AppState\" { \"installdir\" \"Duke Nukem 3D\" }");
    const QString folder = "shared/steamapps/common/Duke Nukem 3D/gameroot";
    writeGrp(game, folder, testgrp::Atomic);
    if (!QFile::setPermissions(game.path(folder), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::WriteOther | QFile::ExeOther))
        return {};
    return game.path(folder);
}

const QString ForeignAtomic =
    QStringLiteral("Duke Nukem 3D: Atomic Edition (Steam) (fremder Ordner)");

} // namespace

class tst_FrmKonfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartOpensOnTheBestAndEnterTakesIt();
    void downPicksTheNextOne();
    void fromTheMenuTheListStaysOnTheGameDirectory();
    void sharewareIsNamedAsSuch();
    void nothingFoundLeavesTheDialogAsItWas();
    void aForeignFolderIsOfferedLastAndMarked();
    void onlyForeignFoldersFoundPickNone();
};

void tst_FrmKonfig::firstStartOpensOnTheBestAndEnterTakesIt()
{
    TestGame game;
    const TwoFound found(game);
    ModalDriver driver;
    frmMain main;
    const MainControls c(main);
    driver.then([&](QWidget* w) {
        auto* dialog = qobject_cast<frmKonfig*>(w);
        QVERIFY(dialog && dialog->lblGefunden && dialog->cboGefunden);
        QCOMPARE(dialog->lblGefunden->text(), "Gefunden: " + AtomicHeroic);
        QCOMPARE(itemsHere(game, dialog->cboGefunden),
                 (QStringList{AtomicHeroic + " in " + found.heroic,
                              WorldTourSteam + " in " + found.steam}));
        QCOMPARE(dialog->cboGefunden->currentIndex(), 0);
        QCOMPARE(dialog->Dir1->path(), found.heroic);
        QCOMPARE(dialog->focusWidget(), dialog->cboGefunden);
        QTest::keyClick(dialog->cboGefunden, Qt::Key_Return);
    });
    main.Form_Load();
    QCOMPARE(driver.dialogsSeen(), 1);
    QCOMPARE(main.dukeVerz(), found.heroic + '/');
    QCOMPARE(c.Dir1->path(), found.heroic);
    QVERIFY(game.profile().contains("DukeDir=" + found.heroic.toUtf8() + "/\r\n"));
}

void tst_FrmKonfig::downPicksTheNextOne()
{
    TestGame game;
    const TwoFound found(game);
    frmKonfig dialog(QString{}, foundHere(game));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Down);
    QCOMPARE(dialog.lblGefunden->text(), "Gefunden: " + WorldTourSteam);
    QCOMPARE(dialog.Dir1->path(), found.steam);
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Up);
    QCOMPARE(dialog.Dir1->path(), found.heroic);
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Down);
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenDukeVerz(), found.steam + '/');
}

void tst_FrmKonfig::fromTheMenuTheListStaysOnTheGameDirectory()
{
    TestGame game;
    const TwoFound found(game);
    {
        frmKonfig dialog(game.dukeVerz(), foundHere(game));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Dir1->path(), game.gameDir());
        QCOMPARE(dialog.cboGefunden->currentIndex(), -1);
        QCOMPARE(dialog.cboGefunden->count(), 2);
        QCOMPARE(dialog.lblGefunden->text(),
                 QStringLiteral("Gefunden: 2 Installationen des Spiels"));
        QTest::keyClick(dialog.cboGefunden, Qt::Key_Down); // the first
        QCOMPARE(dialog.Dir1->path(), found.heroic);
        dialog.cmdCancel->click();
        QCOMPARE(dialog.chosenDukeVerz(), QString());
    }
    // The game directory is one of them: that one is the pick.
    frmKonfig dialog(found.steam + '/', foundHere(game));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.cboGefunden->currentIndex(), 1);
    QCOMPARE(dialog.lblGefunden->text(), "Gefunden: " + WorldTourSteam);
    QCOMPARE(dialog.Dir1->path(), found.steam);
}

void tst_FrmKonfig::sharewareIsNamedAsSuch()
{
    TestGame game;
    game.write("data/applications/gog_com-Duke_Nukem_3D_Atomic_Edition_1.desktop",
               "[Desktop Entry]\nPath=" + game.path("sw").toUtf8() + "\n");
    writeGrp(game, "sw", testgrp::Shareware11);
    frmKonfig dialog(game.dukeVerz(), foundHere(game));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.lblGefunden->text(),
             QStringLiteral("Gefunden: Duke Nukem 3D Shareware 1.1 (GOG) – Shareware: spielt "
                            "keine eigenen Karten"));
    QCOMPARE(dialog.Dir1->path(), game.gameDir());
}

void tst_FrmKonfig::nothingFoundLeavesTheDialogAsItWas()
{
    TestGame game;
    writeGrp(game, "home/elsewhere", testgrp::Atomic); // no store names it
    const QList<install::Installation> found = foundHere(game);
    QVERIFY(found.isEmpty());
    frmKonfig dialog(QString{}, found);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.lblGefunden);
    QVERIFY(!dialog.cboGefunden);
    QCOMPARE(dialog.size(), QSize(ui::twips(&dialog, 2760), ui::twips(&dialog, 2565)));
    QCOMPARE(dialog.focusWidget(), dialog.Drive1);
}

void tst_FrmKonfig::aForeignFolderIsOfferedLastAndMarked()
{
    TestGame game;
    const QString foreign = foreignAtomic(game);
    QVERIFY(!foreign.isEmpty());
    writeGrp(game, "home/GOG Games/Duke Nukem 3D Atomic Edition", testgrp::V13d);
    const QString own = game.path("home/GOG Games/Duke Nukem 3D Atomic Edition");
    const QString ownTitle = QStringLiteral("Duke Nukem 3D 1.3D (GOG)");
    frmKonfig dialog(QString{}, foundHere(game));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(itemsHere(game, dialog.cboGefunden),
             (QStringList{ownTitle + " in " + own, ForeignAtomic + " in " + foreign}));
    QCOMPARE(dialog.cboGefunden->currentIndex(), 0);
    QCOMPARE(dialog.lblGefunden->text(), "Gefunden: " + ownTitle);
    QCOMPARE(dialog.Dir1->path(), own);
    // The player may still pick it, seeing what it is.
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Down);
    QCOMPARE(dialog.lblGefunden->text(), "Gefunden: " + ForeignAtomic);
    QCOMPARE(dialog.Dir1->path(), foreign);
}

// Found, but only in folders others may change: offered, never the pick.
// The dialog opens where it opens with nothing found, and Enter takes that.
void tst_FrmKonfig::onlyForeignFoldersFoundPickNone()
{
    TestGame game;
    const QString foreign = foreignAtomic(game);
    QVERIFY(!foreign.isEmpty());
    QString startWithout;
    {
        frmKonfig without(QString{}, QList<install::Installation>{});
        without.show();
        QVERIFY(QTest::qWaitForWindowExposed(&without));
        startWithout = without.Dir1->path();
    }
    QVERIFY(startWithout != foreign);
    frmKonfig dialog(QString{}, foundHere(game));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(itemsHere(game, dialog.cboGefunden), QStringList{ForeignAtomic + " in " + foreign});
    QCOMPARE(dialog.cboGefunden->currentIndex(), -1);
    QCOMPARE(dialog.lblGefunden->text(), "Gefunden: " + ForeignAtomic);
    QCOMPARE(dialog.Dir1->path(), startWithout);
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenDukeVerz(), platform::withTrailingSeparator(startWithout));
}

QTEST_MAIN(tst_FrmKonfig)
#include "tst_frmkonfig.moc"
