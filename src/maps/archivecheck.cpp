#include "maps/archive.h"
#include "maps/archivereader.h"
#include "maps/entrynames.h"
#include "maps/texts.h"
#include "platform/charsetscope.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <memory>

// Whether a zip may go to a source port as it is (checkZipForPort).
namespace maps {

using detail::describe;
using detail::hidesText;
using detail::freshErrno;
using detail::megabytes;
using detail::nextBlock;
using detail::nextHeader;

namespace {

// An entry's name in a message: what would hide or turn round the message's
// text written out as its code point.
QString shownEntryName(const QString& name)
{
    QString shown;
    for (const QChar c : name)
        shown +=
            hidesText(c)
                ? QStringLiteral("<U+%1>").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper()
                : QString(c);
    return shown;
}

// Reads the current entry's data through without keeping it: the bytes that
// really come out count, as readData counts them, at most `cap` for the
// entry and `budget` for all.
std::optional<QString> countData(archive* a, const ArchiveEntry& entry, const QString& archiveName,
                                 const ArchiveCaps& caps, qint64& budget)
{
    const QString name = shownEntryName(entry.name);
    const QString tooLarge =
        text::ZipEntryTooLarge.arg(name, archiveName, megabytes(caps.entryBytes));
    const QString allTooLarge = text::ZipTotalTooLarge.arg(archiveName, megabytes(caps.totalBytes));
    if (entry.encrypted)
        return text::ArchiveEncrypted.arg(name);
    if (entry.size > caps.entryBytes)
        return tooLarge;
    if (entry.size > budget)
        return allTooLarge;
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = nextBlock(a, &block, &length, &offset);
        if (r == ARCHIVE_EOF)
            return std::nullopt;
        if (r < ARCHIVE_WARN)
            return archive_read_has_encrypted_entries(a) > 0 ? text::ArchiveEncrypted.arg(name)
                                                             : text::ArchiveEntryBroken.arg(name);
        if (offset < 0 || offset > caps.entryBytes || qint64(length) > caps.entryBytes - offset)
            return tooLarge;
        if (qint64(length) > budget)
            return allTooLarge;
        budget -= qint64(length);
    }
}

} // namespace

std::optional<QString> checkZipForPort(QFile& zip, const QString& archiveName, int mapIndex,
                                       const QString& mapName, const ArchiveCaps& caps)
{
    const platform::Utf8CharsetScope charset;
    if (!zip.seek(0))
        return text::ArchiveUnreadable.arg(archiveName);
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                        &archive_read_free);
    archive* a = reader.get();
    // A port opens zips alone; names as the listing reads them.
    archive_read_support_format_zip(a);
    archive_read_set_option(a, nullptr, "hdrcharset", "CP437");
    freshErrno();
    if (archive_read_open_fd(a, zip.handle(), 64 * 1024) != ARCHIVE_OK)
        return text::ArchiveBroken.arg(archiveName);
    qint64 budget = caps.totalBytes;
    bool mapFound = false;
    archive_entry* entry = nullptr;
    for (int index = 0;; ++index) {
        const int r = nextHeader(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            return text::ArchiveBroken.arg(archiveName);
        if (index >= caps.entries)
            return text::ArchiveTooManyEntries.arg(archiveName).arg(caps.entries);
        const ArchiveEntry found = describe(entry, index);
        // The port takes every entry, where unpacking would leave some out.
        if (!plainEntryPath(found.name))
            return text::ZipEntryNameRefused.arg(shownEntryName(found.name), archiveName);
        if (archive_entry_filetype(entry) == AE_IFDIR && !archive_entry_symlink(entry))
            continue;
        if (!found.usable)
            return text::ZipEntryNoFile.arg(shownEntryName(found.name), archiveName);
        mapFound = mapFound || (index == mapIndex && found.name == mapName);
        if (auto error = countData(a, found, archiveName, caps, budget))
            return error;
    }
    if (!mapFound)
        return text::ArchiveEntryGone.arg(mapName);
    return std::nullopt;
}

} // namespace maps
