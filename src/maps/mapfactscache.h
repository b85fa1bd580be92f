#pragma once

#include "maps/archivemaps.h"
#include "maps/mapinfo.h"
#include "maps/maptext.h"
#include "platform/regularfile.h"

#include <QCache>
#include <QString>

#include <memory>

namespace maps {

// What the map list tells about one file.
struct MapFacts {
    qint64 size = 0;             // bytes
    std::optional<MapInfo> info; // nothing when the file is no sound map
    std::optional<MapText> text; // what the text file beside it says, if anything
};

// Facts read when first asked for and kept while the file keeps its size and
// modification time, and the text beside it while neither the map's directory
// nor that text file changes: hovering over the same map again costs three
// stat() calls. Listing never reads here. Bounded by the wall lines held: the least
// recently asked files give way first.
class MapFactsCache {
public:
    explicit MapFactsCache(qsizetype maxLines = 2'000'000);

    // The facts of the file at `path`; nothing when it cannot be looked at
    // (gone, or not a regular file).
    std::shared_ptr<const MapFacts> facts(const QString& path);
    // The facts of `map` in the archive at `archivePath`, with the archive's
    // text for it (textEntryFor), kept while the archive keeps its size and
    // time; nothing when the archive or the map cannot be read.
    std::shared_ptr<const MapFacts> facts(const QString& archivePath, const ArchiveMap& map);

    // How many times a map, and a map's text file, has been looked up and
    // read, for the tests.
    int reads() const { return m_reads; }
    int textReads() const { return m_textReads; }

private:
    struct Entry {
        platform::FileStamp stamp;
        MapTextSource textSource;
        std::shared_ptr<const MapFacts> facts;
    };
    QCache<QString, Entry> m_entries;
    int m_reads = 0;
    int m_textReads = 0;
};

} // namespace maps
