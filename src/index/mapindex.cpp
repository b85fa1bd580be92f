#include "index/mapindex.h"

#include "index/texts.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QFile>

namespace collection {

const char* const MapsIndexes = "CREATE INDEX IF NOT EXISTS maps_hash ON maps(hash); "
                                "CREATE INDEX IF NOT EXISTS maps_name ON maps(name COLLATE NOCASE);";
const char* const DropMapsIndexes = "DROP INDEX IF EXISTS maps_hash; DROP INDEX IF EXISTS maps_name;";

namespace {

constexpr qint64 ApplicationId = 0x4D52564C; // "MRVL"

// A new row of `maps` gets its row of `maptext` from whoever writes it, in
// bulk (writeText in the indexer): a trigger there would be a statement of
// its own for FTS5, which writes its pending words out at every one.
// Kinds of rows in `maps`: a loose map, a map in an archive, an archive that
// holds no map (kept for its stamps only), an archive that cannot be read.
const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS roots(path TEXT PRIMARY KEY, added INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS folders(
  id INTEGER PRIMARY KEY, parent INTEGER, path TEXT NOT NULL UNIQUE, shown TEXT NOT NULL,
  mtime INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS folders_parent ON folders(parent);
CREATE TABLE IF NOT EXISTS maps(
  id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, file TEXT NOT NULL, entry TEXT NOT NULL,
  kind INTEGER NOT NULL, entryindex INTEGER NOT NULL DEFAULT 0, name TEXT NOT NULL,
  seek TEXT NOT NULL, size INTEGER NOT NULL, mtime INTEGER NOT NULL, hash BLOB,
  readable INTEGER NOT NULL, version INTEGER NOT NULL DEFAULT 0,
  dukematch INTEGER NOT NULL DEFAULT 0, coop INTEGER NOT NULL DEFAULT 0,
  fitsdos INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL DEFAULT '',
  author TEXT NOT NULL DEFAULT '', UNIQUE(folder, file, entry));
CREATE VIRTUAL TABLE IF NOT EXISTS maptext USING fts5(
  name, place, title, author, tokenize = 'unicode61 remove_diacritics 2');
CREATE TRIGGER IF NOT EXISTS maps_removed AFTER DELETE ON maps BEGIN
  DELETE FROM maptext WHERE rowid = old.id;
END;
CREATE TRIGGER IF NOT EXISTS maps_changed AFTER UPDATE OF name, seek, title, author ON maps BEGIN
  UPDATE maptext SET name = new.name, place = new.seek, title = new.title, author = new.author
  WHERE rowid = new.id;
END;
CREATE TABLE IF NOT EXISTS favourites(hash BLOB PRIMARY KEY);
CREATE TABLE IF NOT EXISTS starts(
  id INTEGER PRIMARY KEY, hash BLOB NOT NULL, name TEXT NOT NULL, place TEXT NOT NULL,
  engine TEXT NOT NULL, time INTEGER NOT NULL, network INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS starts_hash ON starts(hash);
)sql";

// What every statement of ours reads; a file that cannot answer it is not ours.
const char* const Probe =
    "SELECT m.id, m.folder, m.file, m.entry, m.kind, m.entryindex, m.name, m.seek, m.size, "
    "m.mtime, m.hash, m.readable, m.version, m.dukematch, m.coop, m.fitsdos, m.title, m.author, "
    "f.parent, f.path, f.shown, f.mtime, s.hash, s.name, s.place, s.engine, s.time, s.network, "
    "r.path, r.added, v.hash FROM maps m, folders f, starts s, roots r, favourites v, "
    "maptext t WHERE t.maptext MATCH 'x' LIMIT 0";

const char* const IndexNames =
    "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name IN ('maps_hash', 'maps_name')";

qint64 pragma(sqlite3* db, const char* sql)
{
    Stmt stmt(db, sql);
    return stmt.row() ? stmt.integer(0) : -1;
}

enum class State { Ready, Busy, SetAside };

// Makes the file ours or tells that it must be set aside.
State prepare(sqlite3* db)
{
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    {
        Stmt wal(db, "PRAGMA journal_mode = WAL");
        if (!wal.valid() || !wal.row())
            return (wal.last() & 0xff) == SQLITE_BUSY ? State::Busy : State::SetAside;
        if (wal.text(0) != QLatin1String("wal"))
            return State::SetAside;
    }
    (void)execute(db, "PRAGMA synchronous = NORMAL");
    const qint64 id = pragma(db, "PRAGMA application_id");
    const qint64 version = pragma(db, "PRAGMA user_version");
    if (id == 0 && version == 0) {
        // A new file, or one that two Marvolts begin at once: made in one transaction.
        if (execute(db, "BEGIN IMMEDIATE") != SQLITE_OK)
            return State::Busy;
        if (pragma(db, "SELECT count(*) FROM sqlite_schema") == 0) {
            const QByteArray ids = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2;")
                                       .arg(ApplicationId)
                                       .arg(MapIndex::SchemaVersion)
                                       .toLatin1();
            if (execute(db, Schema) != SQLITE_OK || execute(db, MapsIndexes) != SQLITE_OK ||
                execute(db, ids.constData()) != SQLITE_OK) {
                (void)execute(db, "ROLLBACK");
                return State::SetAside;
            }
        }
        if (execute(db, "COMMIT") != SQLITE_OK) {
            (void)execute(db, "ROLLBACK");
            return State::Busy;
        }
    } else if (id == ApplicationId && version == 1) {
        // The first version wrote the text rows through a trigger, and had
        // no index of names.
        if (execute(db, "BEGIN IMMEDIATE") != SQLITE_OK)
            return State::Busy;
        const bool migrated =
            pragma(db, "PRAGMA user_version") != 1 ||
            execute(db, "DROP TRIGGER IF EXISTS maps_added; CREATE INDEX IF NOT EXISTS maps_name "
                        "ON maps(name COLLATE NOCASE); PRAGMA user_version = 2;") == SQLITE_OK;
        if (!migrated || execute(db, "COMMIT") != SQLITE_OK) {
            (void)execute(db, "ROLLBACK");
            return migrated ? State::Busy : State::SetAside;
        }
    } else if (id != ApplicationId || version != MapIndex::SchemaVersion) {
        return State::SetAside;
    }
    Stmt probe(db, Probe);
    if (!probe.valid() || probe.step() != SQLITE_DONE)
        return State::SetAside;
    // A first index that ended early (killed, a full disk) left them out;
    // without them it still answers, only slower (so a failure here is none).
    if (pragma(db, IndexNames) < 2 && execute(db, "BEGIN IMMEDIATE") == SQLITE_OK &&
        (execute(db, MapsIndexes) != SQLITE_OK || execute(db, "COMMIT") != SQLITE_OK))
        (void)execute(db, "ROLLBACK");
    return State::Ready;
}

DbHandle openFile(const QString& path, int& code)
{
    sqlite3* db = nullptr;
    code = sqlite3_open_v2(path.toUtf8().constData(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW |
                               SQLITE_OPEN_FULLMUTEX,
                           nullptr);
    return DbHandle(db);
}

// Moves the file and its journal out of the way, under a name no later
// index takes; the new name's bare form.
std::optional<QString> setAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString aside = QStringLiteral("%1.beiseite-%2%3")
                                  .arg(path, stamp, n ? QStringLiteral("-%1").arg(n) : QString());
        if (QFile::exists(aside))
            continue;
        if (!QFile::rename(path, aside))
            return std::nullopt;
        for (const char* journal : {"-wal", "-shm"})
            if (QFile::exists(path + QLatin1String(journal)) &&
                !QFile::rename(path + QLatin1String(journal), aside + QLatin1String(journal)))
                QFile::remove(path + QLatin1String(journal));
        return platform::splitPath(aside).name;
    }
    return std::nullopt;
}

} // namespace

MapIndex::Opened MapIndex::open(const QString& folder)
{
    Opened opened;
    const QString path = platform::joinPath(folder, fileName());
    for (int attempt = 0; attempt < 3; ++attempt) {
        int code = SQLITE_OK;
        DbHandle db = openFile(path, code);
        State state = code == SQLITE_OK ? prepare(db.get()) : State::SetAside;
        if (code != SQLITE_OK && (code & 0xff) != SQLITE_NOTADB && (code & 0xff) != SQLITE_CORRUPT) {
            opened.error = text::KeinIndex.arg(QString::fromUtf8(sqlite3_errstr(code)));
            return opened;
        }
        if (state == State::Ready) {
            opened.index.reset(new MapIndex(std::move(db)));
            return opened;
        }
        if (state == State::Busy) {
            opened.error = text::KeinIndex.arg(QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)));
            return opened;
        }
        db.reset();
        const std::optional<QString> aside = setAside(path);
        if (!aside) {
            opened.error = text::KeinIndex.arg(QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
            return opened;
        }
        opened.notice = text::BeiseiteGelegt.arg(*aside);
    }
    opened.error = text::KeinIndex.arg(QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)));
    return opened;
}

namespace {

QString orderFor(const Query& query)
{
    const char* dir = query.descending ? " DESC" : "";
    QString by;
    switch (query.sort) {
    case SortBy::Best: break;
    case SortBy::Favourite:
        by = QStringLiteral("EXISTS(SELECT 1 FROM favourites WHERE hash = m.hash)%1, ")
                 .arg(QLatin1String(dir));
        break;
    case SortBy::Name: by = QStringLiteral("m.name COLLATE NOCASE%1, ").arg(QLatin1String(dir)); break;
    case SortBy::Title: by = QStringLiteral("m.title COLLATE NOCASE%1, ").arg(QLatin1String(dir)); break;
    case SortBy::Place:
        by = QStringLiteral("f.path%1, m.file%1, m.entry%1, ").arg(QLatin1String(dir));
        break;
    case SortBy::Version: by = QStringLiteral("m.version%1, ").arg(QLatin1String(dir)); break;
    case SortBy::Dukematch: by = QStringLiteral("m.dukematch%1, ").arg(QLatin1String(dir)); break;
    case SortBy::Coop: by = QStringLiteral("m.coop%1, ").arg(QLatin1String(dir)); break;
    case SortBy::Dos: by = QStringLiteral("m.fitsdos%1, ").arg(QLatin1String(dir)); break;
    case SortBy::Started: by = QStringLiteral("st.time%1, ").arg(QLatin1String(dir)); break;
    }
    if (query.recent && query.sort == SortBy::Best)
        by = QStringLiteral("st.time DESC, st.id DESC, ");
    if (query.duplicates)
        by.prepend(QStringLiteral("m.hash, "));
    return by + QStringLiteral("m.name COLLATE NOCASE, m.id");
}

// The first word typed: the best matches are the maps whose name begins
// with it (in ASCII's letter case, as SQLite's NOCASE folds it).
QString firstWord(const QString& text)
{
    return text.simplified().section(QChar(' '), 0, 0);
}

// Names that begin with `word`, as a range of the index of names (NOCASE
// compares folded bytes; no name's UTF-8 goes beyond U+10FFFF's).
const char* const NamePrefix =
    "(m.name COLLATE NOCASE >= :lo AND m.name COLLATE NOCASE < :hi)";

// The conditions of the filters, on the map `m`.
QString filtersFor(const Query& query)
{
    QString where = QStringLiteral("m.kind != 2 ");
    if (query.dukematch)
        where += QStringLiteral("AND m.dukematch > 0 ");
    if (query.coop)
        where += QStringLiteral("AND m.coop > 0 ");
    if (query.fitsDos)
        where += QStringLiteral("AND m.fitsdos ");
    if (query.favourites)
        where += QStringLiteral("AND EXISTS(SELECT 1 FROM favourites WHERE hash = m.hash) ");
    if (query.duplicates)
        where += QStringLiteral("AND m.hash IN (SELECT hash FROM maps WHERE hash IS NOT NULL "
                                "GROUP BY hash HAVING count(*) > 1) ");
    return where;
}

const char* const Columns =
    "SELECT m.id, m.name, m.title, m.author, f.path, m.file, m.entry, m.entryindex, "
    "m.readable, m.version, m.dukematch, m.coop, m.fitsdos, m.hash, "
    "EXISTS(SELECT 1 FROM favourites WHERE hash = m.hash) AS favourite, "
    "st.time, st.engine, st.network ";
const char* const Details =
    "LEFT JOIN starts st ON st.id = (SELECT max(id) FROM starts WHERE hash = m.hash) "
    "JOIN folders f ON f.id = m.folder ";

} // namespace

std::vector<MapRow> MapIndex::search(const Query& query, bool* more)
{
    const QString match = ftsQuery(query.text);
    const QString word = firstWord(query.text);
    const QString where = filtersFor(query);
    const QString text = match.isEmpty()
                             ? QString()
                             : QStringLiteral("AND m.id IN (SELECT rowid FROM maptext WHERE maptext "
                                              "MATCH :q) ");
    // Each statement asks for one row more than it shows: whether there are more.
    std::vector<QString> statements;
    if (query.recent) {
        statements.push_back(QLatin1String(Columns) +
                             QStringLiteral("FROM starts st JOIN maps m ON m.id = (SELECT min(id) "
                                            "FROM maps WHERE hash = st.hash AND kind IN (0, 1)) "
                                            "JOIN folders f ON f.id = m.folder WHERE ") +
                             where + text +
                             QStringLiteral("ORDER BY %1 LIMIT :limit").arg(orderFor(query)));
    } else if (query.sort != SortBy::Best || query.duplicates || word.isEmpty()) {
        // The limited ids first, sorted by what the sort needs; their facts after.
        statements.push_back(
            QLatin1String(Columns) +
            QStringLiteral("FROM (SELECT m.id AS id FROM maps m %1 WHERE %2 %3 ORDER BY %4 "
                           "LIMIT :limit) pick CROSS JOIN maps m ON m.id = pick.id %1 ORDER BY %4")
                .arg(QLatin1String(Details), where, text, orderFor(query)));
    } else {
        // The best matches: names that begin with the first word, in the
        // order of the index of names. Such a name matches that word by
        // itself; further words are looked up in the text index.
        const bool oneWord = !query.text.simplified().contains(QChar(' '));
        statements.push_back(QLatin1String(Columns) +
                             QStringLiteral("FROM maps m %1 WHERE %2 %3 AND %4 ORDER BY m.name "
                                            "COLLATE NOCASE, m.id LIMIT :limit")
                                 .arg(QLatin1String(Details), where,
                                      oneWord ? QString() : text, QLatin1String(NamePrefix)));
        // Then the rest of what the text index finds, by name: the text
        // index gives the rows, the limit is taken before their facts. (A
        // text of marks alone finds nothing in it: every map then.)
        if (match.isEmpty())
            statements.push_back(QLatin1String(Columns) +
                                 QStringLiteral("FROM maps m %1 WHERE %2 AND NOT %3 ORDER BY m.name "
                                                "COLLATE NOCASE, m.id LIMIT :limit")
                                     .arg(QLatin1String(Details), where, QLatin1String(NamePrefix)));
        else
            statements.push_back(
                QLatin1String(Columns) +
                QStringLiteral("FROM (SELECT m.id AS id, m.name AS name FROM maptext CROSS JOIN "
                               "maps m ON m.id = maptext.rowid WHERE maptext MATCH :q AND %2 AND "
                               "NOT %3 ORDER BY m.name COLLATE NOCASE, m.id LIMIT :limit) pick "
                               "CROSS JOIN maps m ON m.id = pick.id %1 ORDER BY pick.name "
                               "COLLATE NOCASE, pick.id")
                    .arg(QLatin1String(Details), where, QLatin1String(NamePrefix)));
    }

    std::vector<MapRow> rows;
    if (more)
        *more = false;
    const qint64 limit = qMax(0, query.limit);
    for (const QString& sql : statements) {
        const qint64 room = limit - qint64(rows.size());
        if (room < 0)
            break;
        Stmt stmt(db(), sql.toUtf8().constData());
        if (!stmt.valid())
            return rows;
        stmt.bindNamed(":q", match)
            .bindNamed(":lo", word)
            .bindNamed(":hi", word + QString::fromUcs4(U"\U0010FFFF"))
            .bindNamed(":limit", room + 1);
        while (stmt.row()) {
            if (qint64(rows.size()) == limit) {
                if (more)
                    *more = true;
                return rows;
            }
            MapRow r;
            r.id = stmt.integer(0);
            r.name = stmt.text(1);
            r.title = stmt.text(2);
            r.author = stmt.text(3);
            r.folder = stmt.text(4);
            r.file = stmt.text(5);
            r.entry = stmt.text(6);
            r.entryIndex = int(stmt.integer(7));
            r.readable = stmt.integer(8) != 0;
            r.version = int(stmt.integer(9));
            r.dukematch = int(stmt.integer(10));
            r.coop = int(stmt.integer(11));
            r.fitsDos = stmt.integer(12) != 0;
            r.hash = stmt.blob(13);
            r.favourite = stmt.integer(14) != 0;
            r.startedMs = stmt.integer(15);
            r.startEngine = stmt.text(16);
            r.startNetwork = stmt.integer(17) != 0;
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

qint64 MapIndex::mapCount()
{
    return pragma(db(), "SELECT count(*) FROM maps WHERE kind != 2");
}

bool MapIndex::setFavourite(const QByteArray& hash, bool on)
{
    if (hash.isEmpty())
        return false;
    Stmt stmt(db(), on ? "INSERT OR IGNORE INTO favourites(hash) VALUES (?)"
                       : "DELETE FROM favourites WHERE hash = ?");
    return stmt.bind(hash).run();
}

bool MapIndex::recordStart(const StartEntry& start)
{
    if (start.hash.isEmpty())
        return false;
    Stmt stmt(db(), "INSERT INTO starts(hash, name, place, engine, time, network) "
                    "VALUES (?, ?, ?, ?, ?, ?)");
    return stmt.bind(start.hash, start.name, start.place, start.engine, start.timeMs, start.network)
        .run();
}

QStringList MapIndex::addedFolders()
{
    QStringList folders;
    Stmt stmt(db(), "SELECT path FROM roots ORDER BY added, path");
    while (stmt.row())
        folders << stmt.text(0);
    return folders;
}

bool MapIndex::addFolder(const QString& path)
{
    Stmt stmt(db(), "INSERT OR IGNORE INTO roots(path, added) VALUES (?, ?)");
    return stmt.bind(platform::cleanDirPath(path), QDateTime::currentMSecsSinceEpoch()).run();
}

bool MapIndex::removeFolder(const QString& path)
{
    Stmt stmt(db(), "DELETE FROM roots WHERE path = ?");
    return stmt.bind(path).run();
}

} // namespace collection
