#pragma once

#include "platform/listeddir.h"
#include "platform/regularfile.h"
#include "platform/runtimeerror.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Walking a tree of folders that may hold anything: each folder is held open
// while it is looked at, and what lies below it is reached through that hold,
// never by a path put together again. Links (and on Windows junctions and
// other reparse points) below the folder the walk began with are never
// followed: what they lead to inside the tree is found where it lies, and
// nothing outside is reached, so a loop of links ends by itself.
namespace platform {

// What tells a folder's contents changed: its modification time changes when
// an entry is added, removed or renamed. Its identity tells a folder met twice
// (a bind mount, the same folder under two roots).
struct FolderStamp {
    qint64 mtimeNs = 0;
    DirectoryId id;
};

class WalkFolder {
public:
    enum class Kind { File, Folder, Other }; // Other: a link, a device, a pipe
    struct Entry {
        QString name;
        Kind kind = Kind::Other;
    };

    // The folder at `path`, a link on the way followed (the player named it).
    [[nodiscard]] static std::optional<WalkFolder> openRoot(const QString& path,
                                                            RunTimeError* error = nullptr);
    // The sub-folder `name`; nothing when it is a link, no folder, or cannot be opened.
    [[nodiscard]] std::optional<WalkFolder> openSub(const QString& name,
                                                    RunTimeError* error = nullptr) const;

    const QString& path() const { return m_path; }
    [[nodiscard]] FolderStamp stamp() const;
    // Every entry; false when the folder cannot be read.
    [[nodiscard]] bool list(std::vector<Entry>& out) const;
    // A regular file's size and time, the link itself never followed; nothing
    // for anything else.
    [[nodiscard]] std::optional<FileStamp> fileStamp(const QString& name) const;
    // The regular file `name` read whole, with the stamp its handle showed;
    // nothing when it is no regular file, cannot be read, or holds more than
    // `cap` bytes (then nothing of it is read).
    [[nodiscard]] std::optional<QByteArray> readFile(const QString& name, qint64 cap,
                                                     FileStamp& stamp) const;

    struct Held;
    WalkFolder(QString path, std::shared_ptr<Held> held);

private:
    QString m_path;
    std::shared_ptr<Held> m_held;
};

// The player's own data folder for Marvolt (XDG_DATA_HOME/marvolt, on Windows
// %LOCALAPPDATA%\Marvolt), made when missing. On POSIX it is opened without
// following a link, must be the player's own, and is kept private (0700).
[[nodiscard]] std::optional<QString> privateDataFolder(RunTimeError* error = nullptr);

} // namespace platform
