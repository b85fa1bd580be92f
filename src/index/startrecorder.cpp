/*
 * Records a started map in the index: its bytes are read and hashed, and the entry goes to an
 * index opened for that call alone. A step that fails ends the attempt silently. Nothing is
 * recorded until the recorder is registered with the launcher.
 */
#include "index/startrecorder.h"

#include "index/indexer.h"
#include "index/mapindex.h"
#include "maps/archive.h"
#include "platform/paths.h"
#include "platform/regularfile.h"
#include "platform/treewalk.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

namespace collection {

namespace {

std::optional<QByteArray> mapBytes(const launch::StartedMap& map)
{
    if (!map.archivePath.isEmpty()) {
        maps::EntryBytes entry =
            maps::readArchiveEntry(map.archivePath, map.archiveIndex, map.archiveEntry, MaxMapBytes);
        if (entry.error)
            return std::nullopt;
        return std::move(entry.bytes);
    }
    QFile file;
    qint64 size = 0;
    if (!platform::openRegularFile(map.mapPath, file, size) || size > MaxMapBytes)
        return std::nullopt;
    // The file can grow after its size was checked; asking for one byte beyond the limit reveals
    // that, where reading exactly the limit would cut it short unnoticed.
    QByteArray bytes = file.read(MaxMapBytes + 1);
    if (bytes.size() > MaxMapBytes)
        return std::nullopt;
    return bytes;
}

} // namespace

void StartRecorder::started(const launch::StartedMap& map)
{
    // A record that cannot be made costs the player nothing: the game runs.
    const std::optional<QByteArray> bytes = mapBytes(map);
    const std::optional<QString> folder = platform::privateDataFolder();
    if (!bytes || !folder)
        return;
    MapIndex::Opened opened = MapIndex::open(*folder);
    if (!opened.index)
        return;
    StartEntry entry;
    entry.hash = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256);
    entry.name = map.mapName;
    // Entry e1/x.map of /m/a.zip is recorded as "/m/a.zip: e1/x.map".
    entry.place = map.archivePath.isEmpty()
                      ? platform::parentPath(map.mapPath)
                      : QStringLiteral("%1: %2").arg(map.archivePath, map.archiveEntry);
    entry.engine = map.engine;
    entry.timeMs = QDateTime::currentMSecsSinceEpoch();
    entry.network = map.network;
    (void)opened.index->recordStart(entry);
}

void recordStarts()
{
    // Static, because the launcher keeps its address for later starts; a repeated call passes the
    // same one.
    static StartRecorder recorder;
    launch::setStartLog(&recorder);
}

} // namespace collection
