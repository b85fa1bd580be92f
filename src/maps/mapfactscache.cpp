#include "maps/mapfactscache.h"

#include "platform/regularfile.h"

namespace maps {

MapFactsCache::MapFactsCache(qsizetype maxLines) : m_entries(maxLines) {}

std::shared_ptr<const MapFacts> MapFactsCache::facts(const QString& path)
{
    const std::optional<platform::FileStamp> stamp = platform::regularFileStamp(path);
    if (!stamp)
        return nullptr;
    if (const Entry* known = m_entries.object(path);
        known && known->size == stamp->size && known->mtimeNs == stamp->modifiedNs)
        return known->facts;

    auto facts = std::make_shared<MapFacts>();
    facts->size = stamp->size;
    facts->info = readMapInfo(path);
    ++m_reads;
    auto entry = std::make_unique<Entry>(Entry{stamp->size, stamp->modifiedNs, facts});
    // Each entry costs at least one, so the cache also bounds many small files.
    const qsizetype cost = 1 + (facts->info ? qsizetype(facts->info->lines.size()) : 0);
    m_entries.insert(path, entry.release(), cost); // the cache owns it from here
    return facts;
}

} // namespace maps
