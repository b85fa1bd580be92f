#include "common/testgame.h"
#include "launch/dosboxstart.h"
#include "platform/drives.h"
#include "platform/paths.h"

#include <QTest>

#include <windows.h>

// Paths, drives and names as Windows spells them: backslashes, drive roots
// that keep theirs, letter case that does not count.
class TestWinPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathForms_data();
    void pathForms();
    void joinAtRoot();
    void drivesAreLetters();
    void eachDriveKeepsItsDirectory();
    void namesMatchWithoutCase();
    void plainHostPath_data();
    void plainHostPath();
};

void TestWinPaths::pathForms_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("clean");
    QTest::addColumn<QString>("parent");
    QTest::newRow("drive root") << "C:\\"
                                << "C:\\"
                                << "C:\\"
                                << "C:\\";
    QTest::newRow("folder") << "C:\\DUKE3D\\"
                            << "C:\\"
                            << "C:\\DUKE3D"
                            << "C:\\";
    QTest::newRow("slashes read as backslashes") << "d:/games/duke3d"
                                                 << "d:\\"
                                                 << "d:\\games\\duke3d"
                                                 << "d:\\games";
    QTest::newRow("dots") << "C:\\a\\.\\b\\..\\c"
                          << "C:\\"
                          << "C:\\a\\c"
                          << "C:\\a";
    QTest::newRow("no climbing above the root") << "C:\\..\\x"
                                                << "C:\\"
                                                << "C:\\x"
                                                << "C:\\";
    QTest::newRow("share") << "\\\\server\\games\\duke"
                           << "\\\\server\\games\\"
                           << "\\\\server\\games\\duke"
                           << "\\\\server\\games\\";
    QTest::newRow("drive-relative is not absolute") << "C:maps"
                                                    << ""
                                                    << "C:maps"
                                                    << ".";
    QTest::newRow("relative") << "maps\\dm"
                              << ""
                              << "maps\\dm"
                              << "maps";
}

void TestWinPaths::pathForms()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QFETCH(QString, clean);
    QFETCH(QString, parent);
    QCOMPARE(platform::pathRoot(path), root);
    QCOMPARE(platform::isAbsolutePath(path), !root.isEmpty());
    QCOMPARE(platform::cleanDirPath(path), clean);
    QCOMPARE(platform::parentPath(path), parent);
    QCOMPARE(platform::isRootPath(clean), clean == root);
}

// DukeVerz ends in a backslash, and a map at a drive root gets two in a row.
void TestWinPaths::joinAtRoot()
{
    QCOMPARE(platform::separator(), QLatin1Char('\\'));
    QCOMPARE(platform::withTrailingSeparator("C:\\DUKE3D"), "C:\\DUKE3D\\");
    QCOMPARE(platform::joinPath("C:\\", "ARENA.MAP"), "C:\\\\ARENA.MAP");
    QVERIFY(!platform::isBareName("maps/arena.map"));
    QVERIFY(!platform::isBareName("maps\\arena.map"));
}

void TestWinPaths::drivesAreLetters()
{
    const QStringList drives = platform::mountedVolumes();
    QVERIFY(drives.contains("C:\\"));
    for (const QString& drive : drives) {
        QCOMPARE(drive.size(), 3);
        QVERIFY(platform::isRootPath(drive));
        const QString shown = platform::volumeDisplayName(drive);
        // "c:" alone, or "c: [label]" with the volume's label.
        QVERIFY2(shown == drive.left(2).toLower() ||
                     (shown.startsWith(drive.left(2).toLower() + " [") && shown.endsWith(']')),
                 qPrintable(shown));
    }
    QCOMPARE(platform::volumeOf("c:\\duke3d\\maps", drives), "C:\\");
}

// Going to another drive and back finds the directory left on the first, as
// the command prompt does.
void TestWinPaths::eachDriveKeepsItsDirectory()
{
    TestGame game;
    game.mkdir("game/maps");
    const QString maps = game.path("game\\maps");
    const QString drive = platform::pathRoot(maps);
    QVERIFY(platform::mountedVolumes().size() >= 2);
    QString other;
    for (const QString& d : platform::mountedVolumes())
        if (d.compare(drive, Qt::CaseInsensitive) != 0 && platform::isDirectory(d))
            other = d;
    if (other.isEmpty())
        QSKIP("only one readable drive here");

    QVERIFY(!platform::setCurrentDirectory(maps));
    platform::rememberDirectory(maps);
    QVERIFY(!platform::setCurrentDirectory(other));
    platform::rememberDirectory(other);
    QCOMPARE(platform::currentDirectoryOf(drive).toLower(), maps.toLower());
    QCOMPARE(platform::currentDirectoryOf(other), other);
    // A directory that is gone leaves the drive's root.
    QVERIFY(!platform::removeDirectory(maps));
    QCOMPARE(platform::currentDirectoryOf(drive), drive);
}

void TestWinPaths::namesMatchWithoutCase()
{
    TestGame game;
    game.write("game/DUKE3D.CFG", "x");
    game.mkdir("game/MAPS");
    QCOMPARE(platform::pathCaseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(platform::findEntryNoCase(game.gameDir(), "duke3d.cfg"), "DUKE3D.CFG");
    QCOMPARE(platform::findEntryNoCase(game.gameDir(), "maps", platform::EntryKind::Directory),
             "MAPS");
    QCOMPARE(platform::gameFilePath(game.dukeVerz(), "Duke3d.cfg"), game.dukeVerz() + "DUKE3D.CFG");
    QVERIFY(platform::isRegularFile(game.path("game\\duke3d.cfg")));
}

// The start folder's path as DOSBox's shell gets it: a short name's "~"
// (a user named "Hans Müller" has C:\Users\HANSM~1) is as plain as a letter.
void TestWinPaths::plainHostPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plain");
    QTest::newRow("long names") << "C:\\Users\\anna\\AppData\\Local\\Marvolt" << true;
    QTest::newRow("short name") << "C:\\Users\\HANSM~1\\AppData\\Local\\Marvolt" << true;
    QTest::newRow("space") << "C:\\Users\\Hans Meier\\AppData" << false;
    QTest::newRow("umlaut") << "C:\\Users\\J\u00f6rg" << false;
    QTest::newRow("semicolon") << "C:\\a;b" << false;
    QTest::newRow("drive-relative") << "C:Users" << false;
    QTest::newRow("share") << "\\\\server\\share\\x" << false;
}

void TestWinPaths::plainHostPath()
{
    QFETCH(QString, path);
    QFETCH(bool, plain);
    QCOMPARE(launch::isPlainHostPath(path), plain);
}

QTEST_MAIN(TestWinPaths)
#include "tst_winpaths.moc"
