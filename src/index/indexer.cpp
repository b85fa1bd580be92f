/*
 * Brings the index database in step with the folders on disk. A Run walks each root with a stack
 * of opened folders; visit compares a folder's time with the stored one and takes its files as
 * known, checks them one by one, or lists it anew. Files of a newly listed folder are read by jobs
 * beside, while the run writes their outcomes in the order posted. Writing happens in transactions
 * that maybeCommit renews, and a failed write rolls back and ends the run. A folder's time is
 * written only after its files, so an interrupted folder is looked at again.
 */
#include "index/indexer.h"

#include "index/fileread.h"
#include "index/readahead.h"
#include "index/texts.h"
#include "maps/archive.h"
#include "platform/paths.h"
#include "platform/treewalk.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <deque>
#include <map>
#include <vector>

namespace collection {

// The game directory comes first, blank entries are dropped, and of two spellings of one folder
// the first is kept, compared by the platform's letter case rule. A root inside another root stays
// in the list; the walk itself sees to it that its folders are not visited twice.
QStringList collectionRoots(const QString& gameDir, const QStringList& added)
{
    QStringList roots;
    for (const QString& folder : QStringList{gameDir} + added) {
        if (folder.trimmed().isEmpty())
            continue;
        const QString clean = platform::cleanDirPath(folder);
        if (!roots.contains(clean, platform::pathCaseSensitivity()))
            roots << clean;
    }
    return roots;
}

namespace {

// A time within this of the run's start may still change without showing:
// file systems stamp in steps (FAT in two seconds). Such a stamp is kept as
// unknown, and the file or folder is looked at again next time.
constexpr qint64 StampStepNs = 2'000'000'000;
// A transaction ends after this many maps or this many milliseconds, whichever comes first. Both
// are looked at only between files, so one slow archive can stretch a batch.
constexpr int BatchMaps = 4000;
constexpr qint64 BatchMs = 250;

// The length test leaves out a file called just ".map".
bool isMapName(const QString& name)
{
    return name.endsWith(QLatin1String(".map"), Qt::CaseInsensitive) && name.size() > 4;
}

// What became of one file of a listed folder, read beside the writing.
struct FileOutcome {
    // Gone is the default, so an empty outcome from readOne means that the file is no longer
    // there.
    enum class What { Same, Gone, Read } what = What::Gone;
    std::vector<NewRow> rows; // Read: the file's rows
};

// Files read ahead of the writing: enough to keep the reading busy while a
// batch is written, few enough that what waits stays small.
constexpr qsizetype ReadAheadChunk = 64;
// Together with the chunk size this bounds what waits to 16 * 64 = 1024 files.
constexpr std::size_t ReadAheadChunks = 16;
constexpr std::size_t ListedFolders = 16; // each holds its folder open

// One update or one refresh, with the state it needs; it is made anew for each. It keeps the
// callbacks by reference and the stop flag by pointer, so both must outlive it.
class Run {
public:
    Run(MapIndex& index, const IndexCallbacks& callbacks, const std::atomic_bool* stop, Pass pass)
        : m_db(index.db()), m_callbacks(callbacks), m_stop(stop), m_pass(pass),
          m_trustBefore(QDateTime::currentMSecsSinceEpoch() * 1'000'000 - StampStepNs)
    {
    }

    IndexSummary run(const QStringList& roots, qint64 estimate);
    Refreshed refresh(qint64 id);

private:
    // A folder already opened but not yet visited; parent is empty for a root.
    struct Pending {
        platform::WalkFolder folder;
        std::optional<qint64> parent;
        QString shown;
    };
    // What the index holds of one file. All rows of an archive share size and time, so one record
    // stands for them.
    struct Known {
        qint64 size = 0, mtime = -1;
        int maps = 0; // rows that are maps (not an archive's stamp row)
    };

    bool failed(int code);
    bool writeText();
    bool write(Stmt& stmt);
    bool begin();
    bool commit();
    bool maybeCommit();
    void progress();
    bool removeTree(const QString& path);
    bool removeFile(qint64 folder, const QString& file);
    bool insert(qint64 folder, const NewRow& row);
    bool visit(Pending pending, std::vector<Pending>& stack);
    void openSubs(const Pending& pending, const QStringList& names, std::vector<Pending>& stack,
                  qint64 folder);
    bool readLoose(const platform::WalkFolder& dir, qint64 folder, const QString& shown,
                   const QString& name, const QHash<QString, QString>& texts, bool known);
    bool readArchive(const platform::WalkFolder& dir, qint64 folder, const QString& shown,
                     const QString& name, const platform::FileStamp& stamp, bool known);
    bool store(qint64 folder, const QString& name, bool known, std::vector<NewRow> rows);
    // A listed folder whose files are read beside and written as they come;
    // its stamp is kept once they all are in.
    struct Listed {
        platform::WalkFolder dir;
        QString shown;
        qint64 folder = 0, mtimeNs = 0;
        QStringList files;
        std::map<QString, Known> known;
        QHash<QString, QString> texts;
        // Positions in files, with taken <= posted <= files.size(): up to posted they are handed
        // to the jobs, up to taken their outcomes are written.
        qsizetype posted = 0, taken = 0;
    };
    void post();
    bool takeChunk();
    // Another folder is visited only while there is room for more jobs and the last listed folder
    // has been handed over whole. This bounds both the bytes waiting and the folders held open,
    // and keeps the jobs in folder order.
    bool mayVisit() const
    {
        return m_ahead.waiting() < ReadAheadChunks && m_listed.size() < ListedFolders &&
               (m_listed.empty() || m_listed.back().posted == m_listed.back().files.size());
    }
    // -1 stands for an unknown time. It makes the later comparisons fail, so the file or folder is
    // examined again.
    qint64 stampOf(qint64 mtime) const { return mtime < m_trustBefore ? mtime : -1; }
    bool stopped() const { return m_stop && m_stop->load(); }

    // The statements of the run, each prepared once and ready for its values.
    Stmt& cached(const char* sql)
    {
        // The key is the address of the SQL text, not its content, so only string literals belong
        // here. References into a std::map stay valid when more are added, so callers may hold one
        // while fetching another. Fetching the same one again restarts it, so its rows must have
        // been read by then.
        auto it = m_statements.find(sql);
        if (it == m_statements.end())
            it = m_statements.emplace(sql, Stmt(m_db, sql)).first;
        it->second.reset();
        return it->second;
    }

    sqlite3* m_db;
    std::map<const char*, Stmt> m_statements;
    const IndexCallbacks& m_callbacks;
    const std::atomic_bool* m_stop;
    Pass m_pass;
    qint64 m_trustBefore;
    qint64 m_estimate = 0, m_seen = 0;
    IndexSummary m_summary;
    // Volume and node of each folder met in this run, over all roots.
    QSet<QPair<quint64, quint64>> m_visited;
    int m_sinceCommit = 0;
    QElapsedTimer m_batch;
    bool m_inTransaction = false;
    std::deque<Listed> m_listed; // in the order their files are posted
    ReadAhead<std::vector<FileOutcome>> m_ahead;
    qint64 m_firstNew = 0; // the first row of `maps` made since the text rows were written
    QChar m_sep = platform::separator();
};

// Keeps the first error, since later ones tend to follow from it, and returns false so that
// callers can pass it straight on. The rollback takes the new rows with it, so the mark for their
// text rows is cleared as well.
bool Run::failed(int code)
{
    if (!m_summary.error)
        m_summary.error = isFull(code) ? text::DiskVoll
                                       : text::SchreibFehler.arg(QString::fromUtf8(sqlite3_errstr(code)));
    if (m_inTransaction)
        (void)execute(m_db, "ROLLBACK");
    m_inTransaction = false;
    m_firstNew = 0;
    return false;
}

// For statements whose rows are not wanted. One that could not be prepared has no code of its own,
// so the connection's last error is reported for it.
bool Run::write(Stmt& stmt)
{
    if (stmt.valid() && stmt.run())
        return true;
    return failed(stmt.valid() ? stmt.last() : sqlite3_errcode(m_db));
}

// IMMEDIATE takes the write lock at the start, so a database that another connection is writing
// fails here and not halfway through a batch.
bool Run::begin()
{
    const int code = execute(m_db, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK)
        return failed(code);
    m_inTransaction = true;
    m_sinceCommit = 0;
    m_batch.start();
    return true;
}

// The text rows of the maps made in this transaction, in one statement: row
// ids only grow, and a row removed since has taken its text row with it.
bool Run::writeText()
{
    // 0 means that no map row was made in this transaction.
    if (!m_firstNew)
        return true;
    // If the first new row was 501 and the last is 540, this one statement makes the text rows for
    // all that are left of those 40.
    Stmt& stmt = cached("INSERT INTO maptext(rowid, name, place, title, author) "
                        "SELECT id, name, seek, title, author FROM maps WHERE id >= ?");
    stmt.bind(m_firstNew);
    m_firstNew = 0;
    return write(stmt);
}

// The text rows go in before the COMMIT, so that a map and its text row become visible together.
// The callback comes after it, when other connections can see the new rows.
bool Run::commit()
{
    if (!writeText())
        return false;
    const int code = execute(m_db, "COMMIT");
    if (code != SQLITE_OK)
        return failed(code);
    m_inTransaction = false;
    if (m_callbacks.committed)
        m_callbacks.committed();
    return true;
}

// Called between files, where the rows of each file are complete. A true result means that a
// transaction is open again; after false none is, and the caller must end the run.
bool Run::maybeCommit()
{
    if (m_sinceCommit < BatchMaps && m_batch.elapsed() < BatchMs)
        return true;
    progress();
    return commit() && begin();
}

void Run::progress()
{
    // The total is kept from falling below what is done: with an estimate of 100, 120 files seen
    // and 130 maps read it reports 130 of 130, as archives may hold many maps each.
    if (m_callbacks.progress)
        m_callbacks.progress(m_summary.read, qMax(qMax(m_estimate, m_seen), m_summary.read));
}

bool Run::removeTree(const QString& path)
{
    // The folder and everything below it: its path, and those that begin
    // with it and a separator (the range up to the character after it).
    const QString below = path + m_sep;
    // With '/' the next character is '0', so for "/a/b" the range holds "/a/b/c" but neither
    // "/a/b-x", which sorts before it, nor "/a/b2", which sorts after.
    const QString beyond = path + QChar(m_sep.unicode() + 1);
    Stmt maps(m_db, "DELETE FROM maps WHERE folder IN (SELECT id FROM folders WHERE path = ? "
                    "OR (path > ? AND path < ?))");
    Stmt folders(m_db, "DELETE FROM folders WHERE path = ? OR (path > ? AND path < ?)");
    maps.bind(path, below, beyond);
    folders.bind(path, below, beyond);
    // The maps go first, because their statement finds them through the folder rows that the
    // second one deletes.
    return write(maps) && write(folders);
}

// Takes out every row of the file, which for an archive means all the maps in it.
bool Run::removeFile(qint64 folder, const QString& file)
{
    Stmt& stmt = cached("DELETE FROM maps WHERE folder = ? AND file = ?");
    stmt.bind(folder, file);
    return write(stmt);
}

bool Run::insert(qint64 folder, const NewRow& r)
{
    Stmt& stmt = cached(
              "INSERT INTO maps(folder, file, entry, kind, entryindex, name, seek, size, mtime, "
              "hash, readable, version, dukematch, coop, fitsdos, title, author) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    stmt.bind(folder, r.file, r.entry, r.kind, r.entryIndex, r.name, r.seek, r.size, r.mtime,
              r.hash, r.readable, r.version, r.dukematch, r.coop, r.fitsDos, r.title, r.author);
    if (!write(stmt))
        return false;
    // Only the first row of the transaction is marked; writeText takes everything from there on.
    if (!m_firstNew)
        m_firstNew = sqlite3_last_insert_rowid(m_db);
    // The stamp row of an archive without maps is no map, so it counts neither as read nor towards
    // the batch.
    if (r.kind != 2) {
        ++m_summary.read;
        ++m_sinceCommit;
    }
    return true;
}

bool Run::readLoose(const platform::WalkFolder& dir, qint64 folder, const QString& shown,
                    const QString& name, const QHash<QString, QString>& texts, bool known)
{
    std::optional<NewRow> row = readLooseMap(dir, shown, name, texts, MaxMapBytes);
    // If the file was not in the index there is nothing to take out, and that is a success.
    if (!row)
        return !known || removeFile(folder, name); // gone, or no regular file
    return store(folder, name, known, {std::move(*row)});
}

bool Run::readArchive(const platform::WalkFolder& dir, qint64 folder, const QString& shown,
                      const QString& name, const platform::FileStamp& stamp, bool known)
{
    return store(folder, name, known, readArchiveMaps(dir, shown, name, stamp, MaxMapBytes));
}

// Replaces a file's rows: the old ones are deleted before the new ones go in, or the file would
// stand there twice. No commit happens in between, so other connections see either the old rows or
// the new ones. Times too recent to trust become -1 here, as the reading hands them over unjudged.
bool Run::store(qint64 folder, const QString& name, bool known, std::vector<NewRow> rows)
{
    ++m_summary.reread;
    if (known && !removeFile(folder, name))
        return false;
    for (NewRow& row : rows) {
        row.mtime = stampOf(row.mtime);
        if (!insert(folder, row))
            return false;
    }
    return true;
}

// Handles one folder and puts its sub-folders on the stack. False means that the database failed
// and the run must end; a folder that cannot be read, or a stop, returns true and is noted in the
// summary.
bool Run::visit(Pending pending, std::vector<Pending>& stack)
{
    const platform::WalkFolder& dir = pending.folder;
    // Taken before the folder is listed: if something is added while its files are read, the
    // stored time is the older one and the folder shows as changed in the next run.
    const platform::FolderStamp stamp = dir.stamp();
    // A node of 0 is not taken for an identity, otherwise all folders that report it would pass
    // for the same one.
    if (m_visited.contains({stamp.id.volume, stamp.id.node}) && stamp.id.node != 0)
        return true; // met already, under another root or through a mount
    m_visited.insert({stamp.id.volume, stamp.id.node});

    qint64 folder = 0, knownMtime = -1;
    {
        Stmt& find = cached("SELECT id, mtime FROM folders WHERE path = ?");
        find.bind(dir.path());
        if (find.row()) {
            folder = find.integer(0);
            knownMtime = find.integer(1);
        } else {
            // The time starts as -1, so a folder whose files never all got in does not count as
            // unchanged later.
            Stmt& add = cached("INSERT INTO folders(parent, path, shown, mtime) VALUES (?, ?, ?, -1)");
            if (pending.parent)
                add.bind(*pending.parent, dir.path(), pending.shown);
            else
                add.bind(std::nullopt, dir.path(), pending.shown);
            if (!write(add))
                return false;
            folder = sqlite3_last_insert_rowid(m_db);
        }
    }
    // A folder's time changes when names are added, removed or renamed in it, not when a file in
    // it is rewritten in place. So an equal time vouches for the names alone, and a pass other
    // than Quick still checks each file.
    const bool unchanged = knownMtime != -1 && knownMtime == stamp.mtimeNs;
    if (unchanged && m_pass == Pass::Quick) {
        // Its files as the index knows them; its sub-folders are looked at.
        Stmt& count = cached("SELECT count(*) FROM maps WHERE folder = ? AND kind != 2");
        count.bind(folder);
        if (count.row())
            m_summary.read += count.integer(0);
        Stmt& subs = cached("SELECT path FROM folders WHERE parent = ?");
        subs.bind(folder);
        QStringList subfolders;
        // The folder is not listed here, so the names come from the paths stored for its children.
        while (subs.row())
            subfolders << platform::splitPath(subs.text(0)).name;
        openSubs(pending, subfolders, stack, folder);
        return true;
    }
    // What the index knows of the folder's files.
    std::map<QString, Known> known;
    {
        Stmt& rows = cached("SELECT file, kind, size, mtime FROM maps WHERE folder = ?");
        rows.bind(folder);
        while (rows.row()) {
            // An archive has a row for each map; they fall together in one record, and only the
            // count of maps adds up.
            Known& k = known[rows.text(0)];
            k.size = rows.integer(2);
            k.mtime = rows.integer(3);
            if (rows.integer(1) != 2)
                ++k.maps;
        }
    }

    QStringList files, subfolders;
    QHash<QString, QString> texts; // lower-case name of a .txt, its spelling
    bool listed = false;
    // Lists the folder and sorts the names into maps and archives, texts, and sub-folders. The
    // lists are emptied only after the listing has succeeded.
    const auto listNow = [&]() -> bool {
        std::vector<platform::WalkFolder::Entry> entries;
        if (!dir.list(entries))
            return false;
        listed = true;
        files.clear();
        subfolders.clear();
        for (const auto& e : entries) {
            if (e.kind == platform::WalkFolder::Kind::Folder)
                subfolders << e.name;
            else if (e.kind == platform::WalkFolder::Kind::File) {
                if (isMapName(e.name) || maps::isArchiveName(e.name.toUtf8()))
                    files << e.name;
                else if (e.name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
                    texts.insert(e.name.toLower(), e.name);
            }
        }
        return true;
    };
    if (unchanged) {
        // The names cannot have changed, so the index supplies them and the listing is saved.
        for (const auto& [file, k] : known)
            files << file;
        Stmt& subs = cached("SELECT path FROM folders WHERE parent = ?");
        subs.bind(folder);
        while (subs.row())
            subfolders << platform::splitPath(subs.text(0)).name;
    } else {
        if (!listNow()) {
            ++m_summary.unreadableFolders;
            return true; // passed over; what the index knew of it stays
        }
        // Counts files, not maps: what an archive holds is not known before it is read.
        m_seen += files.size();
        // Files and folders that are gone.
        for (const auto& [file, k] : known)
            if (!files.contains(file) && !removeFile(folder, file))
                return false;
        Stmt& subs = cached("SELECT path FROM folders WHERE parent = ?");
        subs.bind(folder);
        QStringList gone;
        QSet<QString> present(subfolders.begin(), subfolders.end());
        while (subs.row()) {
            const QString path = subs.text(0);
            // Each known sub-folder is struck from the set if it was found on disk. What cannot be
            // struck is gone, and what remains in the set at the end is new.
            if (!present.remove(platform::splitPath(path).name))
                gone << path;
        }
        // The paths were collected first so that no folder rows are deleted while the query over
        // them is still being read.
        for (const QString& path : gone)
            if (!removeTree(path))
                return false;
        // The new ones are known from now on, so that a run that ends early
        // finds them next time even where this folder then looks unchanged.
        for (const QString& name : present) {
            Stmt& add = cached("INSERT OR IGNORE INTO folders(parent, path, shown, mtime) "
                           "VALUES (?, ?, ?, -1)");
            add.bind(folder, platform::joinPath(dir.path(), name),
                     pending.shown + QChar('/') + name);
            if (!write(add))
                return false;
        }
    }

    if (listed) {
        // The folder's time goes along but is not written yet; takeChunk does that after the last
        // file. The folder object is passed as well, since the jobs read through it.
        m_listed.push_back({dir, pending.shown, folder, stamp.mtimeNs, std::move(files),
                            std::move(known), std::move(texts)});
        post();
        openSubs(pending, subfolders, stack, folder);
        return true;
    }
    for (const QString& file : files) {
        if (stopped()) {
            m_summary.stopped = true;
            return true;
        }
        const auto k = known.find(file);
        if (k == known.end() && listed && isMapName(file)) {
            // New: read at once, its stamp taken from its handle.
            if (!readLoose(dir, folder, pending.shown, file, texts, false) || !maybeCommit())
                return false;
            continue;
        }
        const std::optional<platform::FileStamp> now = dir.fileStamp(file);
        if (!now) {
            // Gone since the index saw it, so its rows go too.
            if (k != known.end() && !removeFile(folder, file))
                return false;
            continue;
        }
        // Same size and same trusted time: the file is not read, and its maps are counted from the
        // index, 12 for an archive with 12 map rows.
        if (k != known.end() && k->second.mtime != -1 && k->second.size == now->size &&
            k->second.mtime == now->modifiedNs) {
            m_summary.read += k->second.maps;
            continue;
        }
        bool ok = false;
        if (isMapName(file)) {
            if (!listed && !listNow()) {
                ++m_summary.unreadableFolders;
                return true;
            }
            ok = readLoose(dir, folder, pending.shown, file, texts, k != known.end());
        } else {
            ok = readArchive(dir, folder, pending.shown, file, *now, k != known.end());
        }
        if (!ok || !maybeCommit())
            return false;
    }

    Stmt& done = cached("UPDATE folders SET mtime = ? WHERE id = ?");
    // If the folder itself changed within the last two seconds before the run, -1 is stored and
    // the next run lists it again.
    done.bind(stampOf(stamp.mtimeNs), folder);
    if (!write(done))
        return false;
    openSubs(pending, subfolders, stack, folder);
    return true;
}

namespace {

// Runs inside a job, so it works only on what it is given and touches neither the database nor the
// Run. A file the index knows, and any archive, has its stamp looked at first; a known file that
// matches is not read at all.
FileOutcome readOne(const platform::WalkFolder& dir, const QString& shown,
                    const QHash<QString, QString>& texts, const QString& file, bool wasKnown,
                    qint64 knownSize, qint64 knownMtime)
{
    using What = FileOutcome::What;
    const bool isMap = isMapName(file);
    std::optional<platform::FileStamp> now;
    if (wasKnown || !isMap) {
        now = dir.fileStamp(file);
        if (!now)
            return {};
        // A stored time of -1 fails this test even if the size is equal, so such a file is read
        // again.
        if (wasKnown && knownMtime != -1 && knownSize == now->size && knownMtime == now->modifiedNs)
            return {What::Same, {}};
        if (!isMap)
            return {What::Read, readArchiveMaps(dir, shown, file, *now, MaxMapBytes)};
    }
    // A new map is read at once, its stamp taken from its handle.
    std::optional<NewRow> row = readLooseMap(dir, shown, file, texts, MaxMapBytes);
    if (!row)
        return {};
    FileOutcome read{What::Read, {}};
    read.rows.push_back(std::move(*row));
    return read;
}

} // namespace

// The next files of the listed folders handed to the thread beside, a few to
// a job, so that handing them over costs little beside reading them.
void Run::post()
{
    for (Listed& l : m_listed) {
        // A folder of 150 files goes out as jobs of 64, 64 and 22. A job never spans two folders,
        // which takeChunk relies on. When the limit on waiting jobs is reached the rest stays for
        // the next call.
        while (l.posted < l.files.size() && m_ahead.waiting() < ReadAheadChunks) {
            // A copy of what the index knows of the file, so that the job need not look into the
            // folder's record while the run is using it.
            struct File {
                QString name;
                bool known = false;
                qint64 size = 0, mtime = -1;
            };
            std::vector<File> chunk;
            const qsizetype end = qMin(l.files.size(), l.posted + ReadAheadChunk);
            for (; l.posted < end; ++l.posted) {
                const QString& name = l.files[l.posted];
                const auto k = l.known.find(name);
                if (k == l.known.end())
                    chunk.push_back({name});
                else
                    chunk.push_back({name, true, k->second.size, k->second.mtime});
            }
            // Everything is captured by value, since the record in m_listed may be dropped while
            // the job is still waiting or running.
            m_ahead.post([dir = l.dir, shown = l.shown, texts = l.texts, chunk = std::move(chunk)] {
                std::vector<FileOutcome> outcomes;
                outcomes.reserve(chunk.size());
                for (const File& f : chunk)
                    outcomes.push_back(readOne(dir, shown, texts, f.name, f.known, f.size, f.mtime));
                return outcomes;
            });
        }
    }
}

// What became of the oldest files handed over, written; a folder whose files
// are all in gets its stamp.
bool Run::takeChunk()
{
    using What = FileOutcome::What;
    // There must be a listed folder. Jobs are posted folder by folder and taken in the same order,
    // so the oldest outcomes belong to the front one.
    Listed& l = m_listed.front();
    // A folder without maps or archives has nothing to take and goes straight on to its stamp.
    if (l.taken < l.posted) {
        std::vector<FileOutcome> outcomes = m_ahead.take();
        for (FileOutcome& outcome : outcomes) {
            // Leaving in the middle of a chunk loses only reading: the folder's time has not been
            // written, so the next run lists it again.
            if (stopped()) {
                m_summary.stopped = true;
                return true;
            }
            // Outcomes carry no names; the position alone ties each one to its file, so taken must
            // advance exactly once for each.
            const QString& file = l.files[l.taken++];
            const auto k = l.known.find(file);
            const bool wasKnown = k != l.known.end();
            switch (outcome.what) {
            case What::Same:
                // readOne gives Same only for a file the index knew, so k is a real entry here.
                m_summary.read += k->second.maps;
                break;
            case What::Gone:
                if (wasKnown && !removeFile(l.folder, file))
                    return false;
                break;
            case What::Read:
                if (!store(l.folder, file, wasKnown, std::move(outcome.rows)) || !maybeCommit())
                    return false;
                break;
            }
        }
    }
    // Reached only when every file has been posted and its outcome written, as taken cannot pass
    // posted.
    if (l.taken == l.files.size()) {
        Stmt& done = cached("UPDATE folders SET mtime = ? WHERE id = ?");
        done.bind(stampOf(l.mtimeNs), l.folder);
        if (!write(done))
            return false;
        // The reference l ends with this, so nothing below may use it.
        m_listed.pop_front();
    }
    // Taking a chunk made room among the waiting jobs, which is filled again at once.
    post();
    return true;
}

// Opens each sub-folder through its parent's open folder, not by its full path. The last one put
// on the stack is visited first, so the walk goes deep before it goes wide.
void Run::openSubs(const Pending& pending, const QStringList& names, std::vector<Pending>& stack,
                   qint64 folder)
{
    for (const QString& name : names) {
        platform::RunTimeError error;
        if (std::optional<platform::WalkFolder> sub = pending.folder.openSub(name, &error))
            stack.push_back({std::move(*sub), folder, pending.shown + QChar('/') + name});
        else if (error.code != platform::err::PathNotFound &&
                 error.code != platform::err::FileNotFound)
            ++m_summary.unreadableFolders; // gone since the listing is no fault
    }
}

// Texts by lower-case name, as the reading of loose maps looks them up. Of two names that differ
// only in letter case the later one stays.
QHash<QString, QString> textsOf(const std::vector<platform::WalkFolder::Entry>& entries)
{
    QHash<QString, QString> texts;
    for (const auto& e : entries)
        if (e.kind == platform::WalkFolder::Kind::File &&
            e.name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            texts.insert(e.name.toLower(), e.name);
    return texts;
}

// Looks again at the one file behind a map's row. If it changed, all rows of that file are
// replaced, for an archive those of every map in it, so after Changed the old id need not lead to
// the map any more.
Refreshed Run::refresh(qint64 id)
{
    qint64 folder = 0, size = 0, mtime = -1;
    QString path, shown, file;
    {
        Stmt& row = cached("SELECT f.id, f.path, f.shown, m.file, m.size, m.mtime FROM maps m "
                           "JOIN folders f ON f.id = m.folder WHERE m.id = ?");
        row.bind(id);
        if (!row.row())
            return Refreshed::Gone; // taken out meanwhile
        folder = row.integer(0);
        path = row.text(1);
        shown = row.text(2);
        file = row.text(3);
        size = row.integer(4);
        mtime = row.integer(5);
    }
    const std::optional<platform::WalkFolder> dir = platform::WalkFolder::openRoot(path);
    if (!dir)
        return Refreshed::Failed; // a folder out of reach (unmounted) keeps its rows
    const std::optional<platform::FileStamp> now = dir->fileStamp(file);
    // Decided before a transaction is begun, so the common case of an unchanged file takes no
    // write lock.
    if (now && mtime != -1 && now->size == size && now->modifiedNs == mtime)
        return Refreshed::Same;
    if (!begin())
        return Refreshed::Failed;
    bool ok = false;
    if (!now) {
        ok = removeFile(folder, file);
    } else if (isMapName(file)) {
        std::vector<platform::WalkFolder::Entry> entries;
        (void)dir->list(entries); // a map without its text when the folder cannot be listed
        // Known is true because the row was just found, so the old rows are removed before the new
        // one goes in.
        ok = readLoose(*dir, folder, shown, file, textsOf(entries), true);
    } else {
        ok = readArchive(*dir, folder, shown, file, *now, true);
    }
    if (!ok || !commit())
        return Refreshed::Failed;
    return now ? Refreshed::Changed : Refreshed::Gone;
}

// A failure ends the run early with the error in the summary; batches committed before it stay in
// the index.
IndexSummary Run::run(const QStringList& roots, qint64 estimate)
{
    m_estimate = estimate;
    if (!begin())
        return m_summary;
    // Into an empty index the maps' own indexes are made once at the end:
    // far cheaper than keeping them up for each row.
    bool first = false;
    {
        Stmt empty(m_db, "SELECT NOT EXISTS(SELECT 1 FROM maps)");
        first = empty.row() && empty.integer(0) != 0;
    }
    if (first) {
        const int code = execute(m_db, DropMapsIndexes);
        if (code != SQLITE_OK) {
            (void)failed(code);
            return m_summary;
        }
    }
    // Folders no longer in the collection.
    {
        Stmt tops(m_db, "SELECT path FROM folders WHERE parent IS NULL");
        QStringList gone;
        // Compared as exact text. The paths are gathered before anything is deleted, as the query
        // is still reading the same table.
        while (tops.row())
            if (!roots.contains(tops.text(0)))
                gone << tops.text(0);
        for (const QString& path : gone)
            if (!removeTree(path))
                return m_summary;
    }
    for (const QString& root : roots) {
        platform::RunTimeError error;
        std::optional<platform::WalkFolder> top = platform::WalkFolder::openRoot(root, &error);
        if (!top) {
            // A root that cannot be opened keeps what the index has of it, so a drive that is not
            // mounted does not lose its maps.
            ++m_summary.unreadableFolders;
            continue;
        }
        std::vector<Pending> stack;
        // The shown path starts at the root's own name: for the root "/games/maps" its folder
        // "new" is shown as "maps/new".
        stack.push_back({std::move(*top), std::nullopt, platform::splitPath(root).name});
        // Goes on until no folder waits for its visit and no listed one for its files, so the next
        // root starts with both empty.
        while (!stack.empty() || !m_listed.empty()) {
            // Visiting is preferred while there is room; otherwise outcomes are written, which
            // makes room. When visiting is held back there is a listed folder for takeChunk, since
            // the jobs waiting belong to one.
            if (!stack.empty() && mayVisit()) {
                Pending next = std::move(stack.back());
                stack.pop_back();
                if (!visit(std::move(next), stack))
                    return m_summary;
            } else if (!takeChunk()) {
                return m_summary;
            }
            if (m_summary.stopped)
                break;
        }
        if (m_summary.stopped)
            break;
    }
    // Stopped: what was read ahead is let go.
    m_listed.clear();
    m_ahead.drop();
    progress();
    // A stopped run comes through here as well, so the indexes dropped at the start are made again
    // and what was read is committed.
    if (first) {
        const int code = execute(m_db, MapsIndexes);
        if (code != SQLITE_OK) {
            (void)failed(code);
            return m_summary;
        }
    }
    (void)commit();
    return m_summary;
}

} // namespace

// The number of maps in the index before the run serves as the estimate for the progress. It is
// counted again afterwards, so the summary tells what the index really holds, also after a stop or
// an error.
IndexSummary updateIndex(MapIndex& index, const QStringList& roots, const IndexCallbacks& callbacks,
                         const std::atomic_bool* stop, Pass pass)
{
    Run run(index, callbacks, stop, pass);
    IndexSummary summary = run.run(roots, index.mapCount());
    summary.maps = index.mapCount();
    return summary;
}

// Uses a Run without callbacks and without a stop flag, so it cannot be interrupted. The pass
// given has no effect, since only visit looks at it.
Refreshed refreshMap(MapIndex& index, qint64 id)
{
    const IndexCallbacks none;
    Run run(index, none, nullptr, Pass::Full);
    return run.refresh(id);
}

} // namespace collection
