#pragma once

#include "platform/runtimeerror.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// A private folder for one start of another program: made below
// $XDG_RUNTIME_DIR/marvolt (else the cache directory's marvolt folder), mode
// 0700, and held by a lock on the folder itself. The started program inherits
// that lock, so the folder counts as in use exactly as long as the program
// runs, however it ends; a later start removes the folders whose lock is free.
namespace platform {

class IncomingFile;

class StartFolder {
public:
    StartFolder();
    // Removes the folder again unless it was handed over.
    ~StartFolder();
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;

    // Makes the folder below the first base whose path `acceptable` allows
    // (every path of the folder then starts with that base's path).
    [[nodiscard]] std::optional<RunTimeError> create(bool (*acceptable)(const QString& path));
    QString path() const { return m_path; }

    // Entries by a relative name of ours: one that leads to `target` (a
    // symbolic link; on Windows, which allows those only to administrators,
    // a directory junction, or a copy of a file), a directory, a file with
    // `bytes`.
    [[nodiscard]] std::optional<RunTimeError> addLink(const QString& name, const QString& target);
    [[nodiscard]] std::optional<RunTimeError> addDirectory(const QString& name);
    [[nodiscard]] std::optional<RunTimeError> addFile(const QString& name, const QByteArray& bytes);
    // The regular file open in `source` as the new entry `name`: that very
    // file, not whatever its path leads to by now. A hard link to it where
    // nobody else can change what it holds (on POSIX: the player's own file
    // that no one else may write, on the folder's file system), else a copy
    // of the bytes it had when it was opened, read through `source`.
    // `added` gets the entry opened for reading, so that what is checked
    // there is what the started program reads; `linked` tells which way it went.
    [[nodiscard]] std::optional<RunTimeError> addFileFrom(const QString& name, QFile& source,
                                                          QFile& added, bool* linked = nullptr);

    // A new file `name` (a plain name of ours) whose bytes arrive piece by
    // piece: see IncomingFile. The folder must outlive it.
    [[nodiscard]] std::optional<RunTimeError> beginFile(const QString& name,
                                                        std::unique_ptr<IncomingFile>& file);

    // The descriptor that holds the lock, to hand to the started program.
    int lockFd() const;
    // The program started and holds the lock now: the folder stays.
    void handOver() { m_handedOver = true; }

private:
    struct Held; // the system's hold on the folder
    std::unique_ptr<Held> m_held;
    QString m_path;
    bool m_handedOver = false;
};

// Tells when the program a start folder was handed to has ended, by the same
// hold removeEndedStartFolders goes by: on POSIX systems the lock inherited
// by the program, tried through a description of the folder of its own; on
// Windows the folder's handle, which keeps it from being opened for
// deletion. Made while the folder is still held (before the start), so that
// it watches that very folder; the answer turns true only once Marvolt's own
// hold is gone too (the StartFolder destroyed after handOver).
class FolderWatch {
public:
    explicit FolderWatch(const StartFolder& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool valid() const;
    // True once nobody holds the folder any more (and when it cannot be watched).
    [[nodiscard]] bool ended() const;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

// A file of a start folder while its bytes arrive (from another computer):
// written under a temporary name through the folder's open handle, it takes
// its own name only when finished, and never over an entry already there. On
// every other way out, the temporary goes away: a half-written file is never
// seen under the file's name.
class IncomingFile {
public:
    ~IncomingFile();
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    [[nodiscard]] std::optional<RunTimeError> write(const char* data, qint64 size);
    // Closes the file (a delayed write error shows here) and gives it its name.
    [[nodiscard]] std::optional<RunTimeError> finish();

private:
    friend class StartFolder;
    struct Held;
    explicit IncomingFile(std::unique_ptr<Held> held);
    std::unique_ptr<Held> m_held;
};

// The path by which a program that takes plain paths only reaches the
// directory `dir` without a link of ours: on Windows its short (8.3) path,
// when `acceptable` allows it (Windows' HANSM~1 form, or Wine's hashed form
// such as DOS_~YNQ; the long path where the drive makes no short names).
// Empty where that path is not acceptable (a short name that keeps a quote
// or '&', a blank in a long one, a \\server\share path) and always on POSIX
// systems, whose start folders link the directory at no cost.
QString plainPathTo(const QString& dir, bool (*acceptable)(const QString& path));

// Removes the start folders whose program has ended. Folders still in use,
// and anything that is not ours, stay.
void removeEndedStartFolders();

} // namespace platform
