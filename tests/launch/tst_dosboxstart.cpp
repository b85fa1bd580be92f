#include "common/dosboxlog.h"
#include "common/testarchive.h"
#include "common/testgame.h"
#include "launch/dosboxstart.h"
#include "launch/fakeprogram.h"
#include "platform/paths.h"
#include "platform/runtimeerror.h"
#include "platform/startfolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>

using Route = launch::RouteKind;
using launch::StartRequest;
namespace err = platform::err;

Q_DECLARE_METATYPE(launch::RouteKind)

namespace {

const QString NoMessage = QStringLiteral("(no message)");
constexpr int DosBoxRun = 60000; // ms; a run takes about a second

QString runStart(const StartRequest& request)
{
    return launch::Startaktion(request).value_or(NoMessage);
}

QString errorText(int code)
{
    return platform::makeError(code).message;
}

QByteArray probe()
{
    QFile file(QStringLiteral(DOSPROBE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no DOS test program at %s", DOSPROBE);
    return file.readAll();
}

// An MZ program whose new-style header (behind the DOS stub) has `signature`.
QByteArray newStyleProgram(const QByteArray& signature)
{
    QByteArray bytes(0x80, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x18] = 0x40; // relocations at 0x40: a new-style header follows
    bytes[0x3C] = 0x40; // ...at 0x40
    bytes.replace(0x40, signature.size(), signature);
    return bytes;
}

// The start folders below the test's runtime directory.
QStringList startFolders(const TestGame& game)
{
    return QDir(game.path(QStringLiteral("runtime/marvolt")))
        .entryList({QStringLiteral("start-*")}, QDir::Dirs | QDir::Hidden);
}

// Removes ended starts' folders, as a later start does; true when none is left.
bool allStartsEnded(const TestGame& game)
{
    platform::removeEndedStartFolders();
    return startFolders(game).isEmpty();
}

// Empty once every DOSBox `log` watches has ended; otherwise the failure.
QString dosboxEnded(const TestGame& game, const DosBoxLog& log)
{
    return log.waitFor([&game] { return allStartsEnded(game); },
                       QStringLiteral("not ended (the DOS program did not exit)"), DosBoxRun);
}

bool noChildLeft()
{
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// The player's own DOSBox configuration: IPX off, and an [autoexec] line that
// shows it was read; with `ownDrives`, C: and D: mounted to folders of the
// player's, D: holding a map of the player's own.
QByteArray playerConf(const TestGame& game, const QByteArray& marker, bool ownDrives = false)
{
    const QByteArray user = platform::encodeName(game.path(QStringLiteral("user")));
    QByteArray conf =
        "[ipx]\nipx=false\n\n[autoexec]\nmount e " + user + "\necho conf>E:\\" + marker + "\n";
    if (ownDrives)
        conf += "mount c " + user + "/c\nmount d " + user + "/d\n";
    return conf;
}

// A path's permission bits in octal, as ls shows them.
QString modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(platform::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("(missing)");
    return QString::number(st.st_mode & 0777, 8);
}

const QString UserConf = QStringLiteral("home/.dosbox/dosbox-0.74-3.conf");

} // namespace

class TestDosBoxStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void mapName_data();
    void mapName();
    void route_data();
    void route();
    void runsInDosBox_data();
    void runsInDosBox();
    void folderStaysWhileRunning();
    void linkedConfNotRead();
    void archiveMapOnD();

private:
    QString m_dosbox;
};

void TestDosBoxStart::initTestCase()
{
    m_dosbox = QStandardPaths::findExecutable(QStringLiteral("dosbox"));
    QVERIFY2(!m_dosbox.isEmpty(), "dosbox is not installed");
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
}

void TestDosBoxStart::mapName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("dosName");

    QTest::newRow("8.3 name") << QStringLiteral("E1L1.MAP") << QStringLiteral("E1L1.MAP");
    QTest::newRow("lower case") << QStringLiteral("arena-2.map") << QStringLiteral("ARENA-2.MAP");
    QTest::newRow("long name") << QStringLiteral("Hollywood Holocaust.map")
                               << QStringLiteral("HOLLYWOO.MAP");
    QTest::newRow("umlauts and blanks")
        << QStringLiteral("Über Größe.map") << QStringLiteral("UBERGROE.MAP");
    QTest::newRow("shell characters")
        << QStringLiteral("a\"b&c d%e.map") << QStringLiteral("ABCDE.MAP");
    QTest::newRow("DOS device") << QStringLiteral("con.map") << QStringLiteral("CON_.MAP");
    QTest::newRow("DOS device, long") << QStringLiteral("LPT1 .map") << QStringLiteral("LPT1_.MAP");
    QTest::newRow("two dots") << QStringLiteral("e1.l1.map") << QStringLiteral("E1L1.MAP");
    QTest::newRow("no letters") << platform::decodeName("\xFF\xFE.map")
                                << QStringLiteral("MAP.MAP");
    QTest::newRow("no map") << QString() << QString();
}

void TestDosBoxStart::mapName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, dosName);
    QCOMPARE(launch::dosMapName(fileName), dosName);
}

// Which program a start runs, from the files in the game directory and on
// PATH. "dosbox" here is a recording stand-in; runsInDosBox runs the real one.
void TestDosBoxStart::route_data()
{
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<QStringList>("files"); // path below the root ':' dos|le|pe|script
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("started"); // the script that runs, empty for none
    QTest::addColumn<int>("error");       // 0: no message

    const auto files = [](std::initializer_list<const char*> list) {
        QStringList l;
        for (const char* f : list)
            l.append(QString::fromLatin1(f));
        return l;
    };
    QTest::newRow("DOS program, DOSBox on PATH")
        << 0 << files({"game/DUKE3D.EXE:dos", "bin/dosbox:script"}) << Route::DosBox
        << QStringLiteral("dosbox") << 0;
    QTest::newRow("DOS program in lower case")
        << 0 << files({"game/duke3d.exe:dos", "bin/dosbox:script"}) << Route::DosBox
        << QStringLiteral("dosbox") << 0;
    QTest::newRow("DOS/4GW program") << 0 << files({"game/DUKE3D.EXE:le", "bin/dosbox:script"})
                                     << Route::DosBox << QStringLiteral("dosbox") << 0;
    QTest::newRow("network") << 1
                             << files({"game/COMMIT.EXE:dos", "game/DUKE3D.EXE:dos",
                                       "bin/dosbox:script"})
                             << Route::DosBox << QStringLiteral("dosbox") << 0;
    QTest::newRow("script in the game directory wins")
        << 0 << files({"game/duke3d.exe:script", "game/DUKE3D.EXE:dos", "bin/dosbox:script"})
        << Route::Direct << QStringLiteral("duke3d.exe") << 0;
    QTest::newRow("script on PATH wins")
        << 0 << files({"bin/duke3d.exe:script", "game/DUKE3D.EXE:dos", "bin/dosbox:script"})
        << Route::Direct << QStringLiteral("duke3d.exe") << 0;
    QTest::newRow("Windows program") << 0 << files({"game/DUKE3D.EXE:pe", "bin/dosbox:script"})
                                     << Route::Direct << QString() << err::NotAProgram;
    QTest::newRow("DOS program only on PATH")
        << 0 << files({"bin/duke3d.exe:dos", "bin/dosbox:script"}) << Route::Direct << QString()
        << err::NotAProgram;
    QTest::newRow("network, game's DOS program but no launcher")
        << 1 << files({"game/DUKE3D.EXE:dos", "bin/dosbox:script"}) << Route::Direct << QString()
        << err::ProgramNotFound;
    QTest::newRow("no DOSBox") << 0 << files({"game/DUKE3D.EXE:dos"}) << Route::NoDosBox
                               << QString() << err::NeedsDosBox;
    QTest::newRow("DOSBox only in the game directory")
        << 0 << files({"game/DUKE3D.EXE:dos", "game/dosbox:script"}) << Route::NoDosBox << QString()
        << err::NeedsDosBox;
}

void TestDosBoxStart::route()
{
    QFETCH(int, netzwerk);
    QFETCH(QStringList, files);
    QFETCH(Route, route);
    QFETCH(QString, started);
    QFETCH(int, error);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    for (const QString& entry : std::as_const(files)) {
        const QString file = entry.section(u':', 0, 0);
        const QString kind = entry.section(u':', 1);
        const QString record = game.path(QStringLiteral("rec-") + file.section(u'/', -1));
        if (kind == QStringLiteral("script")) {
            fake::writeProgram(game.path(file), record);
            continue;
        }
        game.write(file, kind == QStringLiteral("dos")  ? probe()
                         : kind == QStringLiteral("le") ? newStyleProgram("LE")
                                                        : newStyleProgram("PE\0\0"));
        QFile(game.path(file)).setPermissions(fake::Executable);
    }

    const StartRequest request{game.dukeVerz(), netzwerk, QStringLiteral("3"), game.gameDir(),
                               QStringLiteral("E1L1.MAP")};
    const launch::StartPlan plan = launch::planStart(request);
    QCOMPARE(plan.kind(), route);
    QCOMPARE(plan.throughDosBox(), route == Route::DosBox);

    const QString canonicalGame = QDir(game.gameDir()).canonicalPath();
    QCOMPARE(runStart(request),
             error == 0 ? NoMessage : canonicalGame + QStringLiteral("->") + errorText(error));
    if (!started.isEmpty()) {
        const QString record = game.path(QStringLiteral("rec-") + started);
        QTRY_VERIFY(fake::hasRecord(record));
        // DOSBox runs in its start folder, where it finds no one's dosbox.conf.
        const QByteArray cwd = fake::readRecord(record).cwd;
        if (route == Route::DosBox)
            QVERIFY2(cwd.contains("/runtime/marvolt/"), cwd.constData());
        else
            QCOMPARE(cwd, platform::encodeName(canonicalGame));
    }
    // A private folder is made for a start through DOSBox only.
    QCOMPARE(startFolders(game).size(), route == Route::DosBox ? 1 : 0);
    QVERIFY(noChildLeft());
}

void TestDosBoxStart::runsInDosBox_data()
{
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<QString>("gameDirName");
    QTest::addColumn<QString>("mapFile"); // in MAPS below the game directory
    QTest::addColumn<QByteArray>("tail"); // what the DOS program got
    QTest::addColumn<bool>("localConf");  // the game directory has its own dosbox.conf
    QTest::addColumn<bool>("ownDrives");  // the player's [autoexec] mounts C: and D:
    QTest::addColumn<bool>("othersConf"); // that dosbox.conf may be written by anyone

    QTest::newRow("alone, 8.3 name") << 0 << QStringLiteral("game") << QStringLiteral("E1L1.MAP")
                                     << QByteArray(" -map D:\\E1L1.MAP") << false << false << false;
    QTest::newRow("network, long name with blanks and umlauts")
        << 1 << QStringLiteral("game") << QStringLiteral("Über Größe.map")
        << QByteArray(" -map D:\\UBERGROE.MAP") << false << false << false;
    QTest::newRow("game directory named like commands")
        << 0 << QStringLiteral("Duke \"3D\" & echo x > OWNED.TXT & mount e \"")
        << QStringLiteral("E1L1.MAP") << QByteArray(" -map D:\\E1L1.MAP") << false << false
        << false;
    QTest::newRow("no map selected") << 0 << QStringLiteral("game") << QString()
                                     << QByteArray(" -map D:\\") << false << false << false;
    QTest::newRow("network, the game directory's own dosbox.conf")
        << 1 << QStringLiteral("game") << QStringLiteral("E1L1.MAP")
        << QByteArray(" -map D:\\E1L1.MAP") << true << false << false;
    QTest::newRow("the player's [autoexec] mounts C: and D: elsewhere")
        << 0 << QStringLiteral("game") << QStringLiteral("E1L1.MAP")
        << QByteArray(" -map D:\\E1L1.MAP") << false << true << false;
    QTest::newRow("a dosbox.conf anyone may write is not read")
        << 1 << QStringLiteral("game") << QStringLiteral("E1L1.MAP")
        << QByteArray(" -map D:\\E1L1.MAP") << true << false << true;
}

void TestDosBoxStart::runsInDosBox()
{
    QFETCH(int, netzwerk);
    QFETCH(QString, gameDirName);
    QFETCH(QString, mapFile);
    QFETCH(QByteArray, tail);
    QFETCH(bool, localConf);
    QFETCH(bool, ownDrives);
    QFETCH(bool, othersConf);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    game.mkdir(QStringLiteral("user"));
    game.mkdir(QStringLiteral("user/c"));
    game.write(QStringLiteral("user/d/E1L1.MAP"), "the player's own map");
    QVERIFY(QFile::link(m_dosbox, game.path(QStringLiteral("bin/dosbox"))));
    fake::PathGuard path(game.path(QStringLiteral("bin")));

    const QString gameDir = gameDirName + QLatin1Char('/');
    game.write(gameDir + QStringLiteral("DUKE3D.EXE"), probe());
    game.write(gameDir + QStringLiteral("COMMIT.EXE"), probe());
    QByteArray mapBytes;
    for (int i = 0; i < 1500; ++i)
        mapBytes.append(char(i * 7));
    game.mkdir(gameDir + QStringLiteral("MAPS"));
    if (!mapFile.isEmpty())
        game.write(gameDir + QStringLiteral("MAPS/") + mapFile, mapBytes);
    const QByteArray conf = playerConf(game, "USER.TXT", ownDrives);
    game.write(UserConf, conf);
    if (localConf)
        game.write(gameDir + QStringLiteral("dosbox.conf"), playerConf(game, "LOCAL.TXT"));
    if (othersConf)
        QCOMPARE(
            ::chmod(QFile::encodeName(game.path(gameDir + QStringLiteral("dosbox.conf"))), 0666),
            0);
    const QStringList before = QDir(game.path(gameDir)).entryList(QDir::AllEntries | QDir::Hidden);

    const QString dukeVerz = game.path(gameDir);
    const StartRequest request{dukeVerz, netzwerk, QStringLiteral("2"),
                               game.path(gameDir + QStringLiteral("MAPS")), mapFile};
    QVERIFY(launch::planStart(request).throughDosBox());
    // No umask narrows the modes the start gives its folders.
    const mode_t mask = ::umask(0);
    const DosBoxLog log(game.path(QStringLiteral("dosbox.log")), 0);
    const QString message = log.start([&request] { return runStart(request); });
    ::umask(mask);
    QCOMPARE(message, NoMessage);

    // The start folders and their base are for this user alone.
    const QStringList folders = startFolders(game);
    QCOMPARE(folders.size(), 1);
    QCOMPARE(modeOf(game.path(QStringLiteral("runtime/marvolt"))), QStringLiteral("700"));
    QCOMPARE(modeOf(game.path(QStringLiteral("runtime/marvolt/") + folders.first())),
             QStringLiteral("700"));

    // DOSBox has ended once its folder can be removed.
    QVERIFY_DOSBOX(dosboxEnded(game, log));
    QVERIFY(noChildLeft());

    QCOMPARE(game.read(gameDir + QStringLiteral("TAIL.TXT")), tail);
    QCOMPARE(game.read(gameDir + QStringLiteral("GOT.MAP")), mapFile.isEmpty() ? "" : mapBytes);
    QCOMPARE(game.read(gameDir + QStringLiteral("IPX.TXT")), QByteArray(netzwerk ? "1" : "0"));
    // The player's configuration was read, as DOSBox reads it, and left as it was.
    const bool localRead = localConf && !othersConf;
    QCOMPARE(QFile::exists(game.path(QStringLiteral("user/USER.TXT"))), !localRead);
    QCOMPARE(QFile::exists(game.path(QStringLiteral("user/LOCAL.TXT"))), localRead);
    QCOMPARE(game.read(UserConf), conf);
    // Nothing of DOSBox's own lands in the game directory: only what the DOS
    // program wrote there, and the launcher's settings.
    QStringList after = QDir(game.path(gameDir)).entryList(QDir::AllEntries | QDir::Hidden);
    for (const char* written : {"TAIL.TXT", "GOT.MAP", "IPX.TXT", "Commit.dat"})
        after.removeAll(QString::fromLatin1(written));
    QCOMPARE(after, before);
}

void TestDosBoxStart::folderStaysWhileRunning()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    QVERIFY(QFile::link(m_dosbox, game.path(QStringLiteral("bin/dosbox"))));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/DUKE3D.EXE"), probe());
    game.write(QStringLiteral("game/WAIT"), {});
    game.write(QStringLiteral("game/E1L1.MAP"), "map");

    const StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.gameDir(),
                               QStringLiteral("E1L1.MAP")};
    const DosBoxLog log(game.path(QStringLiteral("dosbox.log")), 0);
    QCOMPARE(log.start([&request] { return runStart(request); }), NoMessage);
    QCOMPARE(startFolders(game).size(), 1);

    // The DOS program waits for GATE: its start's folder must stay.
    QVERIFY(!allStartsEnded(game));
    QCOMPARE(startFolders(game).size(), 1);
    // D: holds a copy of the map, not a link to the player's file, which the
    // DOS program could then change.
    struct stat onD {};
    const QString copy = game.path(QStringLiteral("runtime/marvolt/") + startFolders(game).first() +
                                   QStringLiteral("/map/E1L1.MAP"));
    QCOMPARE(::lstat(platform::encodeName(copy).constData(), &onD), 0);
    QVERIFY(S_ISREG(onD.st_mode));
    QCOMPARE(game.read(copy.mid(game.root().size() + 1)), QByteArray("map"));
    QVERIFY(!QFile::exists(game.path(QStringLiteral("game/GOT.MAP"))));

    game.write(QStringLiteral("game/GATE"), {});
    QVERIFY_DOSBOX(dosboxEnded(game, log));
    QCOMPARE(game.read(QStringLiteral("game/GOT.MAP")), QByteArray("map"));
}

// A dosbox.conf that is a link is not read, even where it leads to a file
// that would count (a link there could be swapped for another at any time).
void TestDosBoxStart::linkedConfNotRead()
{
    TestGame game;
    game.write(QStringLiteral("game/real.conf"), "[cpu]\ncycles=3000\n");
    QVERIFY(launch::trustedLocalConf(game.gameDir()) == std::nullopt);
    QVERIFY(
        QFile::link(QStringLiteral("real.conf"), game.path(QStringLiteral("game/dosbox.conf"))));
    QVERIFY(launch::trustedLocalConf(game.gameDir()) == std::nullopt);
    // The same file under its own name is read.
    QVERIFY(QFile::remove(game.path(QStringLiteral("game/dosbox.conf"))));
    QVERIFY(QFile::rename(game.path(QStringLiteral("game/real.conf")),
                          game.path(QStringLiteral("game/dosbox.conf"))));
    QCOMPARE(launch::trustedLocalConf(game.gameDir()).value_or("(none)"),
             QByteArray("[cpu]\ncycles=3000\n"));
}

// A map in an archive reaches D: alone, under its 8.3 name, with the
// archive's bytes; the archive's other files go nowhere.
void TestDosBoxStart::archiveMapOnD()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    QVERIFY(QFile::link(m_dosbox, game.path(QStringLiteral("bin/dosbox"))));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/DUKE3D.EXE"), probe());
    game.write(UserConf, playerConf(game, "USER.TXT"));
    game.mkdir(QStringLiteral("user"));
    QByteArray mapBytes;
    for (int i = 0; i < 1500; ++i)
        mapBytes.append(char(i * 13));
    TestArchive zip;
    zip.add("Karten/\xc3\x9c"
            "ber Gr\xc3\xb6\xc3\x9f"
            "e.map",
            mapBytes)
        .add("GAME.CON", "con");
    game.mkdir(QStringLiteral("maps"));
    QVERIFY(zip.write(game.path(QStringLiteral("maps/neu.zip"))));

    StartRequest request{game.path(QStringLiteral("game/")), 0, QStringLiteral("2"),
                         game.path(QStringLiteral("maps")), QString()};
    request.archiveMap =
        maps::ArchiveMap{QStringLiteral("neu.zip"), QStringLiteral("Karten/Über Größe.map"), 0};
    QVERIFY(launch::planStart(request).throughDosBox());
    const DosBoxLog log(game.path(QStringLiteral("dosbox.log")), 0);
    QCOMPARE(log.start([&request] { return runStart(request); }), NoMessage);
    QVERIFY_DOSBOX(dosboxEnded(game, log));
    QCOMPARE(game.read(QStringLiteral("game/TAIL.TXT")), QByteArray(" -map D:\\UBERGROE.MAP"));
    QCOMPARE(game.read(QStringLiteral("game/GOT.MAP")), mapBytes);
    QVERIFY(!QFile::exists(game.path(QStringLiteral("game/GAME.CON"))));
}

QTEST_MAIN(TestDosBoxStart)
#include "tst_dosboxstart.moc"
