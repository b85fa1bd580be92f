#include "index/indexedmaps.h"

#include "index/mapindex.h"
#include "index/sqlite.h"
#include "platform/paths.h"
#include "platform/regularfile.h"
#include "platform/treewalk.h"

#include <QCryptographicHash>
#include <QFile>

namespace collection {

namespace {

// Build maps stay far below this; a larger file is no map of the index's.
constexpr qint64 MaxMapBytes = 64 * 1024 * 1024;

// Whether the regular file at `path` has the bytes of `sha256` now.
bool holds(const QString& path, const QByteArray& sha256)
{
    QFile file;
    qint64 size = 0;
    if (!platform::openRegularFile(path, file, size) || size > MaxMapBytes)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return false;
    return hash.result() == sha256;
}

} // namespace

struct IndexedMaps::Db {
    DbHandle db;
    Stmt byHash;
};

IndexedMaps::IndexedMaps(const QString& indexFile, const QString& gameDir)
    : m_db(std::make_unique<Db>()), m_gameDir(gameDir)
{
    sqlite3* db = nullptr;
    if (indexFile.isEmpty() ||
        sqlite3_open_v2(indexFile.toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    m_db->db.reset(db);
    sqlite3_busy_timeout(db, 2000);
    // Loose maps only (kind 0): an archive's map has no file of its own to use.
    m_db->byHash = Stmt(db, "SELECT f.path, m.file FROM maps m JOIN folders f ON f.id = m.folder "
                            "WHERE m.hash = ?1 AND m.kind = 0 AND m.readable = 1 LIMIT 8");
}

IndexedMaps::~IndexedMaps() = default;

std::optional<QString> IndexedMaps::pathWithHash(const QByteArray& sha256)
{
    if (std::optional<QString> here = m_gameDir.pathWithHash(sha256))
        return here;
    Stmt& query = m_db->byHash;
    if (!query.valid())
        return std::nullopt;
    query.reset();
    query.bind(sha256);
    std::optional<QString> found;
    while (!found && query.row()) {
        const QString path = platform::joinPath(query.text(0), query.text(1));
        if (holds(path, sha256))
            found = path;
    }
    query.reset();
    return found;
}

QString IndexedMaps::defaultIndexFile()
{
    const std::optional<QString> folder = platform::privateDataFolder(nullptr);
    return folder ? platform::joinPath(*folder, MapIndex::fileName()) : QString();
}

} // namespace collection
