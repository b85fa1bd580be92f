#include "common/testgame.h"
#include "platform/filecopy.h"
#include "platform/profile.h"
#include "platform/profiletext.h"
#include "platform/startfolder.h"
#include "platform/trash.h"
#include "platform/win32/winio.h"
#include "wine.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Unprivileged links (developer mode), newer than the headers here.
#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

// The files of the Windows room: the user's profile in %APPDATA%, durable
// writes, links and junctions in a game directory, the Recycle Bin and the
// start folder under %LOCALAPPDATA%.
class TestWinFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void profileLivesInAppData();
    void gameFileWriteKeepsOtherBytes();
    void linkOutOfGameDirIsRefused();
    void gameFileCheckedFromItsHandle_data();
    void gameFileCheckedFromItsHandle();
    void withinComparesAsTheFileSystem_data();
    void withinComparesAsTheFileSystem();
    void copyNeverReplaces();
    void deletedMapGoesToRecycleBin();
    void startFolderReachesGameThroughJunction();
};

void TestWinFiles::profileLivesInAppData()
{
    TestGame game;
    QCOMPARE(platform::userProfilePath(), game.path("config\\Marvolt\\profile.ini"));
    QVERIFY(platform::writeProfile("Marvolt", "Netzwerk", "1"));
    QCOMPARE(game.read("config/Marvolt/profile.ini"), "[Marvolt]\r\nNetzwerk=1\r\n");
    QCOMPARE(platform::readProfile("Marvolt", "netzwerk", "0", 10).text, "1");
}

// The same bytes as on Linux: only the key's value changes, through a
// temporary that leaves nothing behind.
void TestWinFiles::gameFileWriteKeepsOtherBytes()
{
    TestGame game;
    const QByteArray before = "; Duke3d\n[Comm Setup]\nPlayerName = \"Anna\"\nRate=2\n";
    game.write("game/DUKE3D.CFG", before);
    QVERIFY(platform::writePrivateProfile("comm setup", "PlayerName", "\"Bert\"",
                                          game.dukeVerz() + "DUKE3D.CFG"));
    QCOMPARE(game.read("game/DUKE3D.CFG"),
             "; Duke3d\n[Comm Setup]\nPlayerName = \"Bert\"\nRate=2\n");
    QCOMPARE(QDir(game.gameDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"DUKE3D.CFG"});
    // A read-only file is left as it is.
    QVERIFY(::SetFileAttributesW(platform::win::wide(game.path("game/DUKE3D.CFG")).c_str(),
                                 FILE_ATTRIBUTE_READONLY));
    QVERIFY(!platform::writePrivateProfile("Comm Setup", "PlayerName", "x",
                                           game.dukeVerz() + "DUKE3D.CFG"));
    QCOMPARE(platform::lastProfileWriteError(), platform::ProfileWriteError::NoPermission);
    ::SetFileAttributesW(platform::win::wide(game.path("game/DUKE3D.CFG")).c_str(),
                         FILE_ATTRIBUTE_NORMAL);
}

// A game directory from an archive or a shared folder may hold links: a
// write through one to a file outside the game directory is refused, one to
// a file within it goes through and the link stays.
void TestWinFiles::linkOutOfGameDirIsRefused()
{
    TestGame game;
    const QByteArray before = "[Commit]\r\nNUMPLAYERS=2\r\n";
    game.write("outside/Commit.dat", before);
    game.write("game/real/Commit.dat", before);
    const auto link = [&](const QString& from, const QString& to) {
        return ::CreateSymbolicLinkW(platform::win::wide(game.path(from)).c_str(),
                                     platform::win::wide(game.path(to)).c_str(),
                                     SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
    };
    if (!link("game\\Commit.dat", "outside\\Commit.dat")) {
        if (underWine())
            QSKIP("Wine 8 creates no symbolic links (CreateSymbolicLinkW fails)");
        QSKIP("symbolic links need a privilege or developer mode on this Windows");
    }
    if (game.read("game/Commit.dat") != before)
        QSKIP("Wine 8 makes symbolic links that lead nowhere (a Unix link holding the Windows "
              "path), which it then reports as missing files");
    const DWORD attributes =
        platform::win::attributesOf(platform::win::wide(game.path("game/Commit.dat")));
    QVERIFY(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
    QVERIFY(!platform::writePrivateProfile("Commit", "NUMPLAYERS", "4",
                                           game.dukeVerz() + "Commit.dat"));
    QCOMPARE(game.read("outside/Commit.dat"), before);
    QCOMPARE(platform::lastProfileWriteError(), platform::ProfileWriteError::LinkOutside);

    QVERIFY(QFile::remove(game.path("game/Commit.dat")));
    QVERIFY(link("game\\Commit.dat", "game\\real\\Commit.dat"));
    QVERIFY(
        platform::writePrivateProfile("Commit", "NUMPLAYERS", "4", game.dukeVerz() + "Commit.dat"));
    QCOMPARE(game.read("game/real/Commit.dat"), "[Commit]\r\nNUMPLAYERS=4\r\n");
    QVERIFY(platform::win::attributesOf(platform::win::wide(game.path("game/Commit.dat"))) &
            FILE_ATTRIBUTE_REPARSE_POINT);
}

void TestWinFiles::gameFileCheckedFromItsHandle_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("outsideAfter");
    QTest::addColumn<QByteArray>("realAfter");
    QTest::addColumn<bool>("written");
    QTest::newRow("a link out of the game directory")
        << "../outside/DUKE3D.CFG" << QByteArray("[Comm Setup]\r\nPlayerName=secret\r\n")
        << QByteArray("[Comm Setup]\r\nPlayerName=Anna\r\n") << false;
    QTest::newRow("a link to a file in a folder of the game directory")
        << "real/DUKE3D.CFG" << QByteArray("[Comm Setup]\r\nPlayerName=secret\r\n")
        << QByteArray("[Comm Setup]\r\nPlayerName=Bert\r\n") << true;
}

// A link the system follows without showing it, as Wine shows the Unix links
// of a game folder unpacked on the Unix side: the game file's own handle
// tells where it lies. A write through a link out of the game directory is
// refused and changes nothing (no copy of the outside file's bytes lands in
// the game directory); one that stays inside edits the file it leads to, and
// the link stays.
void TestWinFiles::gameFileCheckedFromItsHandle()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, outsideAfter);
    QFETCH(QByteArray, realAfter);
    QFETCH(bool, written);
    TestGame game;
    game.write("outside/DUKE3D.CFG", "[Comm Setup]\r\nPlayerName=secret\r\n");
    game.write("game/real/DUKE3D.CFG", "[Comm Setup]\r\nPlayerName=Anna\r\n");
    if (!underWine())
        QSKIP("a link Windows does not show as one is made under Wine only; Windows' own "
              "links are checked by linkOutOfGameDirIsRefused");
    QVERIFY(makeUnixLink(game.path("game/DUKE3D.CFG"), target));
    const QByteArray before = game.read("game/DUKE3D.CFG");
    QCOMPARE(platform::writePrivateProfile("Comm Setup", "PlayerName", "Bert",
                                           game.dukeVerz() + "DUKE3D.CFG"),
             written);
    if (!written)
        QCOMPARE(platform::lastProfileWriteError(), platform::ProfileWriteError::LinkOutside);
    QCOMPARE(game.read("outside/DUKE3D.CFG"), outsideAfter);
    QCOMPARE(game.read("game/real/DUKE3D.CFG"), realAfter);
    // The link is still the link: it reads what its target holds.
    QCOMPARE(game.read("game/DUKE3D.CFG"), written ? realAfter : before);
    QCOMPARE(QDir(game.path("game")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"DUKE3D.CFG", "real"}));
    QCOMPARE(QDir(game.path("game/real")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"DUKE3D.CFG"});
}

void TestWinFiles::withinComparesAsTheFileSystem_data()
{
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("outer");
    QTest::addColumn<bool>("within");
    QTest::newRow("itself in other letter case") << "C:\\Games\\Duke" << "c:\\GAMES\\duke" << true;
    QTest::newRow("below it") << "C:\\Games\\Duke\\maps" << "C:\\games\\duke" << true;
    QTest::newRow("below a drive's root") << "D:\\maps" << "d:\\" << true;
    QTest::newRow("a longer name beside it") << "C:\\Games\\Duke3D" << "C:\\Games\\Duke" << false;
    // Unicode's case folding makes these letters; NTFS compares them as
    // they are, upper-cased one by one.
    QTest::newRow("the Kelvin sign is no k")
        << QString::fromUtf8("C:\\Spiele\\\u212Aerker\\maps") << "C:\\Spiele\\kerker" << false;
    QTest::newRow("the Ohm sign is no omega")
        << QString::fromUtf8("C:\\\u2126mega") << QString::fromUtf8("C:\\\u03C9mega") << false;
    QTest::newRow("the Angstrom sign is no a with ring")
        << QString::fromUtf8("C:\\\u212Bland\\x") << QString::fromUtf8("C:\\\u00E5land") << false;
}

// Whether a path lies in the game directory, compared as the file system
// compares names.
void TestWinFiles::withinComparesAsTheFileSystem()
{
    QFETCH(QString, inner);
    QFETCH(QString, outer);
    QFETCH(bool, within);
    QCOMPARE(platform::win::isWithin(inner.toStdWString(), outer.toStdWString()), within);
}

void TestWinFiles::copyNeverReplaces()
{
    TestGame game;
    game.write("game/A.MAP", "new");
    game.write("game/maps/a.map", "old");
    const auto copy =
        platform::copyFileNoReplace(game.path("game\\A.MAP"), game.path("game\\maps"), "A.MAP");
    QCOMPARE(copy.result, platform::CopyOutcome::Exists);
    QCOMPARE(game.read("game/maps/a.map"), "old");
    const auto move =
        platform::moveFileNoReplace(game.path("game\\A.MAP"), game.path("game\\maps"), "B.MAP");
    QCOMPARE(move.result, platform::MoveOutcome::Moved);
    QCOMPARE(game.read("game/maps/B.MAP"), "new");
    QCOMPARE(QDir(game.path("game/maps")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestWinFiles::deletedMapGoesToRecycleBin()
{
    TestGame game;
    game.write("game/ARENA.MAP", "map");
    const platform::TrashOutcome outcome =
        platform::moveToDesktopTrash(game.path("game\\ARENA.MAP"));
    if (outcome.result == platform::TrashOutcome::NoTrash && underWine())
        QSKIP("Wine 8's Recycle Bin is the Unix user's own trash, which a test may not fill; "
              "in the private home the tests run in it reports none (SHQueryRecycleBinW fails)");
    QCOMPARE(outcome.result, platform::TrashOutcome::Trashed);
    QVERIFY(!QFile::exists(game.path("game/ARENA.MAP")));
    // A file that is not there is reported, not taken for trashed.
    QCOMPARE(platform::moveToDesktopTrash(game.path("game\\ARENA.MAP")).result,
             platform::TrashOutcome::Failed);
}

// DOSBox's C: is the game directory through a junction in a start folder of
// ours, D: holds a copy of the map; ending the start removes the folder and
// never what the junction leads to.
void TestWinFiles::startFolderReachesGameThroughJunction()
{
    TestGame game;
    game.write("game/DUKE3D.GRP", "grp");
    game.write("game/maps/my arena.map", "map");
    QString folderPath;
    {
        platform::StartFolder folder;
        QCOMPARE(folder.create([](const QString&) { return true; }), std::nullopt);
        folderPath = folder.path();
        QVERIFY2(QDir(game.path("local")).exists("Marvolt"), qPrintable(folderPath));
        const auto linked = folder.addLink("game", game.gameDir());
        if (linked && underWine())
            QSKIP("Wine 8 makes no junctions (FSCTL_SET_REPARSE_POINT is not implemented)");
        QCOMPARE(linked, std::nullopt);
        QCOMPARE(folder.addDirectory("map"), std::nullopt);
        QCOMPARE(folder.addLink("map\\MYARENA.MAP", game.path("game\\maps\\my arena.map")),
                 std::nullopt);
        QCOMPARE(QFile(folderPath + "\\game\\DUKE3D.GRP").exists(), true);
        QFile copy(folderPath + "\\map\\MYARENA.MAP");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), "map");
        // Still held: a cleaner leaves it.
        platform::removeEndedStartFolders();
        QVERIFY(QDir(folderPath).exists());
    }
    QVERIFY(!QDir(folderPath).exists());
    QCOMPARE(game.read("game/DUKE3D.GRP"), "grp");
    QCOMPARE(game.read("game/maps/my arena.map"), "map");
}

QTEST_MAIN(TestWinFiles)
#include "tst_winfiles.moc"
