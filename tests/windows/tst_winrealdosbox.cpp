#include "common/dosboxlog.h"
#include "common/testarchive.h"
#include "common/testgame.h"
#include "common/udpport.h"
#include "environment.h"
#include "launch/netzwerkspiel.h"
#include "launch/startaktion.h"
#include "platform/startfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The DOS game through the real DOSBox 0.74-3 for Windows
// (scripts/dosbox-windows.sh), started by Marvolt's own start path, headless
// with SDL's dummy drivers. The DOS programs are the tests' own: the game's
// stand-in (tests/launch/dosprobe.asm) records its command tail and copies
// the map it got from D:; the network launcher's (netprobe.asm) broadcasts
// its IPX node and records what it received.
class TestWinRealDosBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aloneOnTheMap_data();
    void aloneOnTheMap();
    void networkGameOfTwo();

private:
    Environment m_sdl;
};

namespace {

constexpr int DosBoxRun = 120000; // ms: a network exchange takes about ten seconds

QByteArray file(const char* path)
{
    QFile in(QString::fromUtf8(path));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                               QDir::System);
}

// Removes ended starts' folders, as a later start does; true when no DOSBox
// started from `local` (a LOCALAPPDATA) runs any more.
bool allStartsEnded(const QStringList& locals)
{
    for (const QString& local : locals) {
        Environment env;
        env.set("LOCALAPPDATA", local);
        platform::removeEndedStartFolders();
        if (!QDir(local + QStringLiteral("\\Marvolt"))
                 .entryList({QStringLiteral("start-*")}, QDir::Dirs | QDir::Hidden)
                 .isEmpty())
            return false;
    }
    return true;
}

// DOSBox found on PATH, in a folder of the test's own.
void dosboxOnPath(Environment& env, const TestGame& game)
{
    game.mkdir(QStringLiteral("bin"));
    QVERIFY(QFile::copy(QStringLiteral(DOSBOX_REAL), game.path(QStringLiteral("bin/DOSBox.exe"))));
    env.set("PATH", game.path(QStringLiteral("bin")) + QStringLiteral(";C:\\windows\\system32"));
}

} // namespace

void TestWinRealDosBox::initTestCase()
{
    QVERIFY2(!file(DOSBOX_REAL).isEmpty(), DOSBOX_REAL);
    QVERIFY2(!file(DOSPROBE).isEmpty(), DOSPROBE);
    QVERIFY2(!file(NETPROBE).isEmpty(), NETPROBE);
    m_sdl.set("SDL_VIDEODRIVER", QStringLiteral("dummy"));
    m_sdl.set("SDL_AUDIODRIVER", QStringLiteral("dummy"));
}

void TestWinRealDosBox::aloneOnTheMap_data()
{
    QTest::addColumn<QString>("gameFolder");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QByteArray>("conf"); // the game directory's dosbox.conf, none if empty
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("archive"); // the map lies in this zip of the maps folder
    QTest::newRow("a long game folder with blanks, C: by its short path")
        << "Duke Nukem 3D"
        << "big arena.map" << QByteArray() << QByteArray(" -map D:\\BIGARENA.MAP") << QString();
    QTest::newRow("umlauts in the game folder and the map")
        << QString::fromUtf8("Spiele/Größe Duke") << QString::fromUtf8("Straße.map") << QByteArray()
        << QByteArray(" -map D:\\STRASSE.MAP") << QString();
    // Out of the archive, the map alone goes to D: under its 8.3 name.
    QTest::newRow("a map in a folder of a zip")
        << "DUKE3D"
        << "sewer/Kanal Netz.map" << QByteArray() << QByteArray(" -map D:\\KANALNET.MAP")
        << "sewer pack.zip";
    // DOSBox reads a trusted dosbox.conf of the game directory; its own
    // [autoexec] mounts C: elsewhere, which the start undoes.
    QTest::newRow("no map, the game directory's dosbox.conf")
        << "DUKE3D"
        << "" << QByteArray("[cpu]\r\ncycles=fixed 3000\r\n[autoexec]\r\nmount c C:\\windows\r\n")
        << QByteArray(" -map D:\\") << QString();
}

// What a player sees: the game ran on the map's own bytes, the start folder
// is gone once DOSBox has ended, and neither the game directory nor
// DOSBox's folder holds anything new but what the DOS program itself wrote.
void TestWinRealDosBox::aloneOnTheMap()
{
    QFETCH(QString, gameFolder);
    QFETCH(QString, map);
    QFETCH(QByteArray, conf);
    QFETCH(QByteArray, tail);
    QFETCH(QString, archive);
    TestGame game;
    Environment env;
    dosboxOnPath(env, game);
    if (QTest::currentTestFailed())
        return;
    game.write(gameFolder + "/DUKE3D.EXE", file(DOSPROBE));
    if (!conf.isEmpty())
        game.write(gameFolder + "/dosbox.conf", conf);
    QByteArray bytes;
    for (int i = 0; i < 1500; ++i)
        bytes.append(char(i * 7));
    game.mkdir(gameFolder + "/maps");
    if (!archive.isEmpty()) {
        TestArchive zip;
        zip.add(map.toUtf8(), bytes).add("sewer/README.TXT", "readme");
        QVERIFY(zip.write(game.path(gameFolder + "/maps/" + archive)));
    } else if (!map.isEmpty()) {
        game.write(gameFolder + "/maps/" + map, bytes);
    }
    const QString gameDir = QDir::toNativeSeparators(game.path(gameFolder));
    const QStringList before = entries(gameDir);

    launch::StartRequest request;
    request.dukeVerz = gameDir + "\\";
    request.dirPath = gameDir + "\\maps";
    if (archive.isEmpty())
        request.fileName = map;
    else
        request.archiveMap = maps::ArchiveMap{archive, map, 0};
    QCOMPARE(launch::Startaktion(request), std::nullopt);
    const DosBoxLog log(game.path("local"), 0);
    QVERIFY_DOSBOX(log.waitFor([&] { return allStartsEnded({game.path("local")}); },
                               QStringLiteral("not ended (the DOS program did not exit)"), 60000));

    QCOMPARE(game.read(gameFolder + "/TAIL.TXT"), tail);
    QCOMPARE(game.read(gameFolder + "/GOT.MAP"), map.isEmpty() ? QByteArray() : bytes);
    QStringList after = entries(gameDir);
    for (const char* own : {"TAIL.TXT", "GOT.MAP", "IPX.TXT"})
        QVERIFY2(after.removeAll(QLatin1String(own)) == 1 || qstrcmp(own, "GOT.MAP") == 0, own);
    QCOMPARE(after, before);
    // With -noconsole DOSBox writes stdout.txt and stderr.txt where it runs:
    // in the start folder, which is gone.
    QCOMPARE(entries(game.path("bin")), QStringList{"DOSBox.exe"});
    QCOMPARE(entries(game.path("local/Marvolt")), QStringList());
}

// Two players on this computer, each with a game directory of their own,
// host and join over 127.0.0.1 as the network dialog hands it on. Each game
// directory's dosbox.conf fixes the cycles, so that two DOSBoxes do not each
// take a whole core.
void TestWinRealDosBox::networkGameOfTwo()
{
    TestGame game;
    Environment env;
    dosboxOnPath(env, game);
    if (QTest::currentTestFailed())
        return;
    const QStringList players{QStringLiteral("host"), QStringLiteral("guest")};
    for (const QString& player : players) {
        game.write(player + "/game/COMMIT.EXE", file(NETPROBE));
        game.write(player + "/game/E1L1.MAP", "map");
        game.write(player + "/game/dosbox.conf", "[cpu]\r\ncycles=fixed 3000\r\n");
        game.mkdir(player + "/local");
    }
    const auto start = [&](const QString& player, const launch::NetzEingabe& choice) {
        Environment local;
        local.set("LOCALAPPDATA", game.path(player + "/local"));
        const QString gameDir = game.path(player + "/game");
        launch::StartRequest request{gameDir + u'\\', 1, QStringLiteral("2"), gameDir,
                                     QStringLiteral("E1L1.MAP")};
        request.netzSpiel = choice.spiel;
        return launch::Startaktion(request);
    };
    const auto read = [&](const QString& player, const char* name) {
        return game.read(player + "/game/" + QLatin1String(name));
    };
    const int portNumber = freeUdpPort();
    const QString port = QString::number(portNumber);
    const DosBoxLog hostLog(game.path("host/local"), portNumber);
    const DosBoxLog guestLog(game.path("guest/local"), portNumber);

    QCOMPARE(start("host", launch::pruefeNetzSpiel(true, {}, port)), std::nullopt);
    // The host's launcher runs once its tunnel is up: it has written its node.
    QVERIFY_DOSBOX(hostLog.waitFor([&] { return QFile::exists(game.path("host/game/NODE.TXT")); },
                                   QStringLiteral("no NODE.TXT from the launcher"), DosBoxRun));
    QCOMPARE(start("guest", launch::pruefeNetzSpiel(false, QStringLiteral("127.0.0.1"), port)),
             std::nullopt);
    QVERIFY_DOSBOX(guestLog.waitFor([&] { return QFile::exists(game.path("guest/game/NODE.TXT")); },
                                    QStringLiteral("no NODE.TXT from the launcher"), DosBoxRun));
    QVERIFY_DOSBOX(hostLog.waitFor(
        [&] { return allStartsEnded({game.path("host/local"), game.path("guest/local")}); },
        QStringLiteral("host and guest not ended"), DosBoxRun));

    const QByteArray hostNode = read("host", "NODE.TXT");
    const QByteArray guestNode = read("guest", "NODE.TXT");
    qInfo("host %s received \"%s\"; guest %s received \"%s\"", hostNode.constData(),
          read("host", "RECV.TXT").constData(), guestNode.constData(),
          read("guest", "RECV.TXT").constData());
    // A node is the tunnel's IP address and UDP port: 127.0.0.1, two ports.
    QVERIFY(hostNode.startsWith("7F000001"));
    QVERIFY(guestNode.startsWith("7F000001"));
    QVERIFY(hostNode != guestNode);
    // Each got the other's packet: the node it carried and the sender's node.
    QCOMPARE(read("host", "RECV.TXT"), guestNode + ' ' + guestNode);
    QCOMPARE(read("guest", "RECV.TXT"), hostNode + ' ' + hostNode);
    for (const QString& player : players) {
        QVERIFY(QFile::exists(game.path(player + "/game/DONE.TXT")));
        QVERIFY(read(player, "Commit.dat").contains("COMMTYPE=3"));
    }
}

QTEST_MAIN(TestWinRealDosBox)
#include "tst_winrealdosbox.moc"
