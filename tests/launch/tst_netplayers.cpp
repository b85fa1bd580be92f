// Two players of a network game, each a process of Marvolt's core with a
// home of its own (launch/netplayer.cpp), hosting and joining on 127.0.0.1
// with stand-in ports (launch/portstandin.h) that meet over UDP: the joiner
// that lacks the host's map gets it, and its port reads the host's bytes
// under the host's name for it; the one that has it in its collection
// fetches nothing.
#include "common/testarchive.h"
#include "common/testgame.h"
#include "common/udpport.h"
#include "index/collection.h"
#include "index/indexer.h"
#include "index/mapindex.h"
#include "launch/portstandin.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

const QByteArray Grp("KenSilverman, the game's data");

// A player's process with its own home below the test's root.
class PlayerProcess {
public:
    PlayerProcess(const TestGame& game, const QString& who)
    {
        const QString home = game.path(QStringLiteral("home-") + who);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, sub] : {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "/config"},
                                        std::pair{"XDG_DATA_HOME", "/data"},
                                        std::pair{"XDG_CACHE_HOME", "/cache"},
                                        std::pair{"XDG_RUNTIME_DIR", "/runtime"}}) {
            QDir().mkpath(home + QLatin1String(sub));
            QFile::setPermissions(home + QLatin1String(sub),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QLatin1String(name), home + QLatin1String(sub));
        }
        env.insert(QStringLiteral("PATH"), game.path(QStringLiteral("nothing")));
        QDir().mkpath(game.path(QStringLiteral("nothing")));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        dataFolder = home + QStringLiteral("/data/marvolt");
    }
    void start(const QStringList& args) { process.start(QStringLiteral(MARVOLT_NETPLAYER), args); }
    QProcess process;
    QString dataFolder;
};

} // namespace

class TestNetPlayers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoProcesses_data();
    void twoProcesses();
};

void TestNetPlayers::twoProcesses_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("inZip");
    QTest::addColumn<bool>("joinerHasIt"); // in its collection, under another name
    QTest::newRow("loose map, fetched") << "netduke32" << false << false;
    QTest::newRow("map in a zip with a CON, fetched") << "netduke32" << true << false;
    QTest::newRow("the joiner has it in its collection") << "jfduke3d" << false << true;
}

void TestNetPlayers::twoProcesses()
{
#ifdef _WIN32
    QSKIP("the Windows stand-in plays no network game");
#else
    QFETCH(QString, port);
    QFETCH(bool, inZip);
    QFETCH(bool, joinerHasIt);
    TestGame game;
    const QByteArray map = collectiontest::map(7, 2, 0, 4);
    const QString udp = QString::number(freeUdpPort());
    const fake::PortFlavour flavour =
        port == u"netduke32" ? fake::PortFlavour::NetDuke32 : fake::PortFlavour::JFDuke3D;
    for (const QString& who : {QStringLiteral("host"), QStringLiteral("join")}) {
        const QString dir = QStringLiteral("game-") + who;
        game.write(dir + QStringLiteral("/DUKE3D.GRP"), Grp);
        fake::writePort(game.path(dir + u'/' + port), game.path(QStringLiteral("rec-") + who),
                        flavour);
        game.write(QStringLiteral("rec-") + who + QStringLiteral(".net"), {});
    }
    PlayerProcess host(game, QStringLiteral("host")), join(game, QStringLiteral("join"));
    QStringList hostArgs{QStringLiteral("host"), game.path(QStringLiteral("game-host"))};
    if (inZip) {
        TestArchive zip;
        zip.add("maps/ARENA.MAP", map).add("GAME.CON", "define x 1");
        game.write(QStringLiteral("game-host/pack.zip"), zip.bytes());
        hostArgs << game.path(QStringLiteral("game-host")) << QStringLiteral("pack.zip")
                 << QStringLiteral("pack.zip") << QStringLiteral("maps/ARENA.MAP");
    } else {
        game.write(QStringLiteral("game-host/ARENA.MAP"), map);
        hostArgs << game.path(QStringLiteral("game-host")) << QStringLiteral("ARENA.MAP");
    }
    hostArgs << udp;
    if (joinerHasIt) {
        game.write(QStringLiteral("collection/KOPIE.MAP"), map);
        QDir().mkpath(join.dataFolder);
        collection::MapIndex::Opened opened = collection::MapIndex::open(join.dataFolder);
        QVERIFY(opened.index);
        (void)collection::updateIndex(*opened.index, {game.path(QStringLiteral("collection"))}, {});
    }

    host.start(hostArgs);
    // The word may come in pieces: wait for its whole line.
    QTRY_VERIFY_WITH_TIMEOUT(host.process.canReadLine() ||
                                 host.process.state() == QProcess::NotRunning,
                             20000);
    QCOMPARE(host.process.readLine(), QByteArray("hosting\n"));
    join.start({QStringLiteral("join"), game.path(QStringLiteral("game-join")), udp});
    QVERIFY(join.process.waitForFinished(30000));
    const QByteArray said = join.process.readAll();
    QCOMPARE(join.process.exitCode(), 0);
    QVERIFY2(joinerHasIt ? said == "fetched 0\n" : said.startsWith("fetched ") && said != "fetched 0\n",
             said.constData());
    // The host's process ends once its game has ended and its offer with it.
    QVERIFY(host.process.waitForFinished(30000));
    QCOMPARE(host.process.exitCode(), 0);

    for (const QString& who : {QStringLiteral("host"), QStringLiteral("join")}) {
        const QString record = game.path(QStringLiteral("rec-") + who);
        QTRY_VERIFY_WITH_TIMEOUT(fake::hasRecord(record), 20000);
        const fake::PortFindings found = fake::readFindings(record);
        QCOMPARE(found.mapBytes, map);
        if (inZip)
            QCOMPARE(found.mapEntry, QByteArray("maps/ARENA.MAP"));
        else
            QCOMPARE(QFileInfo(platform::decodeName(found.map)).fileName(),
                     QStringLiteral("ARENA.MAP"));
        const QByteArray net = game.read(QStringLiteral("rec-") + who + QStringLiteral("/net"));
        QVERIFY2(net.contains(who == u"host" ? "exchange=received" : "exchange=answered"),
                 net.constData());
    }
    // Nothing of the host's went into the joiner's game directory (only the
    // network launcher's Commit.dat, written at every network start).
    QDir joinerGame(game.path(QStringLiteral("game-join")));
    joinerGame.setSorting(QDir::Name | QDir::IgnoreCase);
    QCOMPARE(joinerGame.entryList(QDir::Files), (QStringList{"Commit.dat", "DUKE3D.GRP", port}));
#endif
}

QTEST_MAIN(TestNetPlayers)
#include "tst_netplayers.moc"
