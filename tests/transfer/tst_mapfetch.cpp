// The map transfer over real sockets on 127.0.0.1: a real host and a real
// fetch in one process; a hostile host (a scripted server here) for each way
// a host can lie, stall or flood; a hostile joiner that opens connections
// and says nothing. Whatever fails, nothing is written outside the session
// folder and no half-written file stays.
#include "common/testarchive.h"
#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "platform/startfolder.h"
#include "transfer/localmaps.h"
#include "transfer/mapfetch.h"
#include "transfer/maphost.h"
#include "transfer/protocol.h"
#include "transfer/texts.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

using namespace transfer;

namespace {

// Host and joiner must agree on this value. The refusal text prints it as upper-case hex, so
// refusedBeforeAnythingIsFetched_data() spells it out again as FD3DCFF1; change both together.
constexpr std::uint32_t Edition = 0xfd3dcff1;

// Limits short enough for a test: a window of 200 ms that must bring 4 KB.
const FetchLimits QuickFetch{2'000, 1'000, 200, 4 * 1024};
// QuickHost.connections must stay below the ten idle sockets of hostileJoinerCannotHoldTheHost(),
// and the time limits well below the 3000 ms that the tests wait for a close.
const HostLimits QuickHost{4, 300, 200, 4 * 1024};

// The same size and seed give the same bytes, so a test can rebuild its data. `i * 7` alone would
// repeat every 256 bytes; `i >> 9` adds one for each further 512. Byte 512, for example, is seed +
// 1, since 512 * 7 is a multiple of 256. The pattern starts over after 128 KB.
QByteArray mapBytes(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + (i >> 9));
    // The length is given because the literal holds zero bytes. Without it the array would end at
    // the first zero, and replacing four bytes by one would shorten the map by three.
    bytes.replace(0, 4, QByteArray("\7\0\0\0", 4)); // a Build map's version
    return bytes;
}

// Every entry below `root`, with the size of each file: what a fetch may
// have written anywhere.
QStringList listing(const QString& root)
{
    // The root is cut off but its slash stays: a folder reads "/joiner/", a map of 300 KB
    // "/game/MEGA.MAP 307200". Only names and sizes are recorded, so tests that care about
    // contents read the file themselves.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // next() must come before fileInfo(), which describes the entry last stepped to.
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        out << path.mid(root.size()) +
                   (info.isDir() ? QStringLiteral("/") : QStringLiteral(" %1").arg(info.size()));
    }
    // The iterator promises no order; sorted lists can be compared with a plain ==.
    out.sort();
    return out;
}

// Starts the fetch and runs the event loop until it ends, or gives false after `ms`. The hosts of
// these tests live in the same thread and answer from this same loop. wait() counts only signals
// emitted while it runs, so `finished` has to come from the loop and not from within start().
bool finishes(MapFetch& fetch, int ms = 10'000)
{
    QSignalSpy done(&fetch, &MapFetch::finished);
    fetch.start();
    return done.wait(ms);
}

// A scripted server: each connection's request line goes to `answer`.
class HostileHost : public QObject {
public:
    using Answer = std::function<void(QTcpSocket*, const QByteArray& request)>;
    // Listens at once on a port the system picks; a test reads it from port() and points its fetch
    // there. `answer` runs later, from the event loop, so whatever it captures by reference must
    // outlive the wait.
    explicit HostileHost(Answer answer) : m_answer(std::move(answer))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, hence the loop.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                // The socket is also the context object, so the lambda, which holds a bare pointer
                // to it, is disconnected when the socket is deleted.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces: without a full line this returns and the
                    // next readyRead tries again. Once a line was answered, later data on the same
                    // connection is ignored.
                    if (s->property("asked").toBool() || !s->canReadLine())
                        return;
                    s->setProperty("asked", true);
                    m_answer(s, s->readLine());
                });
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("no port for the hostile host");
    }
    int port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    Answer m_answer;
};

// Sends `bytes` in pieces of `piece` every `ms`, then closes (or not).
void trickle(QTcpSocket* s, QByteArray bytes, int piece, int ms, bool closeAtEnd)
{
    // The timer is a child of the socket and stops with it if the fetch hangs up first. The lambda
    // keeps its own copy of `bytes` and shortens it at each tick, which is why it is mutable.
    auto* timer = new QTimer(s);
    QObject::connect(timer, &QTimer::timeout, s, [=]() mutable {
        // The close comes one tick after the last piece, not together with it.
        if (bytes.isEmpty()) {
            timer->stop();
            if (closeAtEnd)
                s->disconnectFromHost();
            return;
        }
        // first() must not be asked for more than there is, and the last piece may be shorter than
        // `piece`. remove() below cuts off at the end by itself.
        s->write(bytes.first(std::min<qsizetype>(piece, bytes.size())));
        bytes.remove(0, piece);
    });
    timer->start(ms);
}

} // namespace

// Each test gets its own game root: "game" holds the host's files, "joiner" is the folder the
// fetch searches, "runtime" is where session folders appear. Most tests compare a listing() of
// that root from before the fetch with one from after it.
class TestMapFetch : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestGame> m_game;
    QByteArray m_map, m_art, m_zip;

    // The host's files, opened from the host's game directory.
    OfferedFile offered(const QString& name, FileRole role)
    {
        // The file is handed over open, so the offer reads through this handle. `name` is both the
        // file's name below "game" and the name the offer carries.
        auto file = std::make_unique<QFile>(m_game->path(QStringLiteral("game/") + name));
        if (!file->open(QIODevice::ReadOnly))
            qFatal("cannot open the host's file");
        return {std::move(file), name, role};
    }
    // Gives a host that already listens on a free port. The order of `files` is the index that
    // fileRequest() uses: with an archive 0 is mega.zip and 1 is MEGA.ART, so 2 is the first index
    // beyond. m_map must equal the map on disk, since the map's facts are taken from it.
    std::unique_ptr<MapHost> host(bool archive, const HostLimits& limits = {})
    {
        std::vector<OfferedFile> files;
        if (archive) {
            files.push_back(offered(QStringLiteral("mega.zip"), FileRole::Archive));
            files.push_back(offered(QStringLiteral("MEGA.ART"), FileRole::Companion));
        } else {
            files.push_back(offered(QStringLiteral("MEGA.MAP"), FileRole::Map));
        }
        auto made =
            MapHost::offer(QStringLiteral("eduke32"), Edition,
                           factsOf(m_map, QStringLiteral("MEGA.MAP")), std::move(files), limits);
        // offer() gives either a host or the text of its refusal. A refusal here is a broken test
        // setup, so it ends the program with that text.
        if (!std::holds_alternative<std::unique_ptr<MapHost>>(made))
            qFatal("%s", qPrintable(std::get<QString>(made)));
        auto h = std::move(std::get<std::unique_ptr<MapHost>>(made));
        // listen() returns something only when it fails; portInUseIsNamed() compares that text.
        if (h->listen(QHostAddress::LocalHost, 0))
            qFatal("cannot listen");
        return h;
    }
    FetchRequest request(int port) const
    {
        return {QStringLiteral("127.0.0.1"), port, QStringLiteral("eduke32"), Edition, nullptr};
    }
    // A manifest that a hostile host sends, of one loose map with `bytes`.
    static QByteArray manifestFor(const QByteArray& bytes,
                                  const QString& name = QStringLiteral("X.MAP"))
    {
        // The facts are computed from `bytes`, so size and hash are true for them. A lie has to
        // come from the name, or from the script sending other bytes than these.
        Manifest m{QStringLiteral("eduke32"), Edition, factsOf(bytes, name), {}};
        m.files.push_back({m.map, FileRole::Map});
        return writeManifest(m);
    }

private Q_SLOTS:
    void init()
    {
        // Runs before every test and every data row, so a row may overwrite files or m_map without
        // touching the next one.
        m_game = std::make_unique<TestGame>();
        m_map = mapBytes(300 * 1024, 'a');
        m_art = mapBytes(50 * 1024, 'q');
        // The archive holds the same map bytes as the loose file, so the facts of m_map describe
        // the map in both kinds of offer.
        m_zip = TestArchive().add("MEGA.MAP", m_map).add("MEGA.CON", "define X 1").bytes();
        m_game->write(QStringLiteral("game/MEGA.MAP"), m_map);
        m_game->write(QStringLiteral("game/MEGA.ART"), m_art);
        m_game->write(QStringLiteral("game/mega.zip"), m_zip);
        m_game->mkdir(QStringLiteral("joiner"));
        // The base of the session folders, as any earlier start leaves it.
        platform::StartFolder base;
        // Without this the first fetch would add the base folder, and the comparisons of listings
        // before and after would see one entry too many. create() returns something only on
        // failure.
        QVERIFY(!base.create([](const QString&) { return true; }));
    }
    void cleanup() { m_game.reset(); }

    void fetchesWhatIsMissing_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::newRow("a loose map") << false;
        QTest::newRow("an archive with a CON, and a companion") << true;
    }
    void fetchesWhatIsMissing()
    {
        QFETCH(bool, archive);
        auto h = host(archive);
        QSignalSpy served(h.get(), &MapHost::served);
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        MapFetch fetch(request(h->port()), joiner);
        QSignalSpy progress(&fetch, &MapFetch::progress);
        QSignalSpy arrived(&fetch, &MapFetch::manifestArrived);
        // Taken before the fetch starts and after the host has opened its files, so any difference
        // later is the fetch's doing.
        const QStringList before = listing(m_game->root());
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Ready);
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(fetch.manifest().map.name, QStringLiteral("MEGA.MAP"));

        // In the order of the manifest, because placed() is compared with it index by index.
        const QList<QByteArray> expected =
            archive ? QList<QByteArray>{m_zip, m_art} : QList<QByteArray>{m_map};
        QCOMPARE(fetch.placed().size(), std::size_t(expected.size()));
        qint64 total = 0;
        for (std::size_t i = 0; i < fetch.placed().size(); ++i) {
            const PlacedFile& placed = fetch.placed()[i];
            QVERIFY(placed.fetched);
            QFile file(placed.path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), expected[int(i)]);
            QCOMPARE(QFileInfo(placed.path).fileName(), fetch.manifest().files[i].facts.name);
            total += expected[int(i)].size();
        }
        // Progress counts over all files together, not for each one: its last signal must carry
        // the sum of the sizes both as what has arrived and as what was to come.
        QCOMPARE(progress.last().at(0).toLongLong(), total);
        QCOMPARE(progress.last().at(1).toLongLong(), total);
        QCOMPARE(served.count(), expected.size());

        // Only the session folder and its files are new.
        auto folder = fetch.takeSessionFolder();
        // The caller now owns the folder. It has to stay alive while the files are listed below,
        // as they are removed with it.
        QVERIFY(folder);
#ifndef _WIN32
        // 0x0077 covers the rights of the group and of others; nobody but the owner may look into
        // the folder.
        QCOMPARE(QFileInfo(folder->path()).permissions() & 0x0077, QFileDevice::Permissions());
#endif
#ifndef _WIN32
        QVERIFY(folder->path().startsWith(m_game->path(QStringLiteral("runtime/marvolt"))));
#endif
        QStringList added = listing(m_game->root());
        // Each earlier entry is struck out once. One that is gone, or whose size changed, is not
        // found and fails here by name.
        for (const QString& entry : before)
            QVERIFY2(added.removeOne(entry), qPrintable(entry));
        QCOMPARE(added.size(), 1 + expected.size());
        QVERIFY(added.front().endsWith(u'/')); // the folder sorts before what it holds
        QStringList names, wanted;
        // The last part of "/…/MEGA.MAP 307200" is "MEGA.MAP 307200", which leaves out the session
        // folder's name, as the test can't know it beforehand.
        for (int i = 1; i < added.size(); ++i)
            names << added.at(i).section(u'/', -1);
        for (std::size_t i = 0; i < fetch.placed().size(); ++i)
            wanted << QStringLiteral("%1 %2")
                          .arg(fetch.manifest().files[i].facts.name)
                          .arg(expected[int(i)].size());
        // `wanted` is in manifest order, mega.zip before MEGA.ART, while a sorted list puts upper
        // case first. Both are sorted so that only the contents count.
        names.sort();
        wanted.sort();
        QCOMPARE(names, wanted);
        // The session folder goes with its holder, as start folders do.
        const QString path = folder->path();
        folder.reset();
        QVERIFY(!QFileInfo::exists(path));
    }

    void usesWhatIsHereAlready()
    {
        // The joiner's copy has another name, so it can be found only by its contents. other.map
        // has the very same size but other bytes: a match by size alone would take the wrong file.
        m_game->write(QStringLiteral("joiner/other-name.map"), m_map);
        m_game->write(QStringLiteral("joiner/other.map"), mapBytes(300 * 1024, 'b'));
        auto h = host(false);
        QSignalSpy served(h.get(), &MapHost::served);
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        MapFetch fetch(request(h->port()), joiner);
        const QStringList before = listing(m_game->root());
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Ready);
        QCOMPARE(fetch.bytesToFetch(), 0);
        QCOMPARE(fetch.placed().size(), std::size_t(1));
        QCOMPARE(fetch.placed()[0].path, m_game->path(QStringLiteral("joiner/other-name.map")));
        QVERIFY(!fetch.placed()[0].fetched);
        // With nothing to fetch there is no session folder at all, and the placed path points into
        // the joiner's own folder.
        QVERIFY(!fetch.takeSessionFolder());
        QCOMPARE(served.count(), 0);
        QCOMPARE(listing(m_game->root()), before);
    }

    void refusedBeforeAnythingIsFetched_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<uint>("edition");
        QTest::addColumn<QString>("expected");
        // The host's value comes first in the text, the joiner's second; the engine row below
        // keeps the same order.
        QTest::newRow("another edition")
            << QStringLiteral("eduke32") << 0x12345678u
            << text::EditionDiffers.arg(QStringLiteral("FD3DCFF1"), QStringLiteral("12345678"));
        QTest::newRow("another engine")
            << QStringLiteral("jfduke3d") << uint(Edition)
            << text::EngineDiffers.arg(QStringLiteral("eduke32"), QStringLiteral("jfduke3d"));
    }
    void refusedBeforeAnythingIsFetched()
    {
        QFETCH(QString, engine);
        QFETCH(uint, edition);
        QFETCH(QString, expected);
        auto h = host(true);
        QSignalSpy served(h.get(), &MapHost::served);
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        // A request that would be accepted, with one of its two values changed by the row, so the
        // refusal can have no other cause.
        FetchRequest asked = request(h->port());
        asked.engine = engine;
        asked.edition = edition;
        MapFetch fetch(asked, joiner);
        const QStringList before = listing(m_game->root());
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Refused);
        QCOMPARE(fetch.message(), expected);
        QCOMPARE(served.count(), 0);
        QCOMPARE(listing(m_game->root()), before);
    }

    void cancelledFetchLeavesNothing()
    {
        // Large enough that the transfer is still under way when the first progress signal cancels
        // it.
        m_game->write(QStringLiteral("game/MEGA.MAP"), mapBytes(8 * 1024 * 1024, 'c'));
        // host() computes the map's facts from m_map, so it must follow the file just replaced.
        m_map = m_game->read(QStringLiteral("game/MEGA.MAP"));
        auto h = host(false);
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        MapFetch fetch(request(h->port()), joiner);
        connect(&fetch, &MapFetch::progress, &fetch, &MapFetch::cancel);
        const QStringList before = listing(m_game->root());
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Refused);
        // A cancel counts as Refused but has no text: the user asked for it and needs no
        // explanation.
        QCOMPARE(fetch.message(), QString());
        QVERIFY(!fetch.takeSessionFolder());
        QCOMPARE(listing(m_game->root()), before);
    }

    void unreachableHostIsToldApart()
    {
        // Listening and closing again yields a port that was free a moment ago and that nobody
        // answers on.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        const int port = gone.serverPort();
        gone.close();
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        MapFetch fetch(request(port), joiner);
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Unreachable);
        QCOMPARE(fetch.message(), text::Unreachable.arg(QStringLiteral("127.0.0.1")).arg(port));
        QVERIFY(text::JoinUnchecked.contains(QStringLiteral("Out Of Sync")));
        QVERIFY(text::JoinUnchecked.contains(QStringLiteral("Map not found")));
    }

    void portInUseIsNamed()
    {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost));
        std::vector<OfferedFile> files;
        files.push_back(offered(QStringLiteral("MEGA.MAP"), FileRole::Map));
        auto made = MapHost::offer(QStringLiteral("eduke32"), Edition,
                                   factsOf(m_map, QStringLiteral("MEGA.MAP")), std::move(files));
        // The offer itself is fine; the taken port shows only in listen().
        QVERIFY(std::holds_alternative<std::unique_ptr<MapHost>>(made));
        QCOMPARE(std::get<std::unique_ptr<MapHost>>(made)->listen(QHostAddress::LocalHost,
                                                                  other.serverPort()),
                 text::HostPortInUse.arg(other.serverPort()));
    }

    void hostOffersNothingAJoinerWouldRefuse()
    {
        m_game->write(QStringLiteral("game/GAME.CON"), "define X 1");
        std::vector<OfferedFile> files;
        files.push_back(offered(QStringLiteral("MEGA.MAP"), FileRole::Map));
        files.push_back(offered(QStringLiteral("GAME.CON"), FileRole::Companion));
        auto made = MapHost::offer(QStringLiteral("eduke32"), Edition,
                                   factsOf(m_map, QStringLiteral("MEGA.MAP")), std::move(files));
        // The host refuses with the same text that the joiner gives for such a manifest in
        // hostileHost(). Had the offer been accepted, std::get would throw.
        QCOMPARE(std::get<QString>(made), text::ConOutside.arg(QStringLiteral("GAME.CON")));
    }

    void endedGameServesNothing()
    {
        auto h = host(false);
        const int port = h->port();
        // The host object lives on until the end of the test, so the fetch fails because the game
        // ended and not because the host was destroyed.
        h->gameEnded();
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        MapFetch fetch(request(port), joiner);
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Unreachable);
    }

    void hostileHost_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<std::function<void(QTcpSocket*)>>("file");
        QTest::addColumn<QString>("expected"); // the start of the German text

        // Drops the connection when a file is asked for. Rows that must fail at the manifest never
        // get that far, which their expected text proves; for "a drop before the first byte" it is
        // the case itself.
        const auto nothing = std::function<void(QTcpSocket*)>([](QTcpSocket* s) { s->abort(); });
        const QByteArray good = mapBytes(64 * 1024, 'z');
        const auto named = [&](const QString& name) { return manifestFor(good, name); };
        // The texts hold placeholders that are filled in at run time, so only the part before the
        // first '%' is compared. A text without one is kept whole, as left() takes -1 to mean
        // everything.
        const auto startOf = [](const QString& t) { return t.left(t.indexOf(u'%')).trimmed(); };
        QTest::newRow("a parent's path")
            << named(QStringLiteral("../x.map")) << nothing << startOf(text::NotPlainName);
        QTest::newRow("an absolute path")
            << named(QStringLiteral("/tmp/x.map")) << nothing << startOf(text::NotPlainName);
        QTest::newRow("a device") << named(QStringLiteral("NUL.map")) << nothing
                                  << startOf(text::NotPlainName);
        Manifest grp{
            QStringLiteral("eduke32"), Edition, factsOf(good, QStringLiteral("X.MAP")), {}};
        // The first file is in order, so the second must cause the refusal. The rows below swap
        // out only files[1]; each row has its manifest written at once, so reusing `grp` doesn't
        // change earlier rows.
        grp.files = {{grp.map, FileRole::Map},
                     {factsOf(good, QStringLiteral("DUKE3D.GRP")), FileRole::Companion}};
        QTest::newRow("a GRP") << writeManifest(grp) << nothing << startOf(text::GrpFile);
        grp.files[1] = {factsOf(good, QStringLiteral("GAME.CON")), FileRole::Companion};
        QTest::newRow("a CON outside an archive")
            << writeManifest(grp) << nothing << startOf(text::ConOutside);
        grp.files[1] = {factsOf(good, QStringLiteral("duke3d.exe")), FileRole::Companion};
        QTest::newRow("an executable by name")
            << writeManifest(grp) << nothing << startOf(text::Executable);
        QTest::newRow("not JSON") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello") << nothing
                                  << text::ManifestNotOurs;
        QByteArray v2 = manifestFor(good);
        // Works on the written text and relies on writeManifest() putting no space after the
        // colon. If that format changes, nothing is replaced and this row fails.
        v2.replace("\"version\":1", "\"version\":2");
        QTest::newRow("another version") << v2 << nothing << startOf(text::ManifestVersion);
        QTest::newRow("a manifest beyond the cap")
            << QByteArray(MaxManifestBytes + 1, ' ') << nothing << startOf(text::ManifestTooLarge);
        // An empty manifest means: the script never answers the manifest (see hostileHost()).
        QTest::newRow("no manifest in time")
            << QByteArray() << nothing << startOf(text::NoManifest);

        // The bytes are captured by value, because the function runs in hostileHost(), long after
        // this one has returned. disconnectFromHost() still sends what is waiting before it
        // closes.
        const auto sends = [](QByteArray bytes) {
            return std::function<void(QTcpSocket*)>([bytes](QTcpSocket* s) {
                s->write(bytes);
                s->disconnectFromHost();
            });
        };
        QTest::newRow("larger than announced")
            << manifestFor(good) << sends(good + "more") << startOf(text::MoreThanAnnounced);
        QTest::newRow("an endless stream")
            << manifestFor(good) << std::function<void(QTcpSocket*)>([good](QTcpSocket* s) {
                   // The first piece of 256 KB is already beyond the 64 KB announced. The
                   // connection is never closed from this side, so the fetch has to end it.
                   trickle(s, good.repeated(1000), 256 * 1024, 1, false);
               })
            << startOf(text::MoreThanAnnounced);
        QByteArray wrong = good;
        // One flipped bit in a file of the right size: nothing but the hash can tell.
        wrong[40000] = char(wrong[40000] ^ 1);
        QTest::newRow("a wrong hash")
            << manifestFor(good) << sends(wrong) << startOf(text::WrongHash);
        QTest::newRow("a trickle below the floor")
            << manifestFor(good) << std::function<void(QTcpSocket*)>([good](QTcpSocket* s) {
                   // 200 bytes every 50 ms make about 800 in a window of 200 ms, where QuickFetch
                   // demands 4096. The data never pauses for long, so a plain time-out on silence
                   // would not catch it; the whole file would take over 16 seconds.
                   trickle(s, good, 200, 50, true);
               })
            << startOf(text::TooSlow);
        QTest::newRow("silence after the request")
            << manifestFor(good) << std::function<void(QTcpSocket*)>([](QTcpSocket*) {})
            << startOf(text::TooSlow);
        // 40000 of the 65536 announced bytes arrive, then the connection closes in good order.
        QTest::newRow("a drop mid-transfer")
            << manifestFor(good) << sends(good.first(40000)) << startOf(text::Dropped);
        QTest::newRow("a drop before the first byte")
            << manifestFor(good) << nothing << startOf(text::Dropped);
        QByteArray program = good;
        // The manifest is made from these changed bytes and the name is a harmless X.MAP, so name,
        // size and hash all pass and only a look at the contents can refuse the file. The GRP row
        // below works the same way.
        program.replace(0, 4, "MZ\x90\0");
        QTest::newRow("an executable by content")
            << manifestFor(program) << sends(program) << startOf(text::ExecutableContent);
        QByteArray grpBytes = good;
        grpBytes.replace(0, 12, "KenSilverman");
        QTest::newRow("a GRP by content")
            << manifestFor(grpBytes) << sends(grpBytes) << startOf(text::ExecutableContent);
    }
    void hostileHost()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(std::function<void(QTcpSocket*)>, file);
        QFETCH(QString, expected);
        // A drop halfway is seen with the part file still there, once.
        bool partSeen = false;
        // The manifest and the file are asked for on separate connections, as HostileHost answers
        // one line on each. The lines are compared whole, so the script also checks what the fetch
        // sends.
        HostileHost hostile([&](QTcpSocket* s, const QByteArray& line) {
            if (line == manifestRequest()) {
                if (!manifest.isEmpty()) {
                    s->write(manifest);
                    s->disconnectFromHost();
                }
                return;
            }
            if (line == fileRequest(0))
                file(s);
            else
                s->abort();
        });
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        MapFetch fetch(request(hostile.port()), joiner, QuickFetch);
        // Looks at the disk while the transfer runs, since the part file must be gone by the time
        // `finished` is seen.
        connect(&fetch, &MapFetch::progress, this, [&] {
            partSeen =
                partSeen || listing(m_game->root()).join(u'\n').contains(QStringLiteral(".part"));
        });
        const QStringList before = listing(m_game->root());
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Refused);
        QVERIFY2(fetch.message().startsWith(expected), qPrintable(fetch.message()));
        QVERIFY(fetch.placed().empty());
        QVERIFY(!fetch.takeSessionFolder());
        // Nothing of it stays, anywhere below the test's root.
        QCOMPARE(listing(m_game->root()), before);
        // Shows that there really was something to clean up. Other rows may be refused before a
        // part file exists, so it isn't asked of them.
        if (QTest::currentDataTag() == QLatin1StringView("a drop mid-transfer"))
            QVERIFY(partSeen);
    }

    void hostileJoinerCannotHoldTheHost()
    {
        auto h = host(true, QuickHost);
        // More idle connections than the host takes at once, saying nothing.
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 10; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, quint16(h->port()));
        }
        for (auto& s : idle)
            QVERIFY(s->state() == QAbstractSocket::ConnectedState || s->waitForConnected(2000));
        // The host must fill its places and stop there. All ten sockets may still report as
        // connected, because the system can complete a connection before a server accepts it.
        QTRY_COMPARE(h->openConnections(), QuickHost.connections);

        // A good joiner still gets everything.
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        // Starts while the silent connections hold every place, so it succeeds only if they are
        // not allowed to keep them.
        MapFetch fetch(request(h->port()), joiner, QuickFetch);
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Ready);

        // The idle ones are closed after the request's time-out, and none got a byte.
        for (auto& s : idle) {
            QTRY_COMPARE_WITH_TIMEOUT(s->state(), QAbstractSocket::UnconnectedState, 3000);
            QCOMPARE(s->bytesAvailable(), 0);
        }
        // Every place is given back in the end, the good joiner's too.
        QTRY_COMPARE(h->openConnections(), 0);
    }

    void joinerGetsOnlyTheManifestsFiles_data()
    {
        QTest::addColumn<QByteArray>("request");
        // Every row expects the same: the connection is closed without one byte in answer. Files
        // can be asked for by index only, so a path or a name, even that of a file on offer, is no
        // request.
        QTest::newRow("a path") << QByteArray("MARVOLT-MAP 1 FILE ../../etc/passwd\n");
        QTest::newRow("a name") << QByteArray("MARVOLT-MAP 1 FILE MEGA.MAP\n");
        QTest::newRow("an index beyond") << fileRequest(2);
        QTest::newRow("a long line") << QByteArray(MaxRequestBytes * 4, 'A');
        // Both lines are valid alone. Sent together they get no answer at all, not even to the
        // first.
        QTest::newRow("two requests") << manifestRequest() + manifestRequest();
    }
    void joinerGetsOnlyTheManifestsFiles()
    {
        QFETCH(QByteArray, request);
        auto h = host(true, QuickHost);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(h->port()));
        QVERIFY(s.waitForConnected(2000));
        s.write(request);
        // Waits for the host to close first; only then does an empty readAll() prove that nothing
        // was sent.
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), QAbstractSocket::UnconnectedState, 3000);
        QCOMPARE(s.readAll(), QByteArray());
    }

    void readingJoinerStopsReading()
    {
        // A joiner that asks for a file and then reads nothing is closed
        // when a window passes without the answer going on.
        m_game->write(QStringLiteral("game/MEGA.ART"), mapBytes(16 * 1024 * 1024, 'r'));
        auto h = host(true, QuickHost);
        QTcpSocket s;
        // Nothing in this test reads from the socket. With Qt's buffer held to 1 KB the system's
        // buffers fill up next, and 16 MB is meant to be more than they take, so the host's
        // writing comes to a halt.
        s.setReadBufferSize(1024);
        s.connectToHost(QHostAddress::LocalHost, quint16(h->port()));
        QVERIFY(s.waitForConnected(2000));
        s.write(fileRequest(1));
        QSignalSpy served(h.get(), &MapHost::served);
        // Needed before the next line: the count is also 0 before the host has noticed the
        // connection, and the wait for 0 would pass at once.
        QTRY_COMPARE(h->openConnections(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(h->openConnections(), 0, 5000);
        QCOMPARE(served.count(), 0);
    }

    void fullDiskLeavesNothing()
    {
        // The mount hides the base folder that init() made, so the fetch finds an empty "runtime".
        // The map of 300 KB can't fit into 128 KB, and the disk fills up midway.
        TmpfsMount small(m_game->path(QStringLiteral("runtime")),
                         QStringLiteral("size=128k,mode=0700"));
        if (!small.mounted())
            QSKIP("needs root to mount a small tmpfs");
        auto h = host(false);
        FolderMaps joiner(m_game->path(QStringLiteral("joiner")));
        MapFetch fetch(request(h->port()), joiner);
        QVERIFY(finishes(fetch));
        QCOMPARE(fetch.outcome(), MapFetch::Outcome::Refused);
        QCOMPARE(fetch.message(),
                 text::WriteFailed.arg(QStringLiteral("MEGA.MAP"),
                                       platform::makeError(platform::err::DiskFull).message));
        // The base folder, made anew inside the mount, may stay; the session folder and the part
        // file may not.
        QCOMPARE(listing(m_game->path(QStringLiteral("runtime"))), QStringList{"/marvolt/"});
    }
};

// Sockets and timers need an event loop but no window, so this runs without a display.
QTEST_GUILESS_MAIN(TestMapFetch)
#include "tst_mapfetch.moc"
