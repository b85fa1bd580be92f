/*
 * Turns one file on disk into index rows: a loose map gives one row, an archive one for each
 * usable map inside or a single row for itself. Both ways meet in takeFacts, which hashes the
 * bytes and reads the map's facts, and takeText, which adds title and author. An archive is
 * unpacked in a single pass; only when that ends in an error is it listed and unpacked again for
 * what can still be had. Either way archiveRows gets the entries and a vector of their bytes that
 * run in parallel.
 */
#include "index/fileread.h"

#include "maps/archive.h"
#include "maps/mapinfo.h"
#include "maps/maptext.h"
#include "platform/paths.h"

#include <QCryptographicHash>

namespace collection {

namespace {

// Collects the unpacked entries of one archive in memory.
class Collector : public maps::UnpackTarget {
public:
    // Keyed by entry name; of two entries with the same name the later one's bytes stay.
    QHash<QString, QByteArray> files;
    std::optional<platform::RunTimeError> addDirectory(const QString&) override { return {}; }
    std::optional<platform::RunTimeError> addFile(const QString& name, const QByteArray& bytes) override
    {
        files.insert(name, bytes);
        return {};
    }
};

// The entries an unpacking hands over, each with its bytes: `pending` is the
// entry just accepted, whose bytes come next unless it is passed over (a
// second spelling of a name).
class OnePass : public maps::UnpackTarget {
public:
    // Grows in step with bytes: bytes[i] belongs to contents.entries[i].
    maps::ArchiveContents contents;
    std::vector<std::optional<QByteArray>> bytes;
    std::optional<maps::ArchiveEntry> pending;
    std::optional<platform::RunTimeError> addDirectory(const QString&) override { return {}; }
    std::optional<platform::RunTimeError> addFile(const QString&, const QByteArray& data) override
    {
        if (pending) {
            contents.entries.push_back(std::move(*pending));
            bytes.emplace_back(data);
            // Moving out of an optional leaves it engaged, so without this reset the next bytes
            // would be stored beside an emptied entry.
            pending.reset();
        }
        return {};
    }
};

void takeFacts(NewRow& row, const QByteArray& bytes)
{
    // One hasher for each thread, made once: a map's bytes are few, so making
    // one for each would cost about as much as the hashing.
    thread_local QCryptographicHash hasher(QCryptographicHash::Sha256);
    hasher.reset();
    hasher.addData(bytes);
    row.hash = hasher.result();
    // Bytes that do not parse as a map still keep their hash; readable stays false and the numbers
    // stay 0.
    if (const auto info = maps::readMapInfo(QByteArrayView(bytes))) {
        row.readable = true;
        row.version = info->version;
        row.dukematch = info->dukematchStarts;
        row.coop = info->coopStarts;
        row.fitsDos = info->fitsDos;
    }
}

// Without bytes, or with a text that gives nothing, title and author stay empty.
void takeText(NewRow& row, const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return;
    if (const auto text = maps::readMapText(*bytes)) {
        row.title = text->title;
        row.author = text->author;
    }
}

std::vector<NewRow> archiveRows(const QString& shown, const QString& name,
                                const platform::FileStamp& stamp,
                                const maps::ArchiveContents& contents,
                                const std::vector<std::optional<QByteArray>>& bytes)
{
    // Every row of an archive carries the archive's own file name, size and time, so one look at
    // the archive tells later whether all of them still hold.
    NewRow base;
    base.file = name;
    base.size = stamp.size;
    base.mtime = stamp.modifiedNs;
    std::vector<NewRow> rows;
    for (std::size_t i = 0; i < contents.entries.size(); ++i) {
        const maps::ArchiveEntry& e = contents.entries[i];
        if (!e.usable || e.kind != maps::EntryKind::Map)
            continue;
        NewRow row = base;
        row.kind = 1;
        row.entry = e.name;
        row.entryIndex = e.index;
        // The part after the last slash: "new/e1/arena.map" gives "arena.map", and a name without
        // a slash stays whole.
        row.name = e.name.section(QChar('/'), -1);
        // The three values go in with one arg call, so a "%2" that happens to stand in a folder's
        // name is not taken for a place to fill.
        row.seek = QStringLiteral("%1 %2 %3").arg(shown, name, e.name);
        // A map that was listed but could not be unpacked still gets its row, without hash or
        // facts.
        if (bytes[i]) {
            takeFacts(row, *bytes[i]);
            // The text found is an element of contents.entries, so its distance from the start is
            // also the index of its bytes.
            if (const maps::ArchiveEntry* text = maps::textEntryFor(contents, e))
                takeText(row, bytes[std::size_t(text - contents.entries.data())]);
        }
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        base.kind = 2; // only its stamps, so it is not read again
        rows.push_back(std::move(base));
    }
    return rows;
}

} // namespace

std::optional<NewRow> readLooseMap(const platform::WalkFolder& dir, const QString& shown,
                                   const QString& name, const QHash<QString, QString>& texts,
                                   qint64 maxMapBytes)
{
    NewRow row;
    row.file = row.name = name;
    row.seek = shown;
    platform::FileStamp stamp;
    if (const std::optional<QByteArray> bytes = dir.readFile(name, maxMapBytes, stamp)) {
        takeFacts(row, *bytes);
        // The keys of texts are lower-case, so a map finds its text whatever letter case either
        // name is written in.
        const QString text = texts.value(maps::mapTextNameFor(name).toLower());
        if (!text.isEmpty()) {
            platform::FileStamp textStamp;
            takeText(row, dir.readFile(text, maps::MaxMapTextBytes, textStamp));
        }
    } else if (const auto now = dir.fileStamp(name)) {
        // The file is there but its bytes were not to be had, for instance because it is larger
        // than the limit. Its row keeps size and time, with readable false.
        stamp = *now;
    } else {
        return std::nullopt;
    }
    row.size = stamp.size;
    row.mtime = stamp.modifiedNs;
    return row;
}

std::vector<NewRow> readArchiveMaps(const platform::WalkFolder& dir, const QString& shown,
                                    const QString& name, const platform::FileStamp& stamp,
                                    qint64 maxMapBytes)
{
    const QString path = platform::joinPath(dir.path(), name);
    const maps::ArchiveCaps caps{maxMapBytes, 4 * maxMapBytes, maps::MaxArchiveEntries};
    const auto wanted = [](const maps::ArchiveEntry& e) {
        return e.kind == maps::EntryKind::Map || e.kind == maps::EntryKind::Text;
    };
    // One pass: the maps and texts, with their bytes, as the headers come.
    OnePass pass;
    const maps::UnpackResult once = maps::unpackArchive(
        path, pass,
        [&](const maps::ArchiveEntry& e) {
            // Cleared for every header: an entry accepted before but then passed over would
            // otherwise be paired with the bytes of a later one.
            pass.pending.reset();
            if (wanted(e))
                pass.pending = e;
            return pass.pending.has_value();
        },
        caps);
    if (!once.error)
        return archiveRows(shown, name, stamp, pass.contents, pass.bytes);
    // A broken archive, or one beyond the caps: its listing tells which, and
    // what can be read of it is read.
    const maps::ArchiveContents contents = maps::listArchive(path);
    if (contents.error) {
        NewRow broken;
        broken.file = broken.name = name;
        broken.size = stamp.size;
        broken.mtime = stamp.modifiedNs;
        broken.kind = 3;
        broken.seek = shown;
        return {std::move(broken)};
    }
    // This time bytes are gathered by name and the result is ignored, since whatever came out
    // before the error is of use.
    Collector collected;
    (void)maps::unpackArchive(path, collected, wanted, caps);
    std::vector<std::optional<QByteArray>> bytes;
    for (const maps::ArchiveEntry& e : contents.entries) {
        const auto found = collected.files.constFind(e.name);
        // An entry without bytes gets an empty place, which keeps both vectors the same length.
        bytes.push_back(found == collected.files.cend() ? std::nullopt
                                                        : std::optional<QByteArray>(*found));
    }
    return archiveRows(shown, name, stamp, contents, bytes);
}

} // namespace collection
