/*
 * Walks an archive's headers in order, to list it, to tell whether it is a zip, to fetch one entry
 * or to unpack many. Each function opens its own Reader and keeps nothing between calls, so a
 * listing and a later read agree only through the entry's index and name. Names are compared
 * case-folded when listing and unpacking, so that both keep the first of two spellings. Failures
 * come back in the result's error text, or as a plain false from the zip test.
 */
#include "maps/archive.h"

#include "maps/archivereader.h"
#include "maps/texts.h"
#include "platform/charsetscope.h"

#include <QHash>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

// Listing an archive, reading one entry of it and unpacking it, each through
// its own Reader.
namespace maps {

using detail::describe;
using detail::drain;
using detail::Drained;
using detail::freshErrno;
using detail::megabytes;
using detail::nextHeader;
using detail::readData;
using detail::Reader;

ArchiveContents listArchive(const QString& path, int maxEntries)
{
    // Declared before the reader, so it is destroyed after it and covers the reader's whole life.
    const platform::Utf8CharsetScope charset;
    ArchiveContents contents;
    Reader reader(path, maxEntries);
    if (auto error = reader.open()) {
        contents.error = error;
        return contents;
    }
    archive_entry* entry = nullptr;
    QSet<QString> taken; // the usable files' paths, folded
    for (int index = 0;; ++index) {
        // Headers only: a 7z's skip waits for a read of data, which never comes.
        const int r = nextHeader(reader.get(), &entry);
        if (r == ARCHIVE_EOF)
            return contents;
        // The end is tested first, so an archive of exactly maxEntries entries passes: with 2,
        // indexes 0 and 1 are listed and only a third header fails. A mere warning still yields a
        // usable header.
        if (r < ARCHIVE_WARN || index >= maxEntries) {
            contents.entries.clear();
            contents.error =
                r < ARCHIVE_WARN
                    ? reader.broken()
                    : text::ArchiveTooManyEntries.arg(reader.shownName()).arg(maxEntries);
            return contents;
        }
        QString folded;
        ArchiveEntry described = describe(entry, index, &folded);
        // A second spelling of a path in another letter case is one entry
        // with the first where names ignore case, and unpacking keeps the
        // first: so is the listing.
        if (described.usable) {
            // Inserting a path already in the set leaves its size unchanged: after "E1/A.map",
            // "e1/a.MAP" folds to the same string and is marked unusable, yet stays in the list so
            // that indexes match header positions.
            const qsizetype before = taken.size();
            taken.insert(std::move(folded));
            described.usable = taken.size() > before;
        }
        contents.entries.push_back(std::move(described));
    }
}

bool isZipArchive(const QString& path)
{
    const platform::Utf8CharsetScope charset;
    Reader reader(path);
    if (reader.open())
        return false;
    archive_entry* entry = nullptr;
    // The format is known once the first header is read.
    return nextHeader(reader.get(), &entry) >= ARCHIVE_WARN &&
           (archive_format(reader.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
}

// The index must not be negative: the loop would then read no header and leave `entry` null.
EntryBytes readArchiveEntry(const QString& path, int index, const QString& name, qint64 cap)
{
    const platform::Utf8CharsetScope charset;
    EntryBytes result;
    Reader reader(path);
    if (auto error = reader.open()) {
        result.error = error;
        return result;
    }
    archive_entry* entry = nullptr;
    // What comes out before the entry counts too: in a solid archive every
    // byte before it is unpacked.
    qint64 budget = MaxArchiveTotalBytes;
    for (int i = 0; i <= index; ++i) {
        // Nothing precedes the first header. Later ones can only be reached, for some archives, by
        // reading the previous entry's data through.
        if (i > 0 && reader.readsToSkip()) {
            switch (drain(reader.get(), budget)) {
            case Drained::Done:
                break;
            case Drained::OverBudget:
                result.error = text::ArchiveEntryTooDeep.arg(name, megabytes(MaxArchiveTotalBytes));
                return result;
            case Drained::Broken:
                result.error = reader.broken();
                return result;
            }
        }
        const int r = nextHeader(reader.get(), &entry);
        if (r == ARCHIVE_EOF) {
            result.error = text::ArchiveEntryGone.arg(name);
            return result;
        }
        if (r < ARCHIVE_WARN) {
            result.error = reader.broken();
            return result;
        }
    }
    const ArchiveEntry found = describe(entry, index);
    // The index alone proves nothing if the file was replaced meanwhile, so the name must match
    // too. `usable` is describe's verdict on this entry alone; no earlier spellings are compared
    // here.
    if (found.name != name || !found.usable) {
        result.error = text::ArchiveEntryGone.arg(name);
        return result;
    }
    result.mtimeNs = found.mtimeNs;
    result.error = readData(reader.get(), found, cap, budget, result.bytes, MaxArchiveTotalBytes);
    // A caller never gets part of an entry together with an error.
    if (result.error)
        result.bytes.clear();
    return result;
}

UnpackResult unpackArchive(const QString& path, UnpackTarget& target,
                           const std::function<bool(const ArchiveEntry&)>& want,
                           const ArchiveCaps& caps)
{
    const platform::Utf8CharsetScope charset;
    UnpackResult result;
    Reader reader(path, caps.entries);
    if (auto error = reader.open()) {
        result.error = error;
        return result;
    }
    // Folded paths already taken, and the spelling each folder was made with.
    QSet<QString> taken;
    // Maps the folded path to the spelling first made: with "Maps" made, "maps/a.map" is written
    // as "Maps/a.map".
    QHash<QString, QString> folders;
    qint64 budget = caps.totalBytes;
    archive_entry* entry = nullptr;
    QByteArray bytes;
    bool unread = false; // the data of the entry before, where it must be read to pass
    for (int index = 0;; ++index) {
        // Reached after each `continue` below as well, so entries passed over also use up the
        // total budget.
        if (unread) {
            switch (drain(reader.get(), budget)) {
            case Drained::Done:
                break;
            case Drained::OverBudget:
                result.error = text::ArchiveTotalTooLarge.arg(megabytes(caps.totalBytes));
                return result;
            case Drained::Broken:
                result.error = reader.broken();
                return result;
            }
        }
        unread = reader.readsToSkip();
        const int r = nextHeader(reader.get(), &entry);
        if (r == ARCHIVE_EOF)
            return result;
        if (r < ARCHIVE_WARN || index >= caps.entries) {
            result.error =
                r < ARCHIVE_WARN
                    ? reader.broken()
                    : text::ArchiveTooManyEntries.arg(reader.shownName()).arg(caps.entries);
            return result;
        }
        const ArchiveEntry found = describe(entry, index);
        // An entry typed as a folder that also carries a link target is not passed over here; it
        // goes on to the `usable` test.
        if (archive_entry_filetype(entry) == AE_IFDIR &&
            !(freshErrno(), archive_entry_symlink(entry)))
            continue; // folders are made for the files in them
        if (!found.usable) {
            result.skipped.append(found.name);
            continue;
        }
        if (want && !want(found))
            continue;
        // Safe to dereference only because a usable entry has a plain path.
        const QStringList parts = *plainEntryPath(found.name);
        QString folder;
        // Walks the parent folders from the top, making those still missing, since the target
        // expects parents to exist before a file is added.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QString next = folder.isEmpty() ? parts[i] : folder + u'/' + parts[i];
            const QString folded = next.toCaseFolded();
            if (const auto made = folders.constFind(folded); made != folders.cend()) {
                folder = *made;
                continue;
            }
            if (taken.contains(folded)) {
                folder.clear(); // a file holds that name already
                break;
            }
            if (auto error = target.addDirectory(next)) {
                result.error = error->message;
                return result;
            }
            folders.insert(folded, next);
            folder = next;
        }
        // An empty folder means the top level for a single component, but a clash with a file for
        // a longer path; the empty name then marks the entry as skipped.
        const QString file = parts.size() == 1  ? parts.last()
                             : folder.isEmpty() ? QString()
                                                : folder + u'/' + parts.last();
        if (file.isEmpty() || taken.contains(file.toCaseFolded()) ||
            folders.contains(file.toCaseFolded())) {
            result.skipped.append(found.name);
            continue;
        }
        // The entry is read whole before the target is touched, so a broken or oversized one
        // leaves no partial file.
        if (auto error =
                readData(reader.get(), found, caps.entryBytes, budget, bytes, caps.totalBytes)) {
            result.error = error;
            return result;
        }
        // The data has been consumed, so the next round has nothing to drain.
        unread = false;
        if (auto error = target.addFile(file, bytes)) {
            result.error = error->message;
            return result;
        }
        taken.insert(file.toCaseFolded());
        result.written.append(file);
    }
}

} // namespace maps
