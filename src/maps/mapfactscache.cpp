#include "maps/mapfactscache.h"

#include "maps/archive.h"
#include "platform/regularfile.h"

#include <algorithm>

namespace maps {

MapFactsCache::MapFactsCache(qsizetype maxLines) : m_entries(maxLines) {}

std::shared_ptr<const MapFacts> MapFactsCache::facts(const QString& path)
{
    const std::optional<platform::FileStamp> stamp = platform::regularFileStamp(path);
    if (!stamp)
        return nullptr;
    Entry* known = m_entries.object(path);
    const bool sameMap = known && known->stamp == *stamp;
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
    facts->size = stamp->size;
    if (sameMap) {
        facts->info = known->facts->info;
    } else {
        facts->info = readMapInfo(path);
        ++m_reads;
    }
    facts->text = std::move(lookup.text);
    MapTextSource textSource = std::move(lookup.source);
    auto entry = std::make_unique<Entry>(Entry{*stamp, std::move(textSource), facts});
    // Each entry costs at least one, so the cache also bounds many small files.
    const qsizetype cost = 1 + (facts->info ? qsizetype(facts->info->lines.size()) : 0);
    m_entries.insert(path, entry.release(), cost); // the cache owns it from here
    return facts;
}

std::shared_ptr<const MapFacts> MapFactsCache::facts(const QString& archivePath,
                                                     const ArchiveMap& map)
{
    const std::optional<platform::FileStamp> stamp = platform::regularFileStamp(archivePath);
    if (!stamp)
        return nullptr;
    // A key no file path can be: the archive's path and the entry's, apart.
    const QString key = archivePath + QChar(u'\0') + map.entry;
    if (Entry* known = m_entries.object(key); known && known->stamp == *stamp)
        return known->facts;

    ++m_reads;
    const EntryBytes bytes = readArchiveEntry(archivePath, map.index, map.entry);
    if (bytes.error)
        return nullptr;
    auto facts = std::make_shared<MapFacts>();
    facts->size = bytes.bytes.size();
    facts->info = readMapInfo(QByteArrayView(bytes.bytes));
    const ArchiveContents contents = listArchive(archivePath);
    const auto self = std::find_if(contents.entries.begin(), contents.entries.end(),
                                   [&](const ArchiveEntry& e) { return e.index == map.index; });
    if (self != contents.entries.end()) {
        if (const ArchiveEntry* text = textEntryFor(contents, *self)) {
            ++m_textReads;
            // A text larger than a description is not read at all.
            const EntryBytes textBytes =
                readArchiveEntry(archivePath, text->index, text->name, MaxMapTextBytes);
            if (!textBytes.error)
                facts->text = readMapText(textBytes.bytes);
        }
    }
    auto entry = std::make_unique<Entry>(Entry{*stamp, {}, facts});
    const qsizetype cost = 1 + (facts->info ? qsizetype(facts->info->lines.size()) : 0);
    m_entries.insert(key, entry.release(), cost);
    return facts;
}

} // namespace maps
