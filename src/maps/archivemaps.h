#pragma once

#include "platform/namelist.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The map list's side of archives: which maps an archive holds, kept while
// the archive keeps its size and modification time, and the list's rows of
// loose maps and maps in archives in one compact array.
namespace maps {

// A map inside an archive, as the map list found it.
struct ArchiveMap {
    QString archive; // the archive's bare file name, in the listed directory
    QString entry;   // the map's path inside it
    int index = 0;   // its place among the archive's headers
};

// The usable maps of one archive, as read at one size and time.
struct ArchiveMapNames {
    platform::NameList entries;   // each map's path inside the archive
    std::vector<quint32> indices; // each map's place among the headers
};

// What was read per archive, by its path; an archive is read again only when
// its size or modification time changed. A broken archive keeps no maps
// (and is not read again until it changes).
class ArchiveMapsCache {
public:
    // The maps of the archive at `path`; none when it is no archive or broken.
    std::shared_ptr<const ArchiveMapNames> mapsOf(const QString& path);
    // How many archives have been read, for the tests.
    int reads() const { return m_reads; }

private:
    struct Kept {
        qint64 size = 0, mtimeNs = 0;
        std::shared_ptr<const ArchiveMapNames> maps;
    };
    QHash<QString, Kept> m_kept;
    int m_reads = 0;
};

// The rows of the map list: loose maps by their bare names, and the maps of
// archives by their own names (the part after the archive's last folder),
// sorted together by those names.
class MapRows {
public:
    // `files` are the bare names of the directory's regular files that are
    // maps or archives (in any order); each archive is read through `cache`.
    void fill(const QString& dir, platform::NameList files, ArchiveMapsCache& cache);

    qsizetype size() const { return m_names.size(); }
    // The map's own name.
    QString nameAt(qsizetype row) const { return m_names.at(row); }
    // The row as the list shows it: an archive's map followed by its archive,
    // "SEWER.MAP  (sewer_v2.zip)".
    QString shownAt(qsizetype row) const;
    bool inArchive(qsizetype row) const;
    // The map's place in its archive (an archive row only).
    ArchiveMap archiveMapAt(qsizetype row) const;
    // Every row's own name, an archive row's tag its place (archiveMapAt).
    const platform::NameList& names() const { return m_names; }

private:
    struct Archive {
        QString fileName;
        std::shared_ptr<const ArchiveMapNames> maps;
    };
    struct Place {
        quint32 archive, map;
    };
    platform::NameList m_names; // an archive row's tag is its place in m_places
    std::vector<Place> m_places;
    std::vector<Archive> m_archives;
};

} // namespace maps
