#pragma once

#include "platform/namelist.h"
#include "platform/regularfile.h"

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

// What was read of the archives of one folder, in a few shared arrays rather
// than in objects of their own: a folder of downloads may hold tens of
// thousands of them. Only ever added to, so that a row refers to what it was
// filled from while the archive is read again (a changed archive's old maps
// stay behind; they are few, and go with the list).
class FolderArchives {
public:
    struct Kept {
        platform::FileStamp stamp;
        quint32 first = 0, count = 0; // its maps among the map entries
    };
    // The kept archive of that bare name, or -1.
    qsizetype find(QByteArrayView name) const;
    // Keeps an archive not kept yet; its number.
    quint32 add(QByteArrayView name, Kept kept);
    // Appends a map of the archive `archive`: its path inside, its place among the headers.
    void addMap(quint32 archive, QByteArrayView entry, quint32 index);
    // Gives back what growing the arrays left unused.
    void squeeze();

    Kept& kept(qsizetype archive) { return m_kept[std::size_t(archive)]; }
    const Kept& kept(qsizetype archive) const { return m_kept[std::size_t(archive)]; }
    quint32 mapCount() const { return quint32(m_archiveOf.size()); }
    QString archiveName(qsizetype archive) const { return m_names.at(archive); }
    QByteArrayView entryBytes(quint32 map) const { return m_entries.bytesAt(map); }
    QString entry(quint32 map) const { return m_entries.at(map); }
    quint32 headerIndex(quint32 map) const { return m_indices[map]; }
    quint32 archiveOf(quint32 map) const { return m_archiveOf[map]; }

private:
    void rehash(std::size_t slots);

    platform::NameList m_names; // the archives' bare names
    std::vector<Kept> m_kept;
    // One small open-addressing index over m_names: a hash table keyed by a
    // name of its own would cost an allocation per archive.
    std::vector<quint32> m_slots;
    platform::NameList m_entries; // each map's path inside its archive
    std::vector<quint32> m_indices, m_archiveOf;
};

// What was read per archive, by folder and name; an archive is read again
// only when its size, modification or change time changed. A broken archive keeps no
// maps (and is not read again until it changes).
class ArchiveMapsCache {
public:
    std::shared_ptr<FolderArchives> folder(const QString& dir);
    // The kept archive `name` (bare) of the folder `dir`, read when it is
    // new or changed; -1 when it is no archive (not a regular file, empty).
    qsizetype archive(FolderArchives& folder, const QString& dir, QByteArrayView name,
                      platform::FolderStamps& stamps);
    // How many archives have been read, for the tests.
    int reads() const { return m_reads; }

private:
    QHash<QString, std::shared_ptr<FolderArchives>> m_folders;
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
    // Every row's own name, an archive row's tag its map in the folder's archives.
    const platform::NameList& names() const { return m_names; }

private:
    platform::NameList m_names;
    std::shared_ptr<const FolderArchives> m_folder;
};

} // namespace maps
