#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// Reading one regular file by its path, whatever the system: the map reader,
// its cache and the readers of the stores' records look at nothing else (no
// directory, device or pipe).
namespace platform {

class ListedDirectory;

// A regular file's size and modification and change times (links followed).
// The change time moves with every write, rename into place or setting of
// the modification time, so a file replaced by another of the same size and
// time still tells.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch
    qint64 changedNs = 0;  // since the epoch (the inode's, or NTFS's ChangeTime)
    bool operator==(const FileStamp&) const = default;
};
// None for a missing path or one that is not a regular file.
std::optional<FileStamp> regularFileStamp(const QString& path);

// The same for many bare names in one folder, each given by its bytes as the
// folder's listing gave them: the folder's path is made once, not per name.
class FolderStamps {
public:
    explicit FolderStamps(const QString& dir);
    std::optional<FileStamp> of(QByteArrayView name);

private:
    QString m_dir;
    QByteArray m_path; // the folder's path and a separator, then the name asked last
    qsizetype m_prefix = 0;
};

// Opens the regular file at `path` for reading into `file`, which then owns
// the handle; `size` is its size at the open. A pipe under the name does not
// block the open. A link is followed only while it stays in the file's own
// folder (on POSIX). False, with `file` closed, for anything else.
[[nodiscard]] bool openRegularFile(const QString& path, QFile& file, qint64& size);

// The same for a record in the player's own home (a store's list of games, a
// desktop entry): links are followed wherever they lead, as the store itself
// follows them. A pipe or device under the name still opens nothing and does
// not block.
[[nodiscard]] bool openRecordFile(const QString& path, QFile& file, qint64& size);
// Such a record read whole; nothing when it cannot be opened so, is bigger
// than `limit` bytes, grows past that while it is read, or a read fails.
[[nodiscard]] std::optional<QByteArray> readRecordFile(const QString& path, qint64 limit);

// The regular file `name` (a bare name) of the held directory `dir`, opened
// once for reading into `file`, which then owns the handle; `stamp` is what
// that handle showed. Everything about the file is then read through this
// handle, never by its path again. A link there is followed, as the stores'
// folders may hold them; a pipe or device under the name (or where a link
// leads) is no file, at once: the open does not wait for a writer. False,
// with `file` closed, for anything else.
[[nodiscard]] bool openFileIn(const ListedDirectory& dir, const QString& name, QFile& file,
                              FileStamp& stamp);

// Whether a user other than the player and the administrator may change
// what `file` holds, the file that openFileIn() opened as `name` of `dir`, by
// the rule for a folder that others may share (platform/process.h): its
// owner and who may write it, and the same for the folder it was found in
// and, when a link led elsewhere, for the folder it lies in. Judged from the
// open handles; true when that cannot be told.
[[nodiscard]] bool othersMayChange(const ListedDirectory& dir, const QString& name,
                                   const QFile& file);

} // namespace platform
