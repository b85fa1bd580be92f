/*
 * Builds the sorted rows of a directory listing, with the maps inside its archives beside the
 * loose ones. MapRows::fill gets the directory's FolderArchives from ArchiveMapsCache and has each
 * archive checked by its file stamp, so that only new or changed ones are listed. Every row from
 * an archive carries a map number as its tag, and the row's archive name, inner path and header
 * index are looked up by that number. Numbers handed out must therefore stay valid for as long as
 * rows hold them.
 */
#include "maps/archivemaps.h"

#include "maps/archive.h"
#include "platform/paths.h"

namespace maps {

namespace {

constexpr quint32 NoSlot = 0xFFFFFFFFu;

// The part of an entry's path after its last folder.
QByteArrayView ownName(QByteArrayView entry)
{
    // Without a '/' the whole entry is the name; "a/b/E1.MAP" gives "E1.MAP".
    const qsizetype slash = entry.lastIndexOf('/');
    return slash < 0 ? entry : entry.sliced(slash + 1);
}

// The mask works as a modulo only while `slots` is a power of two: add starts with 64 and doubles.
// With 64 slots, a hash of 130 gives slot 2.
std::size_t slotOf(QByteArrayView name, std::size_t slots)
{
    return std::size_t(qHash(name)) & (slots - 1);
}

} // namespace

qsizetype FolderArchives::find(QByteArrayView name) const
{
    if (m_slots.empty())
        return -1;
    // Probes slot by slot, wrapping round at the end. It needs no step limit because add keeps at
    // least half of the slots free.
    for (std::size_t at = slotOf(name, m_slots.size());; at = (at + 1) & (m_slots.size() - 1)) {
        const quint32 archive = m_slots[at];
        if (archive == NoSlot)
            return -1;
        if (m_names.bytesAt(archive) == name)
            return archive;
    }
}

void FolderArchives::rehash(std::size_t slots)
{
    m_slots.assign(slots, NoSlot);
    for (quint32 archive = 0; archive < quint32(m_kept.size()); ++archive) {
        std::size_t at = slotOf(m_names.bytesAt(archive), slots);
        while (m_slots[at] != NoSlot)
            at = (at + 1) & (slots - 1);
        m_slots[at] = archive;
    }
}

quint32 FolderArchives::add(QByteArrayView name, Kept kept)
{
    // The number is the position in both m_names and m_kept, so the two must grow together.
    // Callers look with find first: a name added twice would get a second number that find never
    // returns.
    const auto archive = quint32(m_kept.size());
    m_names.append(name);
    m_kept.push_back(kept);
    // At most half full, so that a probe ends soon.
    if (m_kept.size() * 2 > m_slots.size()) {
        // The new archive is already in m_kept, so rehash places it too. The first archive makes
        // 64 slots, the 33rd makes 128.
        rehash(std::max<std::size_t>(64, m_slots.size() * 2));
    } else {
        std::size_t at = slotOf(name, m_slots.size());
        while (m_slots[at] != NoSlot)
            at = (at + 1) & (m_slots.size() - 1);
        m_slots[at] = archive;
    }
    return archive;
}

void FolderArchives::addMap(quint32 archive, QByteArrayView entry, quint32 index)
{
    // A map's number is its position in these three arrays, so each map must add to all of them.
    m_entries.append(entry);
    m_indices.push_back(index);
    m_archiveOf.push_back(archive);
}

void FolderArchives::squeeze()
{
    m_names.squeeze();
    m_entries.squeeze();
    m_kept.shrink_to_fit();
    m_indices.shrink_to_fit();
    m_archiveOf.shrink_to_fit();
}

std::shared_ptr<FolderArchives> ArchiveMapsCache::folder(const QString& dir)
{
    std::shared_ptr<FolderArchives>& kept = m_folders[dir];
    if (!kept)
        kept = std::make_shared<FolderArchives>();
    return kept;
}

qsizetype ArchiveMapsCache::archive(FolderArchives& folder, const QString& dir, QByteArrayView name,
                                    platform::FolderStamps& stamps)
{
    // Taken before the archive is listed, so a file that changes meanwhile keeps the older stamp
    // and no longer matches it next time.
    const std::optional<platform::FileStamp> stamp = stamps.of(name);
    // An empty file is no archive: not even opened.
    if (!stamp || stamp->size == 0)
        return -1;
    qsizetype archive = folder.find(name);
    if (archive >= 0) {
        const FolderArchives::Kept& kept = folder.kept(archive);
        if (kept.stamp == *stamp)
            return archive;
    } else {
        archive = folder.add(name, {});
    }
    ++m_reads;
    // `first` is read before any map is appended: with 10 maps stored, an archive of 3 gets maps
    // 10 to 12.
    FolderArchives::Kept fresh{*stamp, folder.mapCount(), 0};
    const ArchiveContents contents =
        listArchive(platform::joinPath(dir, platform::decodeName(name.toByteArray())));
    for (const ArchiveEntry& entry : contents.entries) {
        if (entry.kind != EntryKind::Map || !entry.usable)
            continue;
        folder.addMap(quint32(archive), platform::encodeName(entry.name), quint32(entry.index));
        ++fresh.count;
    }
    // Stored even with a count of 0, so an archive without maps is not listed again while its
    // stamp stays the same.
    folder.kept(archive) = fresh;
    return archive;
}

void MapRows::fill(const QString& dir, platform::NameList files, ArchiveMapsCache& cache)
{
    m_folder.reset();
    // Most directories hold no archive: their list stays the one read.
    qsizetype archives = 0;
    for (qsizetype i = 0; i < files.size(); ++i)
        archives += isArchiveName(files.bytesAt(i));
    if (archives == 0) {
        m_names = std::move(files);
        m_names.sort();
        return;
    }
    const std::shared_ptr<FolderArchives> folder = cache.folder(dir);
    platform::FolderStamps stamps(dir);
    m_names.clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArrayView name = files.bytesAt(i);
        if (!isArchiveName(name)) {
            m_names.append(name);
            continue;
        }
        const qsizetype archive = cache.archive(*folder, dir, name, stamps);
        if (archive < 0)
            continue;
        // Fetched only after cache.archive, whose add may move m_kept's elements.
        const FolderArchives::Kept& kept = folder->kept(archive);
        for (quint32 map = kept.first; map < kept.first + kept.count; ++map)
            m_names.appendTagged(ownName(folder->entryBytes(map)), map);
    }
    folder->squeeze();
    // The tags mean something only together with this object, so the rows share its ownership.
    m_folder = folder;
    m_names.sort();
    m_names.squeeze();
}

bool MapRows::inArchive(qsizetype row) const
{
    return m_names.tagAt(row) != platform::NameList::NoTag;
}

QString MapRows::shownAt(qsizetype row) const
{
    const quint32 map = m_names.tagAt(row);
    if (map == platform::NameList::NoTag)
        return m_names.at(row);
    return m_names.at(row) + QStringLiteral("  (") +
           m_folder->archiveName(m_folder->archiveOf(map)) + u')';
}

ArchiveMap MapRows::archiveMapAt(qsizetype row) const
{
    // The tag is not compared with NoTag here, so the row must be one for which inArchive is true.
    const quint32 map = m_names.tagAt(row);
    return {m_folder->archiveName(m_folder->archiveOf(map)), m_folder->entry(map),
            int(m_folder->headerIndex(map))};
}

} // namespace maps
