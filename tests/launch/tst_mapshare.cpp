// A network game's map for every player, through the source ports: the
// host's start offers the map it plays while its game runs, a joiner's
// fetch finds it among the player's own or fetches it, and the joiner's
// port gets it under the host's name. Two players, each with a game
// directory of its own, on 127.0.0.1; the ports are the stand-ins, which
// meet over UDP as the real ones would (netport.cpp).
#include "common/testarchive.h"
#include "index/collection.h"
#include "index/indexer.h"
#include "index/mapindex.h"
#include "common/testgame.h"
#include "common/udpport.h"
#include "index/indexedmaps.h"
#include "launch/dosboxstart.h"
#include "launch/fakeprogram.h"
#include "launch/mapshare.h"
#include "launch/portstandin.h"
#include "launch/startaktion.h"
#include "launch/startplan.h"
#include "platform/paths.h"
#include "transfer/mapfetch.h"
#include "transfer/protocol.h"
#include "transfer/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using launch::StartRequest;

namespace {

const QByteArray Grp("KenSilverman, the game's data");
// A real map, so that the collection's index takes it as one.
const QByteArray MapBytes = collectiontest::map(7, 2, 0, 3);

struct Player {
    QString dir;    // below the test's root
    QString record; // the port's
};

class TwoPlayers {
public:
    explicit TwoPlayers(const QString& port) : m_port(port)
    {
        for (const Player* p : {&host, &join}) {
            game.write(p->dir + QStringLiteral("/DUKE3D.GRP"), Grp);
            fake::writePort(game.path(p->dir + u'/' + port), game.path(p->record), flavour());
            // Both play over UDP: the host's game runs until the joiner came.
            game.write(p->record + QStringLiteral(".net"), {});
        }
    }
    fake::PortFlavour flavour() const
    {
        return m_port == u"netduke32" ? fake::PortFlavour::NetDuke32
               : m_port == u"jfduke3d" ? fake::PortFlavour::JFDuke3D
                                        : fake::PortFlavour::EDuke32;
    }
    StartRequest request(const Player& p, bool hosting, const QString& file = {},
                         std::optional<maps::ArchiveMap> inArchive = std::nullopt) const
    {
        StartRequest r{game.path(p.dir) + u'/', 1, QStringLiteral("2"), game.path(p.dir), file,
                       std::move(inArchive)};
        r.playerName = hosting ? QStringLiteral("Gastgeber") : QStringLiteral("Gast");
        r.netzSpiel =
            launch::pruefeNetzSpiel(hosting, QStringLiteral("127.0.0.1"), QString::number(udp))
                .spiel;
        return r;
    }
    QString recordOf(const Player& p) const { return game.path(p.record); }

    TestGame game;
    const int udp = freeUdpPort();
    Player host{QStringLiteral("game"), QStringLiteral("rec-host")};
    Player join{QStringLiteral("game2"), QStringLiteral("rec-join")};

private:
    QString m_port;
};

// Runs the joiner's fetch to its end.
std::unique_ptr<transfer::MapFetch> fetchFor(const TwoPlayers& players, const StartRequest& join,
                                             transfer::LocalMaps& local)
{
    const launch::StartPlan plan = launch::planStart(join);
    if (!plan.engine())
        qFatal("the joiner plans no port");
    transfer::FetchRequest asked{QStringLiteral("127.0.0.1"),
                                 transfer::manifestPortFor(players.udp),
                                 launch::engineId(*plan.engine()),
                                 launch::gameEdition(plan.gameDir).value_or(0), nullptr};
    auto fetch = std::make_unique<transfer::MapFetch>(asked, local);
    QSignalSpy done(fetch.get(), &transfer::MapFetch::finished);
    fetch->start();
    if (!done.wait(20000))
        qFatal("the fetch did not end");
    return fetch;
}

bool manifestPortOpen(int udp)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(transfer::manifestPortFor(udp)));
    return socket.waitForConnected(1000);
}

} // namespace

class TestMapShare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void joinerGetsTheHostsMap_data();
    void joinerGetsTheHostsMap();
    void editionThatDiffersStartsNothing();
    void dosGameGetsTheHostsMapOnD();
};

void TestMapShare::joinerGetsTheHostsMap_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("inZip");        // the host's map lies in a zip with a CON
    // The joiner's own copy, by its path below the test's root; empty: none.
    // One in "collection" is found through the collection's index.
    QTest::addColumn<QString>("joinerHas");
    QTest::newRow("netduke32, loose, fetched") << "netduke32" << false << QString();
    QTest::newRow("jfduke3d, loose, fetched") << "jfduke3d" << false << QString();
    QTest::newRow("eduke32, in a zip with a CON, fetched") << "eduke32" << true << QString();
    QTest::newRow("netduke32, the joiner has it under another name")
        << "netduke32" << false << "game2/MEINE.MAP";
    QTest::newRow("netduke32, the joiner has it under the same name")
        << "netduke32" << false << "game2/ARENA.MAP";
    QTest::newRow("jfduke3d, the joiner has it elsewhere in its collection")
        << "jfduke3d" << false << "collection/sub/ARENA.MAP";
}

void TestMapShare::joinerGetsTheHostsMap()
{
#ifdef _WIN32
    QSKIP("the Windows stand-in plays no network game");
#else
    QFETCH(QString, port);
    QFETCH(bool, inZip);
    QFETCH(QString, joinerHas);
    TwoPlayers players(port);
    TestGame& game = players.game;

    StartRequest host;
    if (inZip) {
        TestArchive zip;
        zip.add("maps/ARENA.MAP", MapBytes).add("GAME.CON", "define x 1");
        game.write(QStringLiteral("game/pack.zip"), zip.bytes());
        host = players.request(players.host, true, QStringLiteral("pack.zip: maps/ARENA.MAP"),
                               maps::ArchiveMap{QStringLiteral("pack.zip"),
                                                QStringLiteral("maps/ARENA.MAP"), 0});
    } else {
        game.write(QStringLiteral("game/ARENA.MAP"), MapBytes);
        host = players.request(players.host, true, QStringLiteral("ARENA.MAP"));
    }
    if (!joinerHas.isEmpty())
        game.write(joinerHas, MapBytes);
    // The joiner's collection: its index over a folder of its own.
    const QString data = game.path(QStringLiteral("data/marvolt"));
    QDir().mkpath(data);
    game.mkdir(QStringLiteral("collection"));
    {
        collection::MapIndex::Opened opened = collection::MapIndex::open(data);
        QVERIFY(opened.index);
        (void)collection::updateIndex(*opened.index, {game.path(QStringLiteral("collection"))}, {});
    }
    // The joiner's own selection plays no part.
    game.write(QStringLiteral("game2/OTHER.MAP"), "another map");

    QCOMPARE(launch::Startaktion(host).value_or(QStringLiteral("(none)")),
             QStringLiteral("(none)"));
    QTRY_VERIFY(manifestPortOpen(players.udp));

    const StartRequest asked = players.request(players.join, false, QStringLiteral("OTHER.MAP"));
    collection::IndexedMaps local(data + u'/' + collection::MapIndex::fileName(),
                                  game.path(QStringLiteral("game2")));
    std::unique_ptr<transfer::MapFetch> fetch = fetchFor(players, asked, local);
    QCOMPARE(fetch->message(), QString());
    QCOMPARE(fetch->outcome(), transfer::MapFetch::Outcome::Ready);
    QCOMPARE(fetch->bytesToFetch() == 0, !joinerHas.isEmpty());
    QString why;
    std::optional<launch::FetchedMap> fetched = launch::fetchedMap(*fetch, &why);
    QVERIFY2(fetched, qPrintable(why));

    StartRequest join = asked;
    join.joinedMap = std::make_shared<launch::FetchedMap>(std::move(*fetched));
    QCOMPARE(launch::Startaktion(join).value_or(QStringLiteral("(none)")),
             QStringLiteral("(none)"));
    join = {}; // the start holds what it needs

    for (const Player* p : {&players.host, &players.join})
        QTRY_VERIFY_WITH_TIMEOUT(fake::hasRecord(players.recordOf(*p)), 20000);
    // Both ports read the host's bytes under the host's name for the map.
    for (const Player* p : {&players.host, &players.join}) {
        const fake::PortFindings found = fake::readFindings(players.recordOf(*p));
        QCOMPARE(found.mapBytes, MapBytes);
        if (inZip)
            QCOMPARE(found.mapEntry, QByteArray("maps/ARENA.MAP"));
        else
            QCOMPARE(QFileInfo(platform::decodeName(found.map)).fileName(),
                     QStringLiteral("ARENA.MAP"));
        const QByteArray net = game.read(p->record + QStringLiteral("/net"));
        QVERIFY2(net.contains("exchange=received") || net.contains("exchange=answered"),
                 net.constData());
    }
    const QByteArrayList joinArgs = fake::readRecord(players.recordOf(players.join)).args;
    QVERIFY(!joinArgs.contains("OTHER.MAP"));
    if (joinerHas.endsWith(u"/ARENA.MAP")) // used where it lies
        QCOMPARE(QFileInfo(platform::decodeName(fake::readFindings(players.recordOf(players.join)).map))
                     .canonicalFilePath(),
                 QFileInfo(game.path(joinerHas)).canonicalFilePath());
    // The host's offer ends with its game.
    QTRY_VERIFY_WITH_TIMEOUT(!manifestPortOpen(players.udp), 10000);
#endif
}

// A joiner whose GRP is another edition than the host's: a German message,
// nothing fetched and nothing started.
void TestMapShare::editionThatDiffersStartsNothing()
{
#ifdef _WIN32
    QSKIP("the Windows stand-in plays no network game");
#else
    TwoPlayers players(QStringLiteral("netduke32"));
    TestGame& game = players.game;
    game.write(QStringLiteral("game/ARENA.MAP"), MapBytes);
    game.write(QStringLiteral("game2/DUKE3D.GRP"), "another edition");
    QCOMPARE(launch::Startaktion(players.request(players.host, true, QStringLiteral("ARENA.MAP")))
                 .value_or(QStringLiteral("(none)")),
             QStringLiteral("(none)"));
    QTRY_VERIFY(manifestPortOpen(players.udp));
    collection::IndexedMaps local({}, game.path(QStringLiteral("game2")));
    std::unique_ptr<transfer::MapFetch> fetch =
        fetchFor(players, players.request(players.join, false), local);
    QCOMPARE(fetch->outcome(), transfer::MapFetch::Outcome::Refused);
    QVERIFY2(fetch->message().startsWith(transfer::text::EditionDiffers.section(u'(', 0, 0)),
             qPrintable(fetch->message()));
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("game2/ARENA.MAP"))));
#endif
}

// The DOS game: the host's DOSBox offers the map while it runs, and the
// joiner's DOSBox gets the fetched map on D: under the name the host's has,
// its own selection aside.
void TestMapShare::dosGameGetsTheHostsMapOnD()
{
#ifdef _WIN32
    QSKIP("the DOSBox stand-ins here are scripts");
#else
    TestGame game;
    const QByteArray dos("MZP\x00\x02\x00", 6);
    const int udp = freeUdpPort();
    const QString gate = game.path(QStringLiteral("host-may-end"));
    for (const QString& dir : {QStringLiteral("game"), QStringLiteral("game2")}) {
        game.write(dir + QStringLiteral("/DUKE3D.GRP"), Grp);
        game.write(dir + QStringLiteral("/COMMIT.EXE"), dos);
        game.write(dir + QStringLiteral("/DUKE3D.EXE"), dos);
        // The host's DOSBox runs until the test lets it end.
        game.mkdir(QStringLiteral("bin-") + dir);
        fake::writeProgram(game.path(QStringLiteral("bin-") + dir + QStringLiteral("/dosbox")),
                           game.path(QStringLiteral("rec-") + dir), fake::Executable,
                           dir == u"game" ? gate : QString());
    }
    game.write(QStringLiteral("game/Große Arena.map"), MapBytes);
    game.write(QStringLiteral("game2/OTHER.MAP"), "another map");
    const auto request = [&](const QString& dir, bool hosting, const QString& file) {
        StartRequest r{game.path(dir) + u'/', 1, QStringLiteral("2"), game.path(dir), file};
        r.netzSpiel = launch::pruefeNetzSpiel(hosting, QStringLiteral("127.0.0.1"),
                                              QString::number(udp))
                          .spiel;
        return r;
    };
    {
        fake::PathGuard path(game.path(QStringLiteral("bin-game")));
        const StartRequest host = request(QStringLiteral("game"), true, QStringLiteral("Große Arena.map"));
        QVERIFY(launch::planStart(host).throughDosBox());
        QCOMPARE(launch::Startaktion(host).value_or(QStringLiteral("(none)")),
                 QStringLiteral("(none)"));
    }
    QTRY_VERIFY(manifestPortOpen(udp));

    fake::PathGuard path(game.path(QStringLiteral("bin-game2")));
    StartRequest join = request(QStringLiteral("game2"), false, QStringLiteral("OTHER.MAP"));
    const launch::StartPlan plan = launch::planStart(join);
    QVERIFY(plan.throughDosBox());
    transfer::FetchRequest asked{QStringLiteral("127.0.0.1"), transfer::manifestPortFor(udp),
                                 launch::engineId(*plan.engine()),
                                 launch::gameEdition(plan.gameDir).value_or(0),
                                 &launch::isPlainHostPath};
    collection::IndexedMaps local({}, game.path(QStringLiteral("game2")));
    transfer::MapFetch fetch(asked, local);
    QSignalSpy done(&fetch, &transfer::MapFetch::finished);
    fetch.start();
    QVERIFY(done.wait(20000));
    QCOMPARE(fetch.message(), QString());
    QVERIFY(fetch.bytesToFetch() > 0);
    std::optional<launch::FetchedMap> fetched = launch::fetchedMap(fetch);
    QVERIFY(fetched);
    join.joinedMap = std::make_shared<launch::FetchedMap>(std::move(*fetched));
    QCOMPARE(launch::Startaktion(join).value_or(QStringLiteral("(none)")),
             QStringLiteral("(none)"));
    const QString record = game.path(QStringLiteral("rec-game2"));
    QTRY_VERIFY(fake::hasRecord(record));
    QString driveD;
    QByteArray command;
    for (const QByteArray& arg : fake::readRecord(record).args) {
        if (arg.startsWith("mount d "))
            driveD = platform::decodeName(arg.mid(int(qstrlen("mount d "))));
        else if (arg.contains(" -map "))
            command = arg;
    }
    // Under the DOS name made from the host's name for it, as the host's
    // DOS game has it too.
    const QString dosName = launch::dosMapName(QStringLiteral("Große Arena.map"));
    QCOMPARE(command, "COMMIT.EXE -map D:\\" + dosName.toLatin1());
    QCOMPARE(fake::readAll(driveD + u'/' + dosName), MapBytes);

    game.write(QStringLiteral("host-may-end"), {});
    QTRY_VERIFY(fake::hasRecord(game.path(QStringLiteral("rec-game"))));
    QTRY_VERIFY_WITH_TIMEOUT(!manifestPortOpen(udp), 10000);
#endif
}

QTEST_MAIN(TestMapShare)
#include "tst_mapshare.moc"
