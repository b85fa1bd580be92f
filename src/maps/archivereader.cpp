/*
 * Feeds one archive file to libarchive and turns what comes back into entries and bytes under size
 * limits. Reader::open chooses the format, has a 7z header checked and registers the callbacks
 * that read, seek and skip in the file. After that nextHeader moves from entry to entry, describe
 * turns a header into an ArchiveEntry, and readData or drain consumes the current entry's data.
 * They all share one reading position, so an entry's data must be taken before the next header is
 * asked for.
 */
#include "maps/archivereader.h"

#include "maps/entrynames.h"
#include "maps/maptext.h"
#include "maps/sevenzipheader.h"
#include "platform/regularfile.h"

#include <QStringDecoder>

#include <cerrno>

// One archive read through libarchive, and an entry described from its header.
namespace maps::detail {

namespace {

// The kind by the first bytes, whatever the name: a 7z and a rar begin
// with their signature; anything else is read as a zip only, whose
// directory lies at its end (a self-extracting one too).
Kind kindOfBytes(const QByteArray& head)
{
    // A file shorter than a signature simply does not match it and ends up as Zip.
    if (head.startsWith(QByteArrayView("7z\xBC\xAF\x27\x1C", 6)))
        return Kind::SevenZip;
    if (head.startsWith("Rar!\x1A\x07"))
        return Kind::Rar;
    return Kind::Zip;
}

QString entryName(archive_entry* entry)
{
    freshErrno();
    const wchar_t* wide = archive_entry_pathname_w(entry);
    if (wide)
        return mendUtf8(QString::fromWCharArray(wide));
    // Cleared again because the failed wide conversion may have set errno itself.
    freshErrno();
    const char* raw = archive_entry_pathname(entry);
    if (!raw)
        return {};
    // No conversion worked: the bytes by the same rule.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Bytes that are not valid UTF-8 are taken as CP437: a lone 0x81 becomes "ü".
    const QString decoded = utf8(QByteArrayView(raw));
    return utf8.hasError() ? decodeCp437(QByteArrayView(raw)) : decoded;
}

} // namespace

QString megabytes(qint64 bytes)
{
    // Whole division rounds down, so 1,572,864 bytes show as "1".
    return QString::number(bytes / (1024 * 1024));
}

void freshErrno()
{
    errno = 0;
}

int nextHeader(archive* a, archive_entry** entry)
{
    freshErrno();
    return archive_read_next_header(a, entry);
}

int nextBlock(archive* a, const void** block, size_t* length, la_int64_t* offset)
{
    freshErrno();
    return archive_read_data_block(a, block, length, offset);
}

std::optional<QString> Reader::open()
{
    qint64 size = 0;
    if (!platform::openRegularFile(m_path, m_file, size))
        return text::ArchiveUnreadable.arg(shownName());
    // SEEK_END and skip work with this size from here on; it is not asked for again.
    m_size = size;
    m_kind = kindOfBytes(m_file.read(8));
    if (m_kind == Kind::SevenZip) {
        // Done before libarchive sees the file, so a header with too many entries is refused
        // before libarchive parses it.
        switch (checkSevenZipHeader(m_file, m_size, m_maxEntries)) {
        case SevenZipHeader::Fine:
            break;
        case SevenZipHeader::TooManyEntries:
            return text::ArchiveTooManyEntries.arg(shownName()).arg(m_maxEntries);
        case SevenZipHeader::Broken:
            return broken();
        }
    }
    // The signature read and the header check moved the position, while libarchive takes its first
    // block to be the file's start.
    if (!m_file.seek(0))
        return broken();
    // Owned by the Reader from here on: the early return below leaves freeing it to the
    // destructor.
    m_archive = archive_read_new();
    switch (m_kind) {
    case Kind::Zip:
        archive_read_support_format_zip(m_archive);
        break;
    case Kind::SevenZip:
        archive_read_support_format_7zip(m_archive);
        break;
    case Kind::Rar:
        // The signature test covers only the beginning that old and new rar files share, so both
        // readers are offered.
        archive_read_support_format_rar(m_archive);
        archive_read_support_format_rar5(m_archive);
        break;
    }
    // Names without a Unicode mark are CP437, as the zip format says; a
    // name so read that is really UTF-8 is mended in entryName.
    archive_read_set_option(m_archive, nullptr, "hdrcharset", "CP437");
    // The callbacks get this pointer back as `data`, so the Reader must stay at its address while
    // the archive is open.
    archive_read_set_callback_data(m_archive, this);
    archive_read_set_read_callback(m_archive, &Reader::readBlock);
    archive_read_set_seek_callback(m_archive, &Reader::seek);
    archive_read_set_skip_callback(m_archive, &Reader::skip);
    freshErrno();
    // Opening already reads through the callbacks, so they have to be set before it.
    if (archive_read_open1(m_archive) != ARCHIVE_OK)
        return broken();
    return std::nullopt;
}

la_ssize_t Reader::readBlock(archive* a, void* data, const void** block)
{
    auto* self = static_cast<Reader*>(data);
    // At most 64 KiB a call; 0 tells libarchive that the file has ended. The next call overwrites
    // the buffer, so a block lasts only until then.
    const qint64 n = self->m_file.read(self->m_buffer.data(), qint64(self->m_buffer.size()));
    if (n < 0) {
        archive_set_error(a, EIO, "read failed");
        return -1;
    }
    *block = self->m_buffer.data();
    return la_ssize_t(n);
}

la_int64_t Reader::seek(archive*, void* data, la_int64_t offset, int whence)
{
    auto* self = static_cast<Reader*>(data);
    const qint64 base = whence == SEEK_SET   ? 0
                        : whence == SEEK_CUR ? self->m_file.pos()
                                             : self->m_size;
    // With a size of 1000, SEEK_END and an offset of -22 lead to 978. A target before the start is
    // refused.
    const qint64 target = base + offset;
    if (target < 0 || !self->m_file.seek(target))
        return ARCHIVE_FATAL;
    return target;
}

la_int64_t Reader::skip(archive*, void* data, la_int64_t request)
{
    auto* self = static_cast<Reader*>(data);
    const qint64 from = self->m_file.pos();
    // Never goes past the end: at 900 of 1000 bytes, a request for 300 moves 100 and returns 100.
    // A return of 0 is no error, as libarchive then reads over the bytes instead.
    const qint64 to = qMin(from + qMax<qint64>(request, 0), self->m_size);
    return self->m_file.seek(to) ? to - from : 0;
}

ArchiveEntry describe(archive_entry* entry, int index, QString* folded)
{
    ArchiveEntry out;
    out.index = index;
    // Directories come with a closing '/', which says nothing more.
    out.name = entryName(entry);
    while (out.name.endsWith(QLatin1Char('/')))
        out.name.chop(1);
    // An unset size becomes 0, which passes readData's first checks; the limits then rest on the
    // blocks as they come.
    out.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    out.encrypted = archive_entry_is_encrypted(entry) != 0;
    if (archive_entry_mtime_is_set(entry))
        out.mtimeNs =
            qint64(archive_entry_mtime(entry)) * 1'000'000'000 + archive_entry_mtime_nsec(entry);
    freshErrno();
    // A link can carry the type of a regular file, so both link fields are asked too. The comma
    // clears errno between the two calls, as each may convert a name.
    const bool regular = archive_entry_filetype(entry) == AE_IFREG &&
                         archive_entry_hardlink(entry) == nullptr &&
                         (freshErrno(), archive_entry_symlink(entry)) == nullptr;
    // Set before the check for a regular file, so a directory "x.map" is a Map as well: callers
    // must look at `usable` besides the kind.
    out.kind = kindOf(out.name);
    if (!regular)
        return out;
    const std::optional<QStringList> parts = plainEntryPath(out.name);
    out.usable = parts.has_value();
    // "Maps/./A.MAP" gives "maps/a.map", so spellings of one path compare equal. For an unusable
    // entry `folded` is left untouched.
    if (parts && folded)
        *folded = parts->join(u'/').toCaseFolded();
    return out;
}

std::optional<QString> readData(archive* a, const ArchiveEntry& entry, qint64 cap, qint64& budget,
                                QByteArray& out, qint64 total)
{
    if (entry.encrypted)
        return text::ArchiveEncrypted.arg(entry.name);
    // The declared size allows refusal before anything is unpacked, but it may be wrong, so the
    // loop checks the real blocks again. `total` serves only the message.
    if (entry.size > cap)
        return text::ArchiveEntryTooLarge.arg(entry.name, megabytes(cap));
    if (entry.size > budget)
        return text::ArchiveTotalTooLarge.arg(megabytes(total));
    out.clear();
    out.reserve(qMin(entry.size, cap));
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    // When this loop ends with a message, `out` may hold part of the entry, and `budget` stays
    // reduced by what was unpacked.
    for (;;) {
        const int r = nextBlock(a, &block, &length, &offset);
        if (r == ARCHIVE_EOF)
            return std::nullopt;
        // A mere warning goes on with its block. Encryption may show only here, when the header
        // did not announce it.
        if (r < ARCHIVE_WARN)
            return archive_read_has_encrypted_entries(a) > 0
                       ? text::ArchiveEncrypted.arg(entry.name)
                       : text::ArchiveEntryBroken.arg(entry.name);
        // The bytes that really come out count, wherever the archive says they go.
        if (offset < 0 || offset > cap || qint64(length) > cap - offset)
            return text::ArchiveEntryTooLarge.arg(entry.name, megabytes(cap));
        // Only bytes delivered count against the budget; the zeros of a hole are limited by `cap`
        // alone.
        if (qint64(length) > budget)
            return text::ArchiveTotalTooLarge.arg(megabytes(total));
        budget -= qint64(length);
        // With 100 bytes in `out`, a block at 150 first gets 50 zeros, while one at 60 cuts `out`
        // back to 60 before it is appended.
        if (offset > out.size())
            out.append(QByteArray(offset - out.size(), '\0')); // a sparse hole
        out.resize(offset);
        // Copied at once, as `block` points to memory that libarchive reuses at the next read.
        out.append(static_cast<const char*>(block), qsizetype(length));
    }
}

Drained drain(archive* a, qint64& budget)
{
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = nextBlock(a, &block, &length, &offset);
        if (r == ARCHIVE_EOF)
            return Drained::Done;
        if (r < ARCHIVE_WARN)
            return Drained::Broken;
        // Checked before subtracting, so the budget never falls below zero. Data passed over is
        // charged like data kept, which bounds the unpacking in solid archives.
        if (qint64(length) > budget)
            return Drained::OverBudget;
        budget -= qint64(length);
    }
}

} // namespace maps::detail
