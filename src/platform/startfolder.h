#pragma once

#include "platform/posixio.h"
#include "platform/runtimeerror.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A private folder for one start of another program: made below
// $XDG_RUNTIME_DIR/marvolt (else the cache directory's marvolt folder), mode
// 0700, and held by a lock on the folder itself. The started program inherits
// that lock, so the folder counts as in use exactly as long as the program
// runs, however it ends; a later start removes the folders whose lock is free.
namespace platform {

class StartFolder {
public:
    StartFolder() = default;
    // Removes the folder again unless it was handed over.
    ~StartFolder();
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;

    // Makes the folder below the first base whose path `acceptable` allows
    // (every path of the folder then starts with that base's path).
    [[nodiscard]] std::optional<RunTimeError> create(bool (*acceptable)(const QString& path));
    QString path() const { return m_path; }

    // Entries by a relative name of ours: a symbolic link to `target`, a
    // directory, a file with `bytes`.
    [[nodiscard]] std::optional<RunTimeError> addLink(const QString& name, const QString& target);
    [[nodiscard]] std::optional<RunTimeError> addDirectory(const QString& name);
    [[nodiscard]] std::optional<RunTimeError> addFile(const QString& name, const QByteArray& bytes);

    // The descriptor that holds the lock, to hand to the started program.
    int lockFd() const { return m_dir.get(); }
    // The program started and holds the lock now: the folder stays.
    void handOver() { m_handedOver = true; }

private:
    UnixFd m_dir;
    QString m_path;
    bool m_handedOver = false;
};

// Removes the start folders whose program has ended. Folders still in use,
// and anything that is not ours, stay.
void removeEndedStartFolders();

} // namespace platform
