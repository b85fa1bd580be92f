// Source ports on PATH: which program a start runs, and that each port,
// started as Marvolt starts it, finds the game data and the chosen map the
// way the real port looks for them (a map from an archive: tst_portarchive).
#include "common/testgame.h"
#include "common/udpport.h"
#include "common/wineskips.h"
#include "launch/dosboxstart.h"
#include "launch/portstandin.h"
#include "launch/startaktion.h"
#include "platform/paths.h"
#include "platform/runtimeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <array>

using launch::StartRequest;

namespace {

const QString NoMessage = QStringLiteral("(no message)");
const QByteArray DosProgram("MZP\x00\x02\x00", 6);

QString runStart(const StartRequest& request)
{
    return launch::Startaktion(request).value_or(NoMessage);
}

fake::PortFlavour flavourOf(const QString& port)
{
    if (port == u"netduke32")
        return fake::PortFlavour::NetDuke32;
    if (port == u"raze")
        return fake::PortFlavour::Raze;
    if (port == u"jfduke3d" || port == u"duke3d")
        return fake::PortFlavour::JFDuke3D;
    return fake::PortFlavour::EDuke32;
}

// Every program a row may start, each recording into <root>/rec-<name>. On
// Windows "duke3d.exe" on PATH is the game's own program, started as such:
// no port goes by that name there.
#ifdef _WIN32
const QStringList Ports = {"eduke32", "netduke32", "raze", "jfduke3d"};
#else
const QStringList Ports = {"eduke32", "netduke32", "raze", "jfduke3d", "duke3d"};
#endif

// The game directory as a message names it.
QString shownGameDir(const TestGame& game)
{
    return QDir::toNativeSeparators(QDir(game.gameDir()).canonicalPath());
}

QString recordOf(const TestGame& game, const QString& name)
{
    return game.path(QStringLiteral("rec-") + name);
}

void installPorts(const TestGame& game, const QStringList& ports)
{
    game.mkdir(QStringLiteral("bin"));
    for (const QString& port : ports)
        fake::writePort(game.path(QStringLiteral("bin/") + port), recordOf(game, port),
                        flavourOf(port));
}

QString canonicalFile(const QByteArray& path)
{
    return QFileInfo(platform::decodeName(path)).canonicalFilePath();
}

} // namespace

class TestPortStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whichProgramStarts_data();
    void whichProgramStarts();
    void portFindsDataAndMap_data();
    void portFindsDataAndMap();
    void networkGameThroughPorts_data();
    void networkGameThroughPorts();
};

void TestPortStart::whichProgramStarts_data()
{
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<QStringList>("ports"); // on PATH
    QTest::addColumn<QByteArray>("pin");    // Spielprogramm; empty: no such key
    QTest::addColumn<bool>("ownProgram");   // game/duke3d.exe and game/commit.exe scripts
    QTest::addColumn<bool>("dosGame");      // DUKE3D.EXE and COMMIT.EXE for DOS, and dosbox
    QTest::addColumn<QString>("started");   // whose record appears; empty: none
    QTest::addColumn<QString>("message");

    const QStringList all = Ports;
    QTest::newRow("first in order")
        << 0 << all << QByteArray() << false << false << "eduke32" << NoMessage;
    QTest::newRow("network fork next") << 0 << QStringList{"raze", "netduke32"} << QByteArray()
                                       << false << false << "netduke32" << NoMessage;
#ifdef _WIN32
    QTest::newRow("raze before jfduke3d") << 0 << QStringList{"jfduke3d", "raze"} << QByteArray()
                                          << false << false << "raze" << NoMessage;
#else
    QTest::newRow("raze before jfduke3d") << 0 << QStringList{"duke3d", "jfduke3d", "raze"}
                                          << QByteArray() << false << false << "raze" << NoMessage;
    QTest::newRow("jfduke3d as duke3d")
        << 0 << QStringList{"duke3d"} << QByteArray() << false << false << "duke3d" << NoMessage;
#endif
    QTest::newRow("pinned") << 0 << all << QByteArray("Spielprogramm= Raze ") << false << false
                            << "raze" << NoMessage;
    QTest::newRow("unknown pin: the order")
        << 0 << QStringList{"raze", "jfduke3d"} << QByteArray("Spielprogramm=doom") << false
        << false << "raze" << NoMessage;
    QTest::newRow("pinned, not installed")
        << 0 << QStringList{"eduke32"} << QByteArray("Spielprogramm=jfduke3d") << false << false
        << QString() << "<game>->" + platform::makeError(platform::err::ProgramNotFound).message;
#ifdef _WIN32 // where DUKE3D.EXE for DOS would be the same file
    QTest::newRow("own program wins") << 0 << all << QByteArray("Spielprogramm=raze") << true
                                      << false << "duke3d.exe" << NoMessage;
#else
    QTest::newRow("own script wins") << 0 << all << QByteArray("Spielprogramm=raze") << true << true
                                     << "duke3d.exe" << NoMessage;
#endif
    QTest::newRow("ports before DOSBox")
        << 0 << QStringList{"jfduke3d"} << QByteArray() << false << true << "jfduke3d" << NoMessage;
    QTest::newRow("DOSBox pinned")
        << 0 << all << QByteArray("Spielprogramm=dosbox") << false << true << "dosbox" << NoMessage;

    // Network games: the ports that play one (netduke32, then jfduke3d, then
    // eduke32) come before the DOS game as alone; raze plays none.
    const QString refused = QStringLiteral(
        "<game>->raze spielt Duke Nukem 3D nicht im Netzwerk (seine Entwickler: „For now there "
        "is no netgame support.“); Marvolt startet raze nur für ein Spiel allein. Für ein "
        "Netzwerkspiel NetDuke32, JFDuke3D oder EDuke32 installieren.");
    QTest::newRow("network, netduke32 first")
        << 1 << all << QByteArray() << false << false << "netduke32" << NoMessage;
    QTest::newRow("network, jfduke3d before eduke32")
        << 1 << QStringList{"raze", "eduke32", "jfduke3d"} << QByteArray() << false << false
        << "jfduke3d" << NoMessage;
    QTest::newRow("network, a port before DOSBox")
        << 1 << QStringList{"eduke32"} << QByteArray() << false << true << "eduke32" << NoMessage;
    QTest::newRow("network, only raze")
        << 1 << QStringList{"raze"} << QByteArray() << false << false << QString() << refused;
    QTest::newRow("network, own launcher")
        << 1 << all << QByteArray() << true << false << "commit.exe" << NoMessage;
    QTest::newRow("network, raze and the DOS launcher through DOSBox")
        << 1 << QStringList{"raze"} << QByteArray() << false << true << "dosbox" << NoMessage;
    QTest::newRow("network, port pinned")
        << 1 << all << QByteArray("Spielprogramm=eduke32") << false << true << "eduke32"
        << NoMessage;
    QTest::newRow("network, raze pinned")
        << 1 << all << QByteArray("Spielprogramm=raze") << false << true << QString() << refused;
}

void TestPortStart::whichProgramStarts()
{
    QFETCH(int, netzwerk);
    QFETCH(QStringList, ports);
    QFETCH(QByteArray, pin);
    QFETCH(bool, ownProgram);
    QFETCH(bool, dosGame);
    QFETCH(QString, started);
    QFETCH(QString, message);
    if (started == u"dosbox")
        SKIP_DOSBOX_START_UNDER_WINE();

    TestGame game;
    installPorts(game, ports);
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    if (!pin.isEmpty())
        game.setProfile("[Marvolt]\n" + pin + "\n");
    if (ownProgram) {
        for (const QString& own : {QStringLiteral("duke3d.exe"), QStringLiteral("commit.exe")})
            fake::writeProgram(game.path(QStringLiteral("game/") + own), recordOf(game, own));
    }
    if (dosGame) {
        game.write(QStringLiteral("game/DUKE3D.EXE"), DosProgram);
        game.write(QStringLiteral("game/COMMIT.EXE"), DosProgram);
        fake::writeProgram(game.path(QStringLiteral("bin/dosbox")), recordOf(game, "dosbox"));
    }
    game.write(QStringLiteral("game/ARENA.MAP"), "map");

    const StartRequest request{game.dukeVerz(), netzwerk, QStringLiteral("4"), game.gameDir(),
                               QStringLiteral("ARENA.MAP")};
    message.replace(QStringLiteral("<game>"), shownGameDir(game));
    QCOMPARE(runStart(request), message);

    const QStringList everyone = Ports + QStringList{"duke3d.exe", "commit.exe", "dosbox"};
    if (!started.isEmpty())
        QTRY_VERIFY(fake::hasRecord(recordOf(game, started)));
    // A start is made (exec has happened) before Startaktion returns, so
    // nothing else can still come.
    for (const QString& other : everyone) {
        if (other != started)
            QVERIFY2(fake::starts(recordOf(game, other)) == 0, qPrintable(other));
    }
}

void TestPortStart::portFindsDataAndMap_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("mapDir"); // below the test root
    QTest::addColumn<QString>("mapName");
    QTest::addColumn<QByteArrayList>("args"); // <map dir> and <map> stand for the map's
    QTest::addColumn<bool>("reached");

#ifdef _WIN32 // where no name holds '"'
    const QString outside = QStringLiteral("Karten & 'Co'/für 'dich'");
#else
    const QString outside = QStringLiteral("Karten & \"Co\"/für 'dich'");
#endif
    const QString oddName = QStringLiteral("Mein Level Ä $(x).MAP");
    QTest::newRow("eduke32, below the game directory")
        << "eduke32"
        << "game/MAPS"
        << "ARENA.MAP" << QByteArrayList{"-j<map dir>", "-map", "ARENA.MAP"} << true;
    QTest::newRow("eduke32, outside, odd names")
        << "eduke32" << outside << oddName
        << QByteArrayList{"-j<map dir>", "-map", oddName.toUtf8()} << true;
    QTest::newRow("netduke32, outside")
        << "netduke32" << outside << oddName
        << QByteArrayList{"-j<map dir>", "-map", oddName.toUtf8()} << true;
    QTest::newRow("raze, outside, odd names")
        << "raze" << outside << oddName
        << QByteArrayList{"-gamegrp", "duke3d.grp", "-file", "<map>", "-map", oddName.toUtf8()}
        << true;
    QTest::newRow("raze, in the game directory")
        << "raze"
        << "game"
        << "ARENA.MAP"
        << QByteArrayList{"-gamegrp", "duke3d.grp", "-file", "<map>", "-map", "ARENA.MAP"} << true;
    QTest::newRow("jfduke3d, below the game directory")
        << "jfduke3d"
        << "game/MAPS/Neu" << oddName << QByteArrayList{"-j<map dir>", "-map", oddName.toUtf8()}
        << true;
#ifndef _WIN32
    QTest::newRow("duke3d, in the game directory")
        << "duke3d"
        << "game"
        << "ARENA.MAP" << QByteArrayList{"-j<map dir>", "-map", "ARENA.MAP"} << true;
#endif
    QTest::newRow("jfduke3d, outside")
        << "jfduke3d" << outside << oddName
        << QByteArrayList{"-j<map dir>", "-map", oddName.toUtf8()} << true;
    // Names a port would read as a command or an option never reach it.
    QTest::newRow("raze, a map named as a command")
        << "raze"
        << "game"
        << "+exec evil.map" << QByteArrayList{} << false;
    QTest::newRow("eduke32, a map named as an option")
        << "eduke32"
        << "game/MAPS"
        << "-game_dir x.map" << QByteArrayList{} << false;
}

void TestPortStart::portFindsDataAndMap()
{
    QFETCH(QString, port);
    QFETCH(QString, mapDir);
    QFETCH(QString, mapName);
    QFETCH(QByteArrayList, args);
    QFETCH(bool, reached);

    TestGame game;
    installPorts(game, {port});
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/duke3d.grp"), "KenSilverman");
    const QString map = game.path(mapDir + QLatin1Char('/') + mapName);
    game.write(mapDir + QLatin1Char('/') + mapName, "map");

    const StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.path(mapDir), mapName};
    const QString message = runStart(request);
    const QString record = recordOf(game, port);
    if (!reached) {
        QCOMPARE(message, shownGameDir(game) + QStringLiteral("->") + port +
                              QStringLiteral(" würde den Namen der Karte \"") + mapName +
                              QStringLiteral("\" als Option oder Befehl lesen, weil er mit "
                                             "\"+\" oder \"-\" beginnt. Bitte die Karte "
                                             "umbenennen."));
        QCOMPARE(fake::starts(record), 0);
        return;
    }
    QCOMPARE(message, NoMessage);
    QTRY_VERIFY(fake::hasRecord(record));
    const fake::Record got = fake::readRecord(record);
    for (QByteArray& arg : args) {
        arg.replace("<map dir>", platform::encodeName(game.path(mapDir)));
        arg.replace("<map>", platform::encodeName(map));
    }
    QCOMPARE(got.args, args);
    QCOMPARE(got.cwd, platform::encodeName(shownGameDir(game)));
    const fake::PortFindings found = fake::readFindings(record);
    QCOMPARE(canonicalFile(found.grp), QFileInfo(game.path("game/duke3d.grp")).canonicalFilePath());
    QCOMPARE(canonicalFile(found.map), QFileInfo(map).canonicalFilePath());
    QCOMPARE(found.mapBytes, QByteArray("map"));
}

void TestPortStart::networkGameThroughPorts_data()
{
    QTest::addColumn<QString>("port");
    // Each port's line by its own rules (portrules.h); <dir> the game
    // directory of that player, <port> the UDP port chosen.
    QTest::addColumn<QStringList>("hostArgs");
    QTest::addColumn<QStringList>("joinArgs");
    const QStringList name{"-name", "Duke Spieler"};
    const QStringList map{"-j<dir>", "-map", "ARENA.MAP"};
    QTest::newRow("netduke32: -net and its words last, /n0:N, /pPORT")
        << "netduke32" << name + map + QStringList{"-net", "/n0:4", "/p<port>"}
        << name + map + QStringList{"-net", "/n0", "127.0.0.1:<port>"};
    QTest::newRow("jfduke3d: -net -nm:N, -pPORT")
        << "jfduke3d" << name + map + QStringList{"-net", "-nm:4", "-p<port>"}
        << name + map + QStringList{"-net", "-nm", "127.0.0.1:<port>"};
    QTest::newRow("eduke32: -server -port P, -connect HOST:PORT")
        << "eduke32" << name + QStringList{"-server", "-port", "<port>"} + map
        << name + QStringList{"-connect", "127.0.0.1:<port>"} + map;
}

// Two starts, one hosting and one joining from a game directory of its own,
// each with the port found there: each port gets its network words as its
// rules want them, and the two stand-ins, reading those words as the real
// port does, meet over UDP on 127.0.0.1 on the port chosen.
void TestPortStart::networkGameThroughPorts()
{
#ifdef _WIN32
    QSKIP("the Windows stand-in plays no network game");
#else
    QFETCH(QString, port);
    QFETCH(QStringList, hostArgs);
    QFETCH(QStringList, joinArgs);

    TestGame game;
    const int udp = freeUdpPort();
    const QString portText = QString::number(udp);
    struct Player {
        QString dir, record;
        bool hosting;
        QStringList expected;
    };
    const std::array<Player, 2> players{
        Player{QStringLiteral("game"), recordOf(game, "host"), true, hostArgs},
        Player{QStringLiteral("game2"), recordOf(game, "join"), false, joinArgs}};
    for (const Player& player : players) {
        game.write(player.dir + QStringLiteral("/ARENA.MAP"), "map");
        fake::writePort(game.path(player.dir + u'/' + port), player.record, flavourOf(port));
        game.write(QFileInfo(player.record).fileName() + QStringLiteral(".net"), {});
        StartRequest request{game.path(player.dir) + u'/', 1, QStringLiteral("4"),
                             game.path(player.dir), QStringLiteral("ARENA.MAP")};
        request.playerName = QStringLiteral("Duke Spieler");
        request.netzSpiel =
            launch::pruefeNetzSpiel(player.hosting, QStringLiteral("127.0.0.1"), portText).spiel;
        QVERIFY(request.netzSpiel);
        QCOMPARE(runStart(request), NoMessage);
    }
    for (const Player& player : players) {
        QTRY_VERIFY_WITH_TIMEOUT(fake::hasRecord(player.record), 20000);
        QByteArrayList expected;
        for (QString arg : player.expected)
            expected << platform::encodeName(arg.replace(QStringLiteral("<dir>"), game.path(player.dir))
                                                 .replace(QStringLiteral("<port>"), portText));
        QCOMPARE(fake::readRecord(player.record).args, expected);
        const QByteArray net = game.read(QFileInfo(player.record).fileName() + "/net");
        const QByteArray words =
            // EDuke32's server takes whoever comes: its line has no count.
            player.hosting ? "role=host players=" + QByteArray(port == u"eduke32" ? "0" : "4") +
                                 " port=" + portText.toLatin1() + " address= "
                           : "role=join players=0 port=23513 address=127.0.0.1:" +
                                 portText.toLatin1() + " ";
        QVERIFY2(net.startsWith(words + "name=Duke Spieler\n"), net.constData());
        QVERIFY2(net.endsWith(player.hosting ? "exchange=received\n" : "exchange=answered\n"),
                 net.constData());
    }
#endif
}

QTEST_MAIN(TestPortStart)
#include "tst_portstart.moc"
