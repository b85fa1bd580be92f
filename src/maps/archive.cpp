#include "maps/archive.h"

#include "maps/maptext.h"
#include "maps/sevenzipheader.h"
#include "maps/texts.h"
#include "platform/charsetscope.h"
#include "platform/paths.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <cerrno>
#include <memory>

namespace maps {

namespace {

bool endsWithNoCase(QByteArrayView name, QByteArrayView suffix)
{
    if (name.size() <= suffix.size())
        return false;
    const QByteArrayView tail = name.last(suffix.size());
    for (qsizetype i = 0; i < suffix.size(); ++i)
        if ((tail[i] | 0x20) != suffix[i])
            return false;
    return true;
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// libarchive ends the process ("No memory", exit(1)) where a name fails its
// conversion while errno holds ENOMEM, and that errno may be left from any
// call before, a huge allocation an earlier archive asked for among them.
// So errno is cleared before every call that converts a name or reads on:
// what it holds then is that call's own.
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

enum class Kind { Zip, SevenZip, Rar };

// The kind by the first bytes, whatever the name: a 7z and a rar begin
// with their signature; anything else is read as a zip only, whose
// directory lies at its end (a self-extracting one too).
Kind kindOfBytes(const QByteArray& head)
{
    if (head.startsWith(QByteArrayView("7z\xBC\xAF\x27\x1C", 6)))
        return Kind::SevenZip;
    if (head.startsWith("Rar!\x1A\x07"))
        return Kind::Rar;
    return Kind::Zip;
}

// One archive open for reading: the file through the platform layer (a
// regular file only), fed to libarchive by callbacks, so that libarchive
// seeks in it as zip and 7z want and opens nothing by name itself. Only
// the format its first bytes name is offered to libarchive, so a 7z is
// read only where its header was looked at first.
class Reader {
public:
    explicit Reader(const QString& path, int maxEntries = MaxArchiveEntries)
        : m_path(path), m_maxEntries(maxEntries)
    {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader()
    {
        if (m_archive)
            archive_read_free(m_archive);
    }

    // The German message when it cannot be opened.
    std::optional<QString> open()
    {
        qint64 size = 0;
        if (!platform::openRegularFile(m_path, m_file, size))
            return text::ArchiveUnreadable.arg(shownName());
        m_size = size;
        m_kind = kindOfBytes(m_file.read(8));
        if (m_kind == Kind::SevenZip) {
            switch (checkSevenZipHeader(m_file, m_size, m_maxEntries)) {
            case SevenZipHeader::Fine:
                break;
            case SevenZipHeader::TooManyEntries:
                return text::ArchiveTooManyEntries.arg(shownName()).arg(m_maxEntries);
            case SevenZipHeader::Broken:
                return broken();
            }
        }
        if (!m_file.seek(0))
            return broken();
        m_archive = archive_read_new();
        switch (m_kind) {
        case Kind::Zip:
            archive_read_support_format_zip(m_archive);
            break;
        case Kind::SevenZip:
            archive_read_support_format_7zip(m_archive);
            break;
        case Kind::Rar:
            archive_read_support_format_rar(m_archive);
            archive_read_support_format_rar5(m_archive);
            break;
        }
        // Names without a Unicode mark are CP437, as the zip format says; a
        // name so read that is really UTF-8 is mended in entryName.
        archive_read_set_option(m_archive, nullptr, "hdrcharset", "CP437");
        archive_read_set_callback_data(m_archive, this);
        archive_read_set_read_callback(m_archive, &Reader::readBlock);
        archive_read_set_seek_callback(m_archive, &Reader::seek);
        archive_read_set_skip_callback(m_archive, &Reader::skip);
        freshErrno();
        if (archive_read_open1(m_archive) != ARCHIVE_OK)
            return broken();
        return std::nullopt;
    }

    archive* get() const { return m_archive; }
    // Whether an entry's data is passed over by reading it: libarchive 3.6.2
    // skips wrongly in a solid 7z (after a first file of a multiple of
    // 64 KiB), and a skip in a solid 7z or rar unpacks all the same, against
    // no cap. In a zip it is a seek.
    bool readsToSkip() const { return m_kind != Kind::Zip; }
    QString shownName() const { return platform::splitPath(m_path).name; }
    QString broken() const { return text::ArchiveBroken.arg(shownName()); }

private:
    static la_ssize_t readBlock(archive* a, void* data, const void** block)
    {
        auto* self = static_cast<Reader*>(data);
        const qint64 n = self->m_file.read(self->m_buffer.data(), qint64(self->m_buffer.size()));
        if (n < 0) {
            archive_set_error(a, EIO, "read failed");
            return -1;
        }
        *block = self->m_buffer.data();
        return la_ssize_t(n);
    }
    static la_int64_t seek(archive*, void* data, la_int64_t offset, int whence)
    {
        auto* self = static_cast<Reader*>(data);
        const qint64 base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? self->m_file.pos()
                                                 : self->m_size;
        const qint64 target = base + offset;
        if (target < 0 || !self->m_file.seek(target))
            return ARCHIVE_FATAL;
        return target;
    }
    static la_int64_t skip(archive*, void* data, la_int64_t request)
    {
        auto* self = static_cast<Reader*>(data);
        const qint64 from = self->m_file.pos();
        const qint64 to = qMin(from + qMax<qint64>(request, 0), self->m_size);
        return self->m_file.seek(to) ? to - from : 0;
    }

    QString m_path;
    int m_maxEntries;
    Kind m_kind = Kind::Zip;
    QFile m_file;
    qint64 m_size = 0;
    archive* m_archive = nullptr;
    std::array<char, 64 * 1024> m_buffer{};
};

// CP437's bytes 0x80-0xFF by the characters they show.
const QHash<char16_t, char>& cp437Bytes()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> made;
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            made.insert(decodeCp437(QByteArrayView(&byte, 1)).at(0).unicode(), byte);
        }
        return made;
    }();
    return table;
}

// A name read as CP437 whose bytes are valid UTF-8 was UTF-8 all along
// (Info-ZIP on Linux stores it so, without the zip's UTF-8 mark).
QString mendUtf8(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    bool high = false;
    for (const QChar c : name) {
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
            continue;
        }
        const auto found = cp437Bytes().constFind(c.unicode());
        if (found == cp437Bytes().cend())
            return name; // not from CP437: a marked name, right as it is
        bytes.append(*found);
        high = true;
    }
    if (!high)
        return name;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return utf8.hasError() ? name : decoded;
}

QString entryName(archive_entry* entry)
{
    freshErrno();
    const wchar_t* wide = archive_entry_pathname_w(entry);
    if (wide)
        return mendUtf8(QString::fromWCharArray(wide));
    freshErrno();
    const char* raw = archive_entry_pathname(entry);
    if (!raw)
        return {};
    // No conversion worked: the bytes by the same rule.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(raw));
    return utf8.hasError() ? decodeCp437(QByteArrayView(raw)) : decoded;
}

EntryKind kindOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".map"), Qt::CaseInsensitive))
        return EntryKind::Map;
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return EntryKind::Text;
    return EntryKind::Other;
}

// `folded`, when given, gets a usable entry's plain path folded to one letter case.
ArchiveEntry describe(archive_entry* entry, int index, QString* folded = nullptr)
{
    ArchiveEntry out;
    out.index = index;
    // Directories come with a closing '/', which says nothing more.
    out.name = entryName(entry);
    while (out.name.endsWith(QLatin1Char('/')))
        out.name.chop(1);
    out.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    out.encrypted = archive_entry_is_encrypted(entry) != 0;
    if (archive_entry_mtime_is_set(entry))
        out.mtimeNs =
            qint64(archive_entry_mtime(entry)) * 1'000'000'000 + archive_entry_mtime_nsec(entry);
    freshErrno();
    const bool regular = archive_entry_filetype(entry) == AE_IFREG &&
                         archive_entry_hardlink(entry) == nullptr &&
                         (freshErrno(), archive_entry_symlink(entry)) == nullptr;
    out.kind = kindOf(out.name);
    if (!regular)
        return out;
    const std::optional<QStringList> parts = plainEntryPath(out.name);
    out.usable = parts.has_value();
    if (parts && folded)
        *folded = parts->join(u'/').toCaseFolded();
    return out;
}

bool isDeviceName(const QString& component)
{
    // The name before its first dot counts: CON.MAP is the console too.
    const QString stem = component.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> devices = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                          QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                          QStringLiteral("CLOCK$"), QStringLiteral("CONIN$"),
                                          QStringLiteral("CONOUT$")};
    if (devices.contains(stem))
        return true;
    // Windows counts the superscript digits ¹ ² ³ as port numbers too.
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           ((stem.at(3) >= QLatin1Char('0') && stem.at(3) <= QLatin1Char('9')) ||
            QStringView(u"\u00b9\u00b2\u00b3").contains(stem.at(3)));
}

// A control (C0, DEL, C1), or a format or bidi mark: what hides or turns
// round the text a name is shown in.
bool hidesText(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || c.category() == QChar::Other_Format;
}

// A character no name of ours holds: one that hides text, or one Windows
// refuses (':' also ends a drive letter).
bool refusedInName(QChar c)
{
    return hidesText(c) || QStringView(u"<>:\"|?*").contains(c);
}

// Reads the current entry's data, at most `cap` bytes and no more than
// `budget` in all; the German message when it is larger or cannot be read.
std::optional<QString> readData(archive* a, const ArchiveEntry& entry, qint64 cap, qint64& budget,
                                QByteArray& out, qint64 total)
{
    if (entry.encrypted)
        return text::ArchiveEncrypted.arg(entry.name);
    if (entry.size > cap)
        return text::ArchiveEntryTooLarge.arg(entry.name, megabytes(cap));
    if (entry.size > budget)
        return text::ArchiveTotalTooLarge.arg(megabytes(total));
    out.clear();
    out.reserve(qMin(entry.size, cap));
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = nextBlock(a, &block, &length, &offset);
        if (r == ARCHIVE_EOF)
            return std::nullopt;
        if (r < ARCHIVE_WARN)
            return archive_read_has_encrypted_entries(a) > 0
                       ? text::ArchiveEncrypted.arg(entry.name)
                       : text::ArchiveEntryBroken.arg(entry.name);
        // The bytes that really come out count, wherever the archive says they go.
        if (offset < 0 || offset > cap || qint64(length) > cap - offset)
            return text::ArchiveEntryTooLarge.arg(entry.name, megabytes(cap));
        if (qint64(length) > budget)
            return text::ArchiveTotalTooLarge.arg(megabytes(total));
        budget -= qint64(length);
        if (offset > out.size())
            out.append(QByteArray(offset - out.size(), '\0')); // a sparse hole
        out.resize(offset);
        out.append(static_cast<const char*>(block), qsizetype(length));
    }
}

enum class Drained { Done, OverBudget, Broken };

// Reads the current entry's data to its end, keeping none of it, within `budget`.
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
        if (qint64(length) > budget)
            return Drained::OverBudget;
        budget -= qint64(length);
    }
}

} // namespace

bool isArchiveName(QByteArrayView name)
{
    return endsWithNoCase(name, ".zip") || endsWithNoCase(name, ".7z") ||
           endsWithNoCase(name, ".rar");
}

std::optional<QStringList> plainEntryPath(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // Windows drops a closing dot or blank, so that "twin.map." is
        // "twin.map" there: refused everywhere, for one archive to unpack alike.
        if (part == QLatin1String("..") || part.endsWith(u'.') || part.endsWith(u' ') ||
            isDeviceName(part))
            return std::nullopt;
        if (std::any_of(part.begin(), part.end(), refusedInName))
            return std::nullopt;
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts;
}

ArchiveContents listArchive(const QString& path, int maxEntries)
{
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

const ArchiveEntry* textEntryFor(const ArchiveContents& contents, const ArchiveEntry& map)
{
    const QString base = map.name.section(u'/', -1).section(QLatin1Char('.'), 0, -2);
    const ArchiveEntry* only = nullptr;
    int texts = 0;
    for (const ArchiveEntry& entry : contents.entries) {
        if (entry.kind != EntryKind::Text || !entry.usable)
            continue;
        ++texts;
        only = &entry;
        const QString name = entry.name.section(u'/', -1);
        if (name.section(QLatin1Char('.'), 0, -2).compare(base, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return texts == 1 ? only : nullptr;
}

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
    if (found.name != name || !found.usable) {
        result.error = text::ArchiveEntryGone.arg(name);
        return result;
    }
    result.mtimeNs = found.mtimeNs;
    result.error = readData(reader.get(), found, cap, budget, result.bytes, MaxArchiveTotalBytes);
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
    QHash<QString, QString> folders;
    qint64 budget = caps.totalBytes;
    archive_entry* entry = nullptr;
    QByteArray bytes;
    bool unread = false; // the data of the entry before, where it must be read to pass
    for (int index = 0;; ++index) {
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
        if (archive_entry_filetype(entry) == AE_IFDIR &&
            !(freshErrno(), archive_entry_symlink(entry)))
            continue; // folders are made for the files in them
        if (!found.usable) {
            result.skipped.append(found.name);
            continue;
        }
        if (want && !want(found))
            continue;
        const QStringList parts = *plainEntryPath(found.name);
        QString folder;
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
        const QString file = parts.size() == 1  ? parts.last()
                             : folder.isEmpty() ? QString()
                                                : folder + u'/' + parts.last();
        if (file.isEmpty() || taken.contains(file.toCaseFolded()) ||
            folders.contains(file.toCaseFolded())) {
            result.skipped.append(found.name);
            continue;
        }
        if (auto error =
                readData(reader.get(), found, caps.entryBytes, budget, bytes, caps.totalBytes)) {
            result.error = error;
            return result;
        }
        unread = false;
        if (auto error = target.addFile(file, bytes)) {
            result.error = error->message;
            return result;
        }
        taken.insert(file.toCaseFolded());
        result.written.append(file);
    }
}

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
        const int r = archive_read_data_block(a, &block, &length, &offset);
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
    if (archive_read_open_fd(a, zip.handle(), 64 * 1024) != ARCHIVE_OK)
        return text::ArchiveBroken.arg(archiveName);
    qint64 budget = caps.totalBytes;
    bool mapFound = false;
    archive_entry* entry = nullptr;
    for (int index = 0;; ++index) {
        const int r = archive_read_next_header(a, &entry);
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
