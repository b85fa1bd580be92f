#include "maps/archivemaps.h"

#include "maps/archive.h"
#include "platform/paths.h"
#include "platform/regularfile.h"

namespace maps {

namespace {

std::shared_ptr<const ArchiveMapNames> readMapNames(const QString& path)
{
    auto names = std::make_shared<ArchiveMapNames>();
    const ArchiveContents contents = listArchive(path);
    for (const ArchiveEntry& entry : contents.entries) {
        if (entry.kind != EntryKind::Map || !entry.usable)
            continue;
        names->entries.append(platform::encodeName(entry.name));
        names->indices.push_back(quint32(entry.index));
    }
    names->entries.squeeze();
    names->indices.shrink_to_fit();
    return names;
}

// The part of an entry's path after its last folder.
QByteArrayView ownName(QByteArrayView entry)
{
    const qsizetype slash = entry.lastIndexOf('/');
    return slash < 0 ? entry : entry.sliced(slash + 1);
}

} // namespace

std::shared_ptr<const ArchiveMapNames> ArchiveMapsCache::mapsOf(const QString& path)
{
    const std::optional<platform::FileStamp> stamp = platform::regularFileStamp(path);
    if (!stamp || stamp->size == 0) { // an empty file is no archive: not even opened
        m_kept.remove(path);
        return nullptr;
    }
    const auto kept = m_kept.constFind(path);
    if (kept != m_kept.cend() && kept->size == stamp->size && kept->mtimeNs == stamp->modifiedNs)
        return kept->maps;
    ++m_reads;
    Kept fresh{stamp->size, stamp->modifiedNs, readMapNames(path)};
    m_kept.insert(path, fresh);
    return fresh.maps;
}

void MapRows::fill(const QString& dir, platform::NameList files, ArchiveMapsCache& cache)
{
    m_places.clear();
    m_archives.clear();
    // Most directories hold no archive: their list stays the one read.
    qsizetype archives = 0;
    for (qsizetype i = 0; i < files.size(); ++i)
        archives += isArchiveName(files.bytesAt(i));
    if (archives == 0) {
        m_names = std::move(files);
        m_names.sort();
        return;
    }
    m_names.clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArrayView name = files.bytesAt(i);
        if (!isArchiveName(name)) {
            m_names.append(name);
            continue;
        }
        const QString fileName = files.at(i);
        std::shared_ptr<const ArchiveMapNames> maps =
            cache.mapsOf(platform::joinPath(dir, fileName));
        if (!maps || maps->entries.isEmpty())
            continue;
        const auto archive = quint32(m_archives.size());
        for (qsizetype m = 0; m < maps->entries.size(); ++m) {
            m_names.appendTagged(ownName(maps->entries.bytesAt(m)), quint32(m_places.size()));
            m_places.push_back({archive, quint32(m)});
        }
        m_archives.push_back({fileName, std::move(maps)});
    }
    m_names.sort();
    m_names.squeeze();
}

bool MapRows::inArchive(qsizetype row) const
{
    return m_names.tagAt(row) != platform::NameList::NoTag;
}

QString MapRows::shownAt(qsizetype row) const
{
    const quint32 tag = m_names.tagAt(row);
    if (tag == platform::NameList::NoTag)
        return m_names.at(row);
    return m_names.at(row) + QStringLiteral("  (") + m_archives[m_places[tag].archive].fileName +
           u')';
}

ArchiveMap MapRows::archiveMapAt(qsizetype row) const
{
    const Place place = m_places[m_names.tagAt(row)];
    const Archive& archive = m_archives[place.archive];
    return {archive.fileName, archive.maps->entries.at(place.map),
            int(archive.maps->indices[place.map])};
}

} // namespace maps
