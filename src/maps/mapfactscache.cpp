#include "maps/mapfactscache.h"

#include "platform/paths.h"

#include <sys/stat.h>

namespace maps {

MapFactsCache::MapFactsCache(qsizetype maxLines) : m_entries(maxLines) {}

std::shared_ptr<const MapFacts> MapFactsCache::facts(const QString& path)
{
    struct stat st {};
    if (::stat(platform::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (const Entry* known = m_entries.object(path);
        known && known->size == st.st_size && known->mtimeNs == mtimeNs)
        return known->facts;

    auto facts = std::make_shared<MapFacts>();
    facts->size = st.st_size;
    facts->info = readMapInfo(path);
    ++m_reads;
    auto entry = std::make_unique<Entry>(Entry{st.st_size, mtimeNs, facts});
    // Each entry costs at least one, so the cache also bounds many small files.
    const qsizetype cost = 1 + (facts->info ? qsizetype(facts->info->lines.size()) : 0);
    m_entries.insert(path, entry.release(), cost); // the cache owns it from here
    return facts;
}

} // namespace maps
