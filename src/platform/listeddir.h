#pragma once

#include "platform/runtimeerror.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace platform {

// A directory as a listing found it, held for the actions on its entries
// that follow. Its path may lead elsewhere by the time the user acts (another
// user of a shared game folder can swap a folder for a link): an action then
// reaches the directory that was listed (Linux) or is refused (Windows, where
// the hold keeps no handle open), never the one the path names now, and
// isUnchanged() tells the two apart first. Copies share the hold.
class ListedDirectory {
public:
    // Holds nothing: every action on it fails with openError().
    ListedDirectory() = default;

    // The path it was listed under, as the lists show it.
    const QString& path() const { return m_path; }
    bool isHeld() const { return m_held != nullptr; }
    // Why it could not be held (when !isHeld()).
    const RunTimeError& openError() const { return m_error; }

    // The system's hold on the directory, each room its own.
    struct Held;
    const Held* held() const { return m_held.get(); }

private:
    friend std::optional<RunTimeError> holdDirectory(const QString& path, ListedDirectory& out);
    QString m_path;
    std::shared_ptr<const Held> m_held;
    RunTimeError m_error = makeError(err::PathNotFound);
};

// Opens the directory `path` and holds it (following links on the way, as the
// user went there). `out` keeps the path and the error either way.
[[nodiscard]] std::optional<RunTimeError> holdDirectory(const QString& path,
                                                        ListedDirectory& out);

// Whether the path still leads to the directory that is held (the same
// device and inode): false when it was swapped, removed or replaced since.
[[nodiscard]] bool isUnchanged(const ListedDirectory& dir);

// What tells one directory from another, whichever path led to it: the
// system's own identity of the directory held (device and inode; volume and
// file index), the same for a folder reached through a link.
struct DirectoryId {
    quint64 volume = 0;
    quint64 node = 0;
    bool operator==(const DirectoryId&) const = default;
};
// Nothing when it holds nothing.
[[nodiscard]] std::optional<DirectoryId> idOf(const ListedDirectory& dir);

// Whether the held directory has an entry `name` in any letter case (an entry
// that leads nowhere does not count).
[[nodiscard]] bool holdsNameNoCase(const ListedDirectory& dir, const QString& name);

} // namespace platform
