// Choosing a drive: each volume keeps the directory last open on it.
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "common/unprivileged.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_DriveList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachVolumeKeepsItsDirectory();
    void aVolumeMountedLaterCanBeChosen();
    void aVanishedDirectoryFallsBackToTheRoot();
    void anUnreadableVolumeIsReportedAndNotChosen();
};

namespace {
void choose(DriveListBox* drives, const QString& mountPoint)
{
    const int index = drives->findData(mountPoint);
    QVERIFY2(index >= 0, qPrintable(mountPoint));
    drives->setCurrentIndex(index);
    Q_EMIT drives->activated(index); // what a user's choice raises
}
} // namespace

void tst_DriveList::eachVolumeKeepsItsDirectory()
{
    TestGame game;
    game.mkdir("stick");
    TmpfsMount stick(game.path("stick"), QStringLiteral("size=1m"));
    if (!stick.mounted())
        QSKIP("no tmpfs could be mounted to stand for a second volume (needs root and a machine "
              "that allows mounts)");
    game.write("stick/maps/ARENA.MAP", "x");
    game.setProfileNamingGame();
    frmMain main;
    const MainControls c(main);
    main.Form_Load();
    const QString gameVolume = c.Drive1->drive();
    QVERIFY(gameVolume != game.path("stick"));

    choose(c.Drive1, game.path("stick"));
    QCOMPARE(c.Dir1->path(), game.path("stick")); // at first the volume's root
    QVERIFY(!c.Dir1->setPath(game.path("stick/maps")));
    QCOMPARE(c.File1->count(), 1);

    choose(c.Drive1, gameVolume);
    QCOMPARE(c.Dir1->path(), game.gameDir()); // the directory last open there
    choose(c.Drive1, game.path("stick"));
    QCOMPARE(c.Dir1->path(), game.path("stick/maps"));

    // Opening a directory shows its volume in the drive list.
    QVERIFY(!c.Dir1->setPath(game.gameDir()));
    QCOMPARE(c.Drive1->drive(), gameVolume);
}

void tst_DriveList::aVolumeMountedLaterCanBeChosen()
{
    TestGame game;
    game.setProfileNamingGame();
    frmMain main;
    const MainControls c(main);
    main.Form_Load();
    game.mkdir("stick");
    TmpfsMount stick(game.path("stick"), QStringLiteral("size=1m"));
    if (!stick.mounted())
        QSKIP("no tmpfs could be mounted (needs root and a machine that allows mounts)");
    QCOMPARE(c.Drive1->findData(game.path("stick")), -1);
    c.Drive1->showPopup(); // the list is read anew as it opens
    c.Drive1->hidePopup();
    choose(c.Drive1, game.path("stick"));
    QCOMPARE(c.Dir1->path(), game.path("stick"));
}

void tst_DriveList::aVanishedDirectoryFallsBackToTheRoot()
{
    TestGame game;
    game.mkdir("stick");
    TmpfsMount stick(game.path("stick"), QStringLiteral("size=1m"));
    if (!stick.mounted())
        QSKIP("no tmpfs could be mounted (needs root and a machine that allows mounts)");
    game.mkdir("stick/maps");
    game.setProfileNamingGame();
    ModalDriver driver;
    frmMain main;
    const MainControls c(main);
    main.Form_Load();
    const QString gameVolume = c.Drive1->drive();
    choose(c.Drive1, game.path("stick"));
    QVERIFY(!c.Dir1->setPath(game.path("stick/maps")));
    choose(c.Drive1, gameVolume);
    QVERIFY(QDir(game.path("stick")).rmdir(QStringLiteral("maps")));

    choose(c.Drive1, game.path("stick"));
    QCOMPARE(c.Dir1->path(), game.path("stick"));
    QCOMPARE(c.Drive1->drive(), game.path("stick"));
    QCOMPARE(driver.messages(), QStringList());
}

// A volume the user may not read: one message, and the drive list goes back
// to the volume that is open.
void tst_DriveList::anUnreadableVolumeIsReportedAndNotChosen()
{
    // The mount point lies where the unprivileged user can reach it; the
    // volume's own root is closed to everyone but root.
    QTemporaryDir outer;
    QCOMPARE(::chmod(QFile::encodeName(outer.path()).constData(), 0755), 0);
    const QString mountPoint = outer.path() + QStringLiteral("/locked");
    QVERIFY(QDir().mkdir(mountPoint));
    TmpfsMount locked(mountPoint, QStringLiteral("size=1m,mode=0700"));
    if (!locked.mounted())
        QSKIP("no tmpfs could be mounted (needs root and a machine that allows mounts)");

    QVERIFY(asUnprivilegedUser([&] {
        TestGame game;
        game.setProfileNamingGame();
        ModalDriver driver;
        frmMain main;
        const MainControls c(main);
        main.Form_Load();
        const QString gameVolume = c.Drive1->drive();
        choose(c.Drive1, mountPoint);
        QCOMPARE(driver.messages(), QStringList{QStringLiteral("Zugriff verweigert")});
        QCOMPARE(c.Drive1->drive(), gameVolume);
        QCOMPARE(c.Dir1->path(), game.gameDir());
    }));
}

QTEST_MAIN(tst_DriveList)
#include "tst_drivelist.moc"
