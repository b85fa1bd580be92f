#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "common/unprivileged.h"
#include "index/collection.h"
#include "index/indexer.h"
#include "index/mapindex.h"
#include "index/startrecorder.h"
#include "platform/treewalk.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using namespace collection;
using namespace collectiontest;

namespace {

QString dataFolder(const TestGame& game)
{
    return game.path(QStringLiteral("data/marvolt"));
}

std::unique_ptr<MapIndex> openIndex(const TestGame& game, QString* notice = nullptr)
{
    QDir().mkpath(dataFolder(game));
    MapIndex::Opened opened = MapIndex::open(dataFolder(game));
    if (notice)
        *notice = opened.notice;
    return std::move(opened.index);
}

IndexSummary update(MapIndex& index, const TestGame& game, const QStringList& added = {})
{
    return updateIndex(index, collectionRoots(game.gameDir(), added), {});
}

// The names found for `text`, sorted, an archive's map as "archive:entry".
QStringList found(MapIndex& index, const QString& text, Query query = {})
{
    query.text = text;
    QStringList names;
    for (const MapRow& row : index.search(query))
        names << (row.inArchive() ? row.file + QChar(':') + row.entry : row.name);
    names.sort();
    return names;
}

} // namespace

class TstMapIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queries_data();
    void queries();
    void rowFacts();
    void filters();
    void updates();
    void writtenInPlace();
    void removedFolderAndAdded();
    void links();
    void unreadableFolder();
    void damagedIndex_data();
    void damagedIndex();
    void firstVersionKept();
    void indexFileIsLink();
    void privateFolder();
    void favouritesAndStartsFollowTheBytes();
    void killedIndexer();
    void stoppedIndexer();
    void fullDisk();
    void twoWriters();
};

void TstMapIndex::queries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QStringList e1l1x{QStringLiteral("E1L1X.MAP"), QStringLiteral("E1L1X.MAP")};
    QTest::newRow("name prefix") << "e1l1" << e1l1x;
    QTest::newRow("name with its extension") << "e1l1x.map" << e1l1x;
    QTest::newRow("prefix of several") << "roch"
                                       << QStringList{"Roch.map", "RochIsle.map"};
    QTest::newRow("title") << "Stadt Fluss" << QStringList{"E1L1X.MAP"};
    QTest::newRow("author, umlaut typed") << "Jürgen" << QStringList{"E1L1X.MAP"};
    QTest::newRow("author, umlaut left out") << "jurgen muller" << QStringList{"E1L1X.MAP"};
    QTest::newRow("umlaut in the name") << "übersicht" << QStringList{"Übersicht.map"};
    QTest::newRow("folder") << "copies" << QStringList{"E1L1X.MAP"};
    QTest::newRow("archive") << "pack" << QStringList{"pack.zip:levels/SEWER.MAP"};
    QTest::newRow("path inside an archive") << "levels/sew"
                                            << QStringList{"pack.zip:levels/SEWER.MAP"};
    QTest::newRow("text of an archive's map") << "kanalratte"
                                              << QStringList{"pack.zip:levels/SEWER.MAP"};
    QTest::newRow("FTS5 word NEAR") << "NEAR" << QStringList{"zero.map"};
    QTest::newRow("quotes") << "\"Zero\"" << QStringList{"zero.map"};
    QTest::newRow("a bare quote") << "zero \"" << QStringList{"zero.map"};
    QTest::newRow("minus and star") << "-ultra*" << QStringList{"zero.map"};
    QTest::newRow("column syntax") << "title:kanal" << QStringList{};
    QTest::newRow("SQL") << "'; DROP TABLE maps; --" << QStringList{};
    QTest::newRow("broken archive by name") << "broken" << QStringList{"broken.zip"};
    QTest::newRow("nothing") << "qqqq" << QStringList{};
}

void TstMapIndex::queries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestGame game;
    fill(game);
    auto index = openIndex(game);
    QVERIFY(index);
    const IndexSummary summary = update(*index, game);
    QVERIFY2(!summary.error, qPrintable(summary.error.value_or(QString())));
    QCOMPARE(found(*index, text), expected);
    QCOMPARE(index->mapCount(), 9); // the SQL text dropped nothing
}

void TstMapIndex::rowFacts()
{
    TestGame game;
    fill(game);
    auto index = openIndex(game);
    QVERIFY(index && !update(*index, game).error);
    Query all;
    QHash<QString, MapRow> rows;
    for (const MapRow& row : index->search(all))
        rows.insert(row.folder.section(QChar('/'), -1) + QChar('/') + row.name, row);
    const MapRow e1 = rows.value(QStringLiteral("maps/E1L1X.MAP"));
    QCOMPARE(e1.title, QStringLiteral("Stadt am Fluss"));
    QCOMPARE(e1.author, QStringLiteral("Jürgen Müller"));
    QCOMPARE(e1.version, 7);
    QCOMPARE(e1.dukematch, 4);
    QCOMPARE(e1.coop, 2);
    QVERIFY(e1.fitsDos && e1.readable);
    QCOMPARE(e1.hash, QCryptographicHash::hash(map(7, 4, 2, 1), QCryptographicHash::Sha256));
    const MapRow sewer = rows.value(QStringLiteral("downloads/SEWER.MAP"));
    QCOMPARE(sewer.file, QStringLiteral("pack.zip"));
    QCOMPARE(sewer.entry, QStringLiteral("levels/SEWER.MAP"));
    QCOMPARE(sewer.author, QStringLiteral("Kanalratte"));
    QCOMPARE(sewer.dukematch, 8);
    // What cannot be read is listed by its name, unreadable.
    QVERIFY(rows.contains(QStringLiteral("user/bad.map")));
    QVERIFY(!rows.value(QStringLiteral("user/bad.map")).readable);
    QVERIFY(!rows.value(QStringLiteral("downloads/broken.zip")).readable);
    QCOMPARE(rows.value(QStringLiteral("user/Übersicht.map")).version, 9);
    QVERIFY(!rows.value(QStringLiteral("user/Übersicht.map")).fitsDos);
}

void TstMapIndex::filters()
{
    TestGame game;
    fill(game);
    auto index = openIndex(game);
    QVERIFY(index && !update(*index, game).error);
    Query q;
    q.dukematch = true;
    QCOMPARE(found(*index, {}, q),
             (QStringList{"E1L1X.MAP", "E1L1X.MAP", "RochIsle.map", "pack.zip:levels/SEWER.MAP"}));
    q = {};
    q.coop = true;
    QCOMPARE(found(*index, {}, q), (QStringList{"E1L1X.MAP", "E1L1X.MAP", "Übersicht.map"}));
    q = {};
    q.fitsDos = true;
    q.dukematch = true;
    q.text = QStringLiteral("roch");
    QCOMPARE(found(*index, q.text, q), QStringList{"RochIsle.map"});
    q = {};
    q.duplicates = true;
    QCOMPARE(found(*index, {}, q), (QStringList{"E1L1X.MAP", "E1L1X.MAP"}));
    // Best first: a name that begins with the text before one found elsewhere.
    game.write(QStringLiteral("game/user/other.map"), map(7, 0, 0, 9));
    game.write(QStringLiteral("game/user/other.txt"), text("Sewer Rats", "x"));
    QVERIFY(!update(*index, game).error);
    Query best;
    best.text = QStringLiteral("sewer");
    const std::vector<MapRow> rows = index->search(best);
    QCOMPARE(rows.size(), 2u);
    QCOMPARE(rows[0].name, QStringLiteral("SEWER.MAP"));
    QCOMPARE(rows[1].name, QStringLiteral("other.map"));
}

void TstMapIndex::updates()
{
    TestGame game;
    fill(game);
    age(game.gameDir());
    auto index = openIndex(game);
    QVERIFY(index);
    IndexSummary first = update(*index, game);
    QCOMPARE(first.maps, 9);
    QCOMPARE(first.reread, 9); // 7 loose files (bad.map among them) and 2 zips
    // Unchanged: nothing read again.
    IndexSummary again = update(*index, game);
    QCOMPARE(again.reread, 0);
    QCOMPARE(again.read, 9);
    QCOMPARE(again.maps, 9);

    // Added, changed in place, renamed, deleted; the archive replaced.
    game.write(QStringLiteral("game/maps/new.map"), map(7, 1, 0, 7));
    {
        QFile f(game.path(QStringLiteral("game/maps/Roch.map")));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The same size, another version: only the time tells.
        QCOMPARE(f.write(map(7, 0, 0, 2)), f.size());
    }
    QVERIFY(QFile::rename(game.path(QStringLiteral("game/user/zero.map")),
                          game.path(QStringLiteral("game/user/hero.map"))));
    QVERIFY(QFile::remove(game.path(QStringLiteral("game/maps/RochIsle.map"))));
    // Replaced as a download does: a new file renamed over the old (one
    // written in place is writtenInPlace's).
    TestArchive zip;
    zip.add("SEWER2.MAP", map(7, 0, 5, 6));
    game.write(QStringLiteral("game/downloads/pack.zip.part"), zip.bytes());
    QVERIFY(QFile::remove(game.path(QStringLiteral("game/downloads/pack.zip"))));
    QVERIFY(QFile::rename(game.path(QStringLiteral("game/downloads/pack.zip.part")),
                          game.path(QStringLiteral("game/downloads/pack.zip"))));
    IndexSummary later = update(*index, game);
    QVERIFY(!later.error);
    QCOMPARE(later.reread, 4); // new.map, Roch.map, hero.map, pack.zip
    QCOMPARE(found(*index, QStringLiteral("new")), QStringList{"new.map"});
    QCOMPARE(found(*index, QStringLiteral("hero")), QStringList{"hero.map"});
    QCOMPARE(found(*index, QStringLiteral("zero")), QStringList{});
    QCOMPARE(found(*index, QStringLiteral("rochisle")), QStringList{});
    QCOMPARE(found(*index, QStringLiteral("sewer")), QStringList{"pack.zip:SEWER2.MAP"});
    Query q;
    q.text = QStringLiteral("roch");
    const std::vector<MapRow> roch = index->search(q);
    QCOMPARE(roch.size(), 1u);
    QCOMPARE(roch[0].version, 7);
}

// A map or archive written in place (as a map editor saves) leaves its
// folder's stamp as it was: the quick pass passes it by, the map is read again
// when it is shown or used, and the full pass finds it too.
void TstMapIndex::writtenInPlace()
{
    TestGame game;
    fill(game);
    age(game.gameDir());
    auto index = openIndex(game);
    QVERIFY(index);
    QCOMPARE(update(*index, game).reread, 9);
    const auto rowOf = [&](const QString& text) {
        Query q;
        q.text = text;
        const std::vector<MapRow> rows = index->search(q);
        return rows.size() == 1 ? rows[0] : MapRow{};
    };
    const auto overwrite = [&](const QString& file, const QByteArray& bytes) {
        QFile f(game.path(file));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(bytes), bytes.size());
        QVERIFY(f.resize(bytes.size()));
    };
    const MapRow roch = rowOf(QStringLiteral("roch.map"));
    QCOMPARE(roch.version, 8);
    overwrite(QStringLiteral("game/maps/Roch.map"), map(7, 0, 0, 2)); // the same size
    TestArchive zip;
    zip.add("levels/SEWER.MAP", map(9, 1, 0, 6));
    overwrite(QStringLiteral("game/downloads/pack.zip"), zip.bytes());
    const MapRow sewer = rowOf(QStringLiteral("sewer"));
    QCOMPARE(sewer.version, 7);

    IndexSummary quick = update(*index, game);
    QCOMPARE(quick.reread, 0);
    QCOMPARE(quick.read, 9);
    QCOMPARE(rowOf(QStringLiteral("roch.map")).version, 8); // as the index knew it

    QCOMPARE(refreshMap(*index, roch.id), Refreshed::Changed);
    const MapRow now = rowOf(QStringLiteral("roch.map"));
    QCOMPARE(now.version, 7);
    QVERIFY(now.hash != roch.hash);
    QCOMPARE(refreshMap(*index, rowOf(QStringLiteral("rochisle")).id), Refreshed::Same);
    QCOMPARE(rowOf(QStringLiteral("sewer")).version, 7);

    // The full pass finds the archive; then a map deleted is gone when shown.
    IndexSummary full = updateIndex(*index, collectionRoots(game.gameDir(), {}), {}, nullptr,
                                    Pass::Full);
    QVERIFY(full.reread >= 1); // pack.zip, and Roch.map again while its time is that recent
    QCOMPARE(rowOf(QStringLiteral("sewer")).version, 9);
    const MapRow rochIsle = rowOf(QStringLiteral("rochisle"));
    QVERIFY(QFile::remove(game.path(QStringLiteral("game/maps/RochIsle.map"))));
    QCOMPARE(refreshMap(*index, rochIsle.id), Refreshed::Gone);
    QCOMPARE(found(*index, QStringLiteral("rochisle")), QStringList{});
    QCOMPARE(refreshMap(*index, rochIsle.id), Refreshed::Gone);
}

void TstMapIndex::removedFolderAndAdded()
{
    TestGame game;
    fill(game);
    game.write(QStringLiteral("elsewhere/far/away.map"), map(7, 0, 0, 3));
    auto index = openIndex(game);
    QVERIFY(index);
    const QString added = game.path(QStringLiteral("elsewhere"));
    QVERIFY(index->addFolder(added));
    QCOMPARE(index->addedFolders(), QStringList{added});
    QVERIFY(!update(*index, game, index->addedFolders()).error);
    QCOMPARE(found(*index, QStringLiteral("away")), QStringList{"away.map"});
    QCOMPARE(found(*index, QStringLiteral("far")), QStringList{"away.map"});
    QVERIFY(index->removeFolder(added));
    QVERIFY(!update(*index, game, index->addedFolders()).error);
    QCOMPARE(found(*index, QStringLiteral("away")), QStringList{});
    // A folder removed from the tree takes its maps along.
    QVERIFY(QDir(game.path(QStringLiteral("game/user"))).removeRecursively());
    QVERIFY(!update(*index, game).error);
    QCOMPARE(found(*index, QStringLiteral("zero")), QStringList{});
    QCOMPARE(index->mapCount(), 6);
}

void TstMapIndex::links()
{
    TestGame game;
    game.write(QStringLiteral("game/inside.map"), map());
    game.write(QStringLiteral("outside/secret.map"), map(7, 0, 0, 2));
    QVERIFY(QFile::link(game.path(QStringLiteral("outside")), game.path(QStringLiteral("game/out"))));
    QVERIFY(QFile::link(game.path(QStringLiteral("outside/secret.map")),
                        game.path(QStringLiteral("game/linked.map"))));
    QVERIFY(QFile::link(game.gameDir(), game.path(QStringLiteral("game/loop"))));
    auto index = openIndex(game);
    QVERIFY(index);
    const IndexSummary summary = update(*index, game);
    QVERIFY(!summary.error);
    QCOMPARE(found(*index, {}), QStringList{"inside.map"});
}

void TstMapIndex::unreadableFolder()
{
    QVERIFY(asUnprivilegedUser([] {
        TestGame game;
        game.write(QStringLiteral("game/open/one.map"), map());
        game.write(QStringLiteral("game/closed/two.map"), map(7, 0, 0, 2));
        QVERIFY(::chmod(QFile::encodeName(game.path(QStringLiteral("game/closed"))), 0) == 0);
        auto index = openIndex(game);
        QVERIFY(index);
        const IndexSummary summary = update(*index, game);
        ::chmod(QFile::encodeName(game.path(QStringLiteral("game/closed"))), 0700);
        QVERIFY(!summary.error);
        QCOMPARE(summary.unreadableFolders, 1);
        QCOMPARE(found(*index, {}), QStringList{"one.map"});
    }));
}

// An index of the first version (its text rows written by a trigger) is
// kept and brought on, not set aside: each map is found once.
void TstMapIndex::firstVersionKept()
{
    TestGame game;
    fill(game);
    {
        auto index = openIndex(game);
        QVERIFY(index);
        QVERIFY(!update(*index, game).error);
    }
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open((dataFolder(game) + QStringLiteral("/karten.db")).toUtf8().constData(), &db),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "DROP INDEX maps_name; CREATE TRIGGER maps_added AFTER INSERT ON maps "
                          "BEGIN INSERT INTO maptext(rowid, name, place, title, author) VALUES "
                          "(new.id, new.name, new.seek, new.title, new.author); END; "
                          "PRAGMA user_version = 1;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    game.write(QStringLiteral("game/RochNeu.map"), map(7, 0, 0, 3));
    QString notice;
    auto index = openIndex(game, &notice);
    QVERIFY(index);
    QCOMPARE(notice, QString());
    const IndexSummary summary = update(*index, game);
    QVERIFY2(!summary.error, qPrintable(summary.error.value_or(QString())));
    QCOMPARE(found(*index, QStringLiteral("roch")),
             (QStringList{"Roch.map", "RochIsle.map", "RochNeu.map"}));
}

void TstMapIndex::damagedIndex_data()
{
    QTest::addColumn<QByteArray>("sql"); // run on a fresh file; empty: garbage bytes
    QTest::newRow("garbage") << QByteArray();
    QTest::newRow("another program's database") << QByteArray("CREATE TABLE x(y);");
    QTest::newRow("a later version") << QByteArray("PRAGMA user_version = 3;");
    QTest::newRow("a table missing") << QByteArray("DROP TABLE starts;");
}

void TstMapIndex::damagedIndex()
{
    QFETCH(QByteArray, sql);
    TestGame game;
    fill(game);
    const QString file = dataFolder(game) + QStringLiteral("/karten.db");
    if (sql.isEmpty()) {
        QDir().mkpath(dataFolder(game));
        QByteArray garbage(8192, '\xa5');
        garbage.prepend("SQLite format 3");
        game.write(QStringLiteral("data/marvolt/karten.db"), garbage);
    } else {
        if (!sql.startsWith("CREATE")) {
            auto fresh = openIndex(game);
            QVERIFY(fresh);
            if (sql.startsWith("PRAGMA"))
                sql.prepend("PRAGMA application_id = 1297241676;");
        } else {
            QDir().mkpath(dataFolder(game));
        }
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QString notice;
    auto index = openIndex(game, &notice);
    QVERIFY(index);
    QVERIFY2(notice.contains(QStringLiteral("beiseitegelegt")), qPrintable(notice));
    const QStringList aside = QDir(dataFolder(game)).entryList({QStringLiteral("karten.db.beiseite-*")});
    QCOMPARE(aside.filter(QRegularExpression(QStringLiteral("beiseite-[0-9-]+$"))).size(), 1);
    QVERIFY(notice.contains(aside.filter(QRegularExpression(QStringLiteral("[0-9]$"))).first()));
    QVERIFY(!update(*index, game).error);
    QCOMPARE(found(*index, QStringLiteral("roch")), (QStringList{"Roch.map", "RochIsle.map"}));
    // Opened again, it is kept.
    index.reset();
    QString second;
    QVERIFY(openIndex(game, &second));
    QCOMPARE(second, QString());
}

void TstMapIndex::indexFileIsLink()
{
    TestGame game;
    QDir().mkpath(dataFolder(game));
    game.write(QStringLiteral("elsewhere.db"), {});
    QVERIFY(QFile::link(game.path(QStringLiteral("elsewhere.db")),
                        dataFolder(game) + QStringLiteral("/karten.db")));
    MapIndex::Opened opened = MapIndex::open(dataFolder(game));
    QVERIFY(!opened.index);
    QVERIFY(opened.error);
    QCOMPARE(game.read(QStringLiteral("elsewhere.db")), QByteArray()); // untouched
}

void TstMapIndex::privateFolder()
{
    TestGame game;
    QDir().mkpath(game.path(QStringLiteral("data/marvolt")));
    QVERIFY(::chmod(QFile::encodeName(game.path(QStringLiteral("data/marvolt"))), 0755) == 0);
    const std::optional<QString> folder = platform::privateDataFolder();
    QCOMPARE(folder.value_or(QString()), game.path(QStringLiteral("data/marvolt")));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(*folder), &st) == 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    // A link in its place is not followed.
    QVERIFY(QDir(*folder).removeRecursively());
    game.mkdir(QStringLiteral("target"));
    QVERIFY(QFile::link(game.path(QStringLiteral("target")), *folder));
    QVERIFY(!platform::privateDataFolder());
}

void TstMapIndex::favouritesAndStartsFollowTheBytes()
{
    TestGame game;
    fill(game);
    auto index = openIndex(game);
    QVERIFY(index && !update(*index, game).error);
    Query q;
    q.text = QStringLiteral("rochisle");
    const MapRow row = index->search(q).at(0);
    QVERIFY(index->setFavourite(row.hash, true));
    // A start through the start action's record, as the game was started.
    recordStarts();
    StartRecorder recorder;
    launch::StartedMap started;
    started.mapPath = game.path(QStringLiteral("game/maps/RochIsle.map"));
    started.mapName = QStringLiteral("RochIsle.map");
    started.engine = QStringLiteral("eduke32");
    recorder.started(started);
    launch::StartedMap fromZip;
    fromZip.archivePath = game.path(QStringLiteral("game/downloads/pack.zip"));
    fromZip.archiveEntry = QStringLiteral("levels/SEWER.MAP");
    fromZip.mapName = QStringLiteral("SEWER.MAP");
    fromZip.engine = QStringLiteral("DOSBox");
    fromZip.network = true;
    recorder.started(fromZip);
    // Moved and renamed: still the favourite, still played.
    game.mkdir(QStringLiteral("game/moved"));
    QVERIFY(QFile::rename(game.path(QStringLiteral("game/maps/RochIsle.map")),
                          game.path(QStringLiteral("game/moved/Insel.map"))));
    QVERIFY(!update(*index, game).error);
    Query fav;
    fav.favourites = true;
    QCOMPARE(found(*index, {}, fav), QStringList{"Insel.map"});
    Query recent;
    recent.recent = true;
    const std::vector<MapRow> starts = index->search(recent);
    QCOMPARE(starts.size(), 2u);
    QCOMPARE(starts[0].name, QStringLiteral("SEWER.MAP")); // newest first
    QCOMPARE(starts[0].startEngine, QStringLiteral("DOSBox"));
    QVERIFY(starts[0].startNetwork);
    QCOMPARE(starts[1].name, QStringLiteral("Insel.map"));
    QCOMPARE(starts[1].startEngine, QStringLiteral("eduke32"));
    QVERIFY(!starts[1].startNetwork);
    QVERIFY(starts[1].startedMs > 0);
    launch::setStartLog(nullptr);
}

// The indexer, ended with SIGKILL while it writes, leaves an index that opens,
// answers, and is brought up to date by the next run.
void TstMapIndex::killedIndexer()
{
    TestGame game;
    // More maps than one batch of the indexer holds.
    for (int i = 0; i < 9000; ++i)
        game.write(QStringLiteral("game/d%1/m%2.map").arg(i / 100).arg(i), map(7, 0, 0, 1 + i % 7));
    QDir().mkpath(dataFolder(game));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--index-child"), dataFolder(game), game.gameDir()});
    child.start();
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60000));
    QVERIFY(child.readAll().contains("committed"));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    auto index = openIndex(game);
    QVERIFY(index);
    const qint64 before = index->mapCount();
    QVERIFY2(before > 0 && before < 9000, qPrintable(QString::number(before)));
    Query all;
    all.limit = 10000;
    QCOMPARE(qint64(index->search(all).size()), before);
    const IndexSummary summary = update(*index, game);
    QVERIFY(!summary.error);
    QCOMPARE(summary.maps, 9000);
}

void TstMapIndex::stoppedIndexer()
{
    // One folder with more maps than are read ahead of the writing, and more
    // than a batch: a stop after the first batch leaves the folder to be
    // listed again, and the next run finds every map.
    TestGame game;
    for (int i = 0; i < 4500; ++i)
        game.write(QStringLiteral("game/many/m%1.map").arg(i), map(7, 0, 0, 1 + i % 7));
    game.write(QStringLiteral("game/other/last.map"), map());
    // An hour old, so that the index trusts their stamps.
    const struct timespec then[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    QDirIterator it(game.gameDir(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), then, 0) == 0);
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(game.gameDir()).constData(), then, 0) == 0);
    auto index = openIndex(game);
    QVERIFY(index);
    std::atomic_bool stop = false;
    IndexCallbacks callbacks;
    callbacks.committed = [&] { stop = true; };
    const IndexSummary first = updateIndex(*index, collectionRoots(game.gameDir(), {}), callbacks, &stop);
    QVERIFY(!first.error);
    QVERIFY(first.stopped);
    QVERIFY2(first.maps > 0 && first.maps < 4501, qPrintable(QString::number(first.maps)));
    const IndexSummary second = update(*index, game);
    QVERIFY(!second.error);
    QCOMPARE(second.maps, 4501);
    QCOMPARE(second.reread, 4501 - first.maps);
    QCOMPARE(found(*index, QStringLiteral("last")), QStringList{"last.map"});
    const IndexSummary third = update(*index, game);
    QCOMPARE(third.maps, 4501);
    QCOMPARE(third.reread, 0);
}

void TstMapIndex::fullDisk()
{
    TestGame game;
    fill(game);
    QDir().mkpath(dataFolder(game));
    TmpfsMount mount(dataFolder(game), QStringLiteral("size=300k"));
    if (!mount.mounted())
        QSKIP("needs root to mount a tmpfs");
    auto index = openIndex(game);
    QVERIFY(index);
    QVERIFY(!update(*index, game).error);
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("game/many/m%1").arg(i);
        game.write(name + QStringLiteral(".map"), map(7, 0, 0, 1 + i % 5));
        game.write(name + QStringLiteral(".txt"),
                   text("Titel " + QByteArray::number(i) + QByteArray(200, 'a' + i % 26), "b"));
    }
    const IndexSummary summary = update(*index, game);
    QVERIFY(summary.error);
    QVERIFY2(summary.error->contains(QStringLiteral("voll")), qPrintable(*summary.error));
    // The index answers, with what it held.
    QCOMPARE(found(*index, QStringLiteral("roch")), (QStringList{"Roch.map", "RochIsle.map"}));
    index.reset();
    auto again = openIndex(game);
    QVERIFY(again);
    QCOMPARE(found(*again, QStringLiteral("stadt")), QStringList{"E1L1X.MAP"});
}

// Two Marvolts at once: both update the same file; neither fails, and it holds
// every map once.
void TstMapIndex::twoWriters()
{
    TestGame game;
    for (int i = 0; i < 1500; ++i)
        game.write(QStringLiteral("game/d%1/m%2.map").arg(i / 100).arg(i), map(7, 0, 0, 1 + i % 7));
    QDir().mkpath(dataFolder(game));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--index-child"), dataFolder(game), game.gameDir(),
                 QStringLiteral("once")});
    QVERIFY(child.waitForStarted());
    auto index = openIndex(game);
    QVERIFY(index);
    const IndexSummary summary = update(*index, game);
    QVERIFY2(!summary.error, qPrintable(summary.error.value_or(QString())));
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(!update(*index, game).error);
    QCOMPARE(index->mapCount(), 1500);
    Query all;
    all.limit = 5000;
    QCOMPARE(index->search(all).size(), 1500u);
}

// The child of killedIndexer and twoWriters: runs the indexer, telling each
// batch on its output, then waits to be killed (or ends, with "once").
static int indexChild(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    MapIndex::Opened opened = MapIndex::open(QString::fromLocal8Bit(argv[2]));
    if (!opened.index)
        return 2;
    IndexCallbacks callbacks;
    const bool once = argc > 4;
    callbacks.committed = [once] {
        std::fputs("committed\n", stdout);
        std::fflush(stdout);
        if (!once) // slowed, so that the kill comes while it writes
            QThread::msleep(200);
    };
    const IndexSummary summary =
        updateIndex(*opened.index, {QString::fromLocal8Bit(argv[3])}, callbacks);
    if (argc > 4)
        return summary.error ? 1 : 0;
    for (;;)
        (void)updateIndex(*opened.index, {QString::fromLocal8Bit(argv[3])}, callbacks);
}

int main(int argc, char* argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "--index-child") == 0)
        return indexChild(argc, argv);
    QCoreApplication app(argc, argv);
    TstMapIndex test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mapindex.moc"
