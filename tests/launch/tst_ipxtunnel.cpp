// Network games through two real DOSBoxes on this computer, over 127.0.0.1:
// each player's own game directory and home, each started through the start
// action with the network game's choice as the dialog hands it on. The DOS
// program in each (netprobe.asm) broadcasts its IPX node and writes what it
// received.
#include "common/dosboxlog.h"
#include "common/testgame.h"
#include "common/udpport.h"
#include "launch/fakeprogram.h"
#include "launch/startaktion.h"
#include "platform/startfolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int DosBoxRun = 120000; // ms: an exchange takes about ten seconds
// What DOSBox writes once its tunnel is up: a host joins its own server too.
const QByteArray Connected = QByteArrayLiteral("IPX: Connected to server");

QByteArray netprobe()
{
    QFile file(QStringLiteral(NETPROBE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no DOS test program at %s", NETPROBE);
    return file.readAll();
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

    // Starts as Marvolt does with `choice`; the message, if any.
    std::optional<QString> start(const launch::NetzEingabe& choice) const
    {
        if (!choice.spiel)
            qFatal("choice refused: %s", qPrintable(choice.fehler));
        qputenv("HOME", QFile::encodeName(game.path(name + QStringLiteral("/home"))));
        const QString gameDir = game.path(name + QStringLiteral("/game"));
        launch::StartRequest request{gameDir + u'/', 1, QStringLiteral("2"), gameDir,
                                     QStringLiteral("E1L1.MAP")};
        request.netzSpiel = choice.spiel;
        return log.start([&request] { return launch::Startaktion(request); });
    }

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

QTEST_MAIN(TestIpxTunnel)
#include "tst_ipxtunnel.moc"
