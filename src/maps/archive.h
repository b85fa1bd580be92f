#pragma once

#include "platform/runtimeerror.h"
#include "platform/startfolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Maps as they are downloaded: inside zip, 7z and rar archives. libarchive
// reads them (no reader of our own); everything an archive holds is outside
// input, so every entry name is checked before it is shown or written, and
// what is read is capped by the bytes that really come out, not by what the
// archive declares. Nothing here ever writes to an archive.
namespace maps {

// The caps, per archive.
inline constexpr qint64 MaxArchiveEntryBytes = 128LL * 1024 * 1024; // one entry
inline constexpr qint64 MaxArchiveTotalBytes = 512LL * 1024 * 1024; // all entries unpacked
inline constexpr int MaxArchiveEntries = 10'000;                    // headers read

struct ArchiveCaps {
    qint64 entryBytes = MaxArchiveEntryBytes;
    qint64 totalBytes = MaxArchiveTotalBytes;
    int entries = MaxArchiveEntries;
};

// Whether a bare file name is one of the archives looked into: .zip, .7z or
// .rar in any letter case (by its bytes, as the directory pass hands them).
[[nodiscard]] bool isArchiveName(QByteArrayView name);

enum class EntryKind { Map, Text, Other };

struct ArchiveEntry {
    QString name;       // the path inside, '/' between folders, as shown
    int index = 0;      // its place among the archive's headers
    qint64 size = 0;    // as the archive declares it
    qint64 mtimeNs = 0; // its modification time, since the epoch
    EntryKind kind = EntryKind::Other;
    // A regular file with a plain name (plainEntryPath), and not a later
    // spelling, in other letter case, of an earlier one's path.
    bool usable = false;
    bool encrypted = false;
};

struct ArchiveContents {
    std::vector<ArchiveEntry> entries;
    // Why the archive could not be read to its end (broken, truncated, not an
    // archive, too many entries); `entries` is then empty.
    std::optional<QString> error;
};

// Every entry of the archive at `path`, read from its headers only.
[[nodiscard]] ArchiveContents listArchive(const QString& path, int maxEntries = MaxArchiveEntries);

// Whether the file at `path` is a zip archive, by its contents (whatever its
// name says): the one kind of archive the source ports open themselves.
[[nodiscard]] bool isZipArchive(const QString& path);

// The components of an entry's path when it may be written beneath a folder
// of ours, the same on every system: none for an empty or absolute path, a
// drive letter, a backslash, "..", a component that ends in a dot or a blank
// (Windows drops those), a DOS device name (CON, NUL, AUX, COM1, COM¹, LPT²…,
// with an extension or without), a control character (C0, DEL, C1), a
// Unicode format or bidi mark, or a character Windows refuses in names. "."
// and empty components are dropped.
[[nodiscard]] std::optional<QStringList> plainEntryPath(const QString& name);

// The map's text inside an archive: the .TXT with the map's base name in any
// letter case, else the only .TXT; nothing when neither is there.
[[nodiscard]] const ArchiveEntry* textEntryFor(const ArchiveContents& contents,
                                               const ArchiveEntry& map);

struct EntryBytes {
    QByteArray bytes;
    qint64 mtimeNs = 0;
    std::optional<QString> error; // why the entry could not be read (German)
};

// The bytes of the entry `index` named `name` (so an archive replaced since
// the listing is noticed), at most `cap` of them: an entry larger than that
// is an error.
[[nodiscard]] EntryBytes readArchiveEntry(const QString& path, int index, const QString& name,
                                          qint64 cap = MaxArchiveEntryBytes);

// Where unpacked entries go: a folder of ours, reached through its open
// handle (platform::StartFolder has these two), or any other writer.
class UnpackTarget {
public:
    virtual ~UnpackTarget() = default;
    // `name` is relative, '/' between folders; the parents exist already.
    virtual std::optional<platform::RunTimeError> addDirectory(const QString& name) = 0;
    // Creates the file; it does not exist yet.
    virtual std::optional<platform::RunTimeError> addFile(const QString& name,
                                                          const QByteArray& bytes) = 0;
};

// Unpacks into a start folder, through the folder's open handle.
class StartFolderTarget : public UnpackTarget {
public:
    explicit StartFolderTarget(platform::StartFolder& folder) : m_folder(folder) {}
    std::optional<platform::RunTimeError> addDirectory(const QString& name) override
    {
        return m_folder.addDirectory(name);
    }
    std::optional<platform::RunTimeError> addFile(const QString& name,
                                                  const QByteArray& bytes) override
    {
        return m_folder.addFile(name, bytes);
    }

private:
    platform::StartFolder& m_folder;
};

struct UnpackResult {
    QStringList written;          // the files written, as given to the target
    QStringList skipped;          // entries left out: links, names refused, a second spelling
    std::optional<QString> error; // why unpacking stopped (German); what was written stays
};

// Unpacks the usable entries `want` accepts (every one when it is empty)
// into `target`: regular files only, links never followed nor made, names
// checked by plainEntryPath. Two names that differ only in letter case are
// one entry (the first wins; folders keep their first spelling), as on
// Windows, on every system alike. The caps hold for the real bytes.
[[nodiscard]] UnpackResult unpackArchive(const QString& path, UnpackTarget& target,
                                         const std::function<bool(const ArchiveEntry&)>& want = {},
                                         const ArchiveCaps& caps = {});

// Before a source port gets a zip to read itself, which takes every entry
// as it is: whether each would pass unpacking, so that the port reads
// nothing that unpacking would refuse or leave out. Every entry has a plain
// name (plainEntryPath) and is a folder or a regular file (no link), none is
// encrypted, and the caps hold for the bytes that really come out, which are
// read through to count them; the map is the entry `mapIndex` named
// `mapName`. `zip` is the open file checked (from its start), `archiveName`
// its name in the German message, which names the first entry that fails
// and why.
[[nodiscard]] std::optional<QString> checkZipForPort(QFile& zip, const QString& archiveName,
                                                     int mapIndex, const QString& mapName,
                                                     const ArchiveCaps& caps = {});

} // namespace maps
