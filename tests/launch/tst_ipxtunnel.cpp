// Network games through two real DOSBoxes on this computer, over 127.0.0.1:
// each player's own game directory and home, each started through the start
// action with the network game's choice as the dialog hands it on. The DOS
// program in each (netprobe.asm) broadcasts its IPX node and writes what it
// received.
#include "common/dosboxlog.h"
#include "common/testgame.h"
#include "common/udpport.h"
#include "launch/fakeprogram.h"
#include "index/indexedmaps.h"
#include "launch/dosboxstart.h"
#include "launch/mapshare.h"
#include "launch/startaktion.h"
#include "platform/startfolder.h"
#include "transfer/protocol.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int DosBoxRun = 120000; // ms: an exchange takes about ten seconds
// What DOSBox writes once its tunnel is up: a host joins its own server too.
const QByteArray Connected = QByteArrayLiteral("IPX: Connected to server");

QByteArray readProgram(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no DOS test program at %s", path);
    return file.readAll();
}

QByteArray netprobe()
{
    return readProgram(NETPROBE);
}

// One player: a game directory with the DOS program as its launcher, and a
// home whose DOSBox configuration fixes the cycles, so that two DOSBoxes do
// not each take a whole core.
struct Player {
    Player(const TestGame& game, const QString& name, int port)
        : game(game), name(name), log(game.path(name + QStringLiteral(".log")), port)
    {
        game.write(name + QStringLiteral("/game/COMMIT.EXE"), netprobe());
        game.write(name + QStringLiteral("/game/E1L1.MAP"), "map");
        game.write(name + QStringLiteral("/home/.dosbox/dosbox-0.74-3.conf"),
                   "[cpu]\ncycles=3000\n");
    }

    // Starts as Marvolt does with `choice`; the message, if any. `joined`:
    // the host's map as the join found or fetched it.
    std::optional<QString> start(const launch::NetzEingabe& choice,
                                 std::shared_ptr<launch::FetchedMap> joined = nullptr) const
    {
        if (!choice.spiel)
            qFatal("choice refused: %s", qPrintable(choice.fehler));
        qputenv("HOME", QFile::encodeName(game.path(name + QStringLiteral("/home"))));
        launch::StartRequest request{gameDir() + u'/', 1, QStringLiteral("2"), gameDir(),
                                     QStringLiteral("E1L1.MAP")};
        request.netzSpiel = choice.spiel;
        request.joinedMap = std::move(joined);
        return log.start([&request] { return launch::Startaktion(request); });
    }
    QString gameDir() const { return game.path(name + QStringLiteral("/game")); }

    QByteArray file(const char* name) const
    {
        return game.read(this->name + QStringLiteral("/game/") + QLatin1String(name));
    }
    bool has(const char* name) const
    {
        return QFile::exists(
            game.path(this->name + QStringLiteral("/game/") + QLatin1String(name)));
    }

    const TestGame& game;
    QString name;
    DosBoxLog log;
};

// Removes ended starts' folders, as a later start does; true when no DOSBox runs.
bool allStartsEnded(const TestGame& game)
{
    platform::removeEndedStartFolders();
    return QDir(game.path(QStringLiteral("runtime/marvolt")))
        .entryList({QStringLiteral("start-*")}, QDir::Dirs | QDir::Hidden)
        .isEmpty();
}

} // namespace

class TestIpxTunnel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hostAndJoin();
    void joinWhereNobodyListens();
    void joinerGetsTheHostsMapOnD();
    void everyoneJoinsAServer();

private:
    QString m_dosbox;
};

void TestIpxTunnel::initTestCase()
{
    m_dosbox = QStandardPaths::findExecutable(QStringLiteral("dosbox"));
    QVERIFY2(!m_dosbox.isEmpty(), "dosbox is not installed");
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
}

void TestIpxTunnel::hostAndJoin()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    QVERIFY(QFile::link(m_dosbox, game.path(QStringLiteral("bin/dosbox"))));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const int portNumber = freeUdpPort();
    const QString port = QString::number(portNumber);
    const Player host(game, QStringLiteral("host"), portNumber);
    const Player guest(game, QStringLiteral("guest"), portNumber);

    QCOMPARE(host.start(launch::pruefeNetzSpiel(true, {}, port)), std::nullopt);
    QVERIFY_DOSBOX(host.log.waitForLine(Connected, DosBoxRun));
    // The host's program runs once its tunnel is up: it has written its node.
    QVERIFY_DOSBOX(host.log.waitFor([&host] { return host.has("NODE.TXT"); },
                                    QStringLiteral("no NODE.TXT from the launcher"), DosBoxRun));
    QCOMPARE(guest.start(launch::pruefeNetzSpiel(false, QStringLiteral("127.0.0.1"), port)),
             std::nullopt);
    QVERIFY_DOSBOX(guest.log.waitForLine(Connected, DosBoxRun));

    QVERIFY_DOSBOX(host.log.waitFor([&game] { return allStartsEnded(game); },
                                    QStringLiteral("host and guest not ended"), DosBoxRun));
    const QByteArray hostNode = host.file("NODE.TXT");
    const QByteArray guestNode = guest.file("NODE.TXT");
    qInfo("host %s received \"%s\"; guest %s received \"%s\"", hostNode.constData(),
          host.file("RECV.TXT").constData(), guestNode.constData(),
          guest.file("RECV.TXT").constData());
    // A node is the tunnel's IP address and UDP port: 127.0.0.1, two ports.
    QVERIFY(hostNode.startsWith("7F000001"));
    QVERIFY(guestNode.startsWith("7F000001"));
    QVERIFY(hostNode != guestNode);
    // Each got the other's packet: the node it carried and the sender's node.
    QCOMPARE(host.file("RECV.TXT"), guestNode + ' ' + guestNode);
    QCOMPARE(guest.file("RECV.TXT"), hostNode + ' ' + hostNode);
    QVERIFY(host.has("DONE.TXT") && guest.has("DONE.TXT"));
    for (const Player* player : {&host, &guest})
        QVERIFY(player->file("Commit.dat").contains("COMMTYPE=3"));
}

// DOSBox gives up on a server that does not answer and goes on: the start
// succeeded, the launcher runs with the network driver, and nothing arrives.
void TestIpxTunnel::joinWhereNobodyListens()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    QVERIFY(QFile::link(m_dosbox, game.path(QStringLiteral("bin/dosbox"))));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const int port = freeUdpPort();
    const Player guest(game, QStringLiteral("guest"), port);
    game.write(QStringLiteral("guest/game/SECS"), "5");

    QCOMPARE(guest.start(launch::pruefeNetzSpiel(false, QStringLiteral("127.0.0.1"),
                                                 QString::number(port))),
             std::nullopt);
    QVERIFY_DOSBOX(guest.log.waitFor([&game] { return allStartsEnded(game); },
                                     QStringLiteral("not ended after giving up on the server"),
                                     DosBoxRun));
    QVERIFY(!guest.log.wrote(Connected));
    QVERIFY(guest.has("DONE.TXT"));
    QCOMPARE(guest.file("NODE.TXT"), QByteArray("000000000000")); // not connected
    QVERIFY(!guest.has("RECV.TXT"));
}

// The host's DOSBox offers its map while it runs; the joiner, who lacks it,
// fetches it before its own DOSBox starts, which gets it on D: under the
// host's name for it, where its launcher (dosprobe.asm) reads it.
void TestIpxTunnel::joinerGetsTheHostsMapOnD()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    QVERIFY(QFile::link(m_dosbox, game.path(QStringLiteral("bin/dosbox"))));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const int portNumber = freeUdpPort();
    const QString port = QString::number(portNumber);
    const Player host(game, QStringLiteral("host"), portNumber);
    const Player guest(game, QStringLiteral("guest"), portNumber);
    const QByteArray map = "the host's own map: " + QByteArray(3000, 'h');
    for (const Player* player : {&host, &guest}) {
        game.write(player->name + QStringLiteral("/game/COMMIT.EXE"), readProgram(DOSPROBE));
        game.write(player->name + QStringLiteral("/game/DUKE3D.GRP"), "KenSilverman");
    }
    game.write(QStringLiteral("host/game/E1L1.MAP"), map);
    game.write(QStringLiteral("host/game/WAIT"), "1"); // runs until GATE
    // The guest's own selection (E1L1.MAP, which it lacks) plays no part.
    QFile::remove(game.path(QStringLiteral("guest/game/E1L1.MAP")));

    QCOMPARE(host.start(launch::pruefeNetzSpiel(true, {}, port)), std::nullopt);
    QVERIFY_DOSBOX(host.log.waitForLine(Connected, DosBoxRun));

    transfer::FetchRequest asked{QStringLiteral("127.0.0.1"),
                                 transfer::manifestPortFor(portNumber), QStringLiteral("dos"),
                                 launch::gameEdition(guest.gameDir()).value_or(0),
                                 &launch::isPlainHostPath};
    collection::IndexedMaps local({}, guest.gameDir());
    transfer::MapFetch fetch(asked, local);
    QSignalSpy done(&fetch, &transfer::MapFetch::finished);
    fetch.start();
    QVERIFY(done.wait(30000));
    QCOMPARE(fetch.message(), QString());
    QCOMPARE(fetch.bytesToFetch(), qint64(map.size()));
    std::optional<launch::FetchedMap> fetched = launch::fetchedMap(fetch);
    QVERIFY(fetched);
    QCOMPARE(guest.start(launch::pruefeNetzSpiel(false, QStringLiteral("127.0.0.1"), port),
                         std::make_shared<launch::FetchedMap>(std::move(*fetched))),
             std::nullopt);
    QVERIFY_DOSBOX(guest.log.waitForLine(Connected, DosBoxRun));
    QVERIFY_DOSBOX(guest.log.waitFor([&guest] { return guest.has("GOT.MAP"); },
                                     QStringLiteral("no GOT.MAP from the joiner's launcher"),
                                     DosBoxRun));
    game.write(QStringLiteral("host/game/GATE"), "1");
    QVERIFY_DOSBOX(host.log.waitFor([&game] { return allStartsEnded(game); },
                                    QStringLiteral("host and guest not ended"), DosBoxRun));
    QCOMPARE(guest.file("GOT.MAP"), map);
    QVERIFY2(guest.file("TAIL.TXT").contains("-map D:\\E1L1.MAP"), guest.file("TAIL.TXT").constData());
    QCOMPARE(guest.file("IPX.TXT"), QByteArray("1"));
}

// "Über einen Server": a third DOSBox runs the tunnel's server, as the
// README says to run one; both players join it, the host too, and their
// launchers exchange packets through it.
void TestIpxTunnel::everyoneJoinsAServer()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    QVERIFY(QFile::link(m_dosbox, game.path(QStringLiteral("bin/dosbox"))));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const int portNumber = freeUdpPort();
    const QString port = QString::number(portNumber);
    game.write(QStringLiteral("server/server.conf"),
               "[ipx]\nipx=true\n[autoexec]\nipxnet startserver " + port.toLatin1() + "\n");
    QProcess server;
    server.setWorkingDirectory(game.path(QStringLiteral("server")));
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(m_dosbox, {QStringLiteral("-conf"), game.path(QStringLiteral("server/server.conf")),
                            QStringLiteral("-noconsole")});
    QVERIFY(server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        [portNumber] {
            // The server holds its port once it is up.
            QUdpSocket probe;
            return !probe.bind(QHostAddress::AnyIPv4, quint16(portNumber));
        }(),
        30000);

    const Player one(game, QStringLiteral("one"), portNumber);
    const Player two(game, QStringLiteral("two"), portNumber);
    for (const Player* player : {&one, &two}) {
        QCOMPARE(player->start(launch::pruefeServerSpiel(QStringLiteral("127.0.0.1"), port)),
                 std::nullopt);
        QVERIFY_DOSBOX(player->log.waitForLine(Connected, DosBoxRun));
    }
    QVERIFY_DOSBOX(one.log.waitFor([&game] { return allStartsEnded(game); },
                                   QStringLiteral("the players not ended"), DosBoxRun));
    server.kill();
    server.waitForFinished();
    QVERIFY(one.file("NODE.TXT").startsWith("7F000001"));
    QCOMPARE(one.file("RECV.TXT"), two.file("NODE.TXT") + ' ' + two.file("NODE.TXT"));
    QCOMPARE(two.file("RECV.TXT"), one.file("NODE.TXT") + ' ' + one.file("NODE.TXT"));
}

QTEST_MAIN(TestIpxTunnel)
#include "tst_ipxtunnel.moc"
