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
    Entry* known = m_entries.object(path);
    const bool sameMap = known && known->size == st.st_size && known->mtimeNs == mtimeNs;
    if (sameMap && mapTextUnchanged(path, known->textSource))
        return known->facts;

    MapTextLookup lookup = readMapTextBeside(path);
    ++m_textReads;
    if (sameMap && lookup.text == known->facts->text) {
        // Looked at again only because it was too recent to trust: the same.
        known->textSource = std::move(lookup.source);
        return known->facts;
    }
    auto facts = std::make_shared<MapFacts>();
    facts->size = st.st_size;
    if (sameMap) {
        facts->info = known->facts->info;
    } else {
        facts->info = readMapInfo(path);
        ++m_reads;
    }
    facts->text = std::move(lookup.text);
    MapTextSource textSource = std::move(lookup.source);
    auto entry = std::make_unique<Entry>(Entry{st.st_size, mtimeNs, std::move(textSource), facts});
    // Each entry costs at least one, so the cache also bounds many small files.
    const qsizetype cost = 1 + (facts->info ? qsizetype(facts->info->lines.size()) : 0);
    m_entries.insert(path, entry.release(), cost); // the cache owns it from here
    return facts;
}

} // namespace maps
