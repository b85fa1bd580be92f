#pragma once

#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// The system-call patterns every other unit uses, each written once: the
// EINTR retry, writing a whole buffer, the owners of a descriptor and of a
// directory stream, a temporary name that goes away unless kept, and a rename
// that never replaces. Paths and names are the system's bytes.
namespace platform {

// Calls `call` again as long as it fails with EINTR; returns its last result.
template <class Call> [[nodiscard]] auto retryOnInterrupt(Call call)
{
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

// One POSIX file descriptor, closed when it goes out of scope.
class UnixFd {
public:
    explicit UnixFd(int fd = -1) : m_fd(fd) {}
    ~UnixFd() { reset(); }
    UnixFd(const UnixFd&) = delete;
    UnixFd& operator=(const UnixFd&) = delete;
    UnixFd(UnixFd&& other) noexcept : m_fd(other.release()) {}
    UnixFd& operator=(UnixFd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }

    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    void reset(int fd = -1);
    [[nodiscard]] int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now and tells whether the close went well: a delayed write error shows here.
    [[nodiscard]] bool close();

private:
    int m_fd;
};

// One open directory stream, closed when it goes out of scope.
class DirHandle {
public:
    // Opens `path`; not valid() when that fails (errno tells why).
    explicit DirHandle(const char* path);
    // Opens `name` relative to the directory `dirFd` ("." for that directory
    // itself, read from its start whatever else reads it).
    DirHandle(int dirFd, const char* name);
    bool valid() const { return m_dir != nullptr; }
    // The stream's descriptor, for *at() calls relative to the directory (when valid()).
    int fd() const { return ::dirfd(m_dir.get()); }
    // The next entry's name, null at the end; "." and ".." are passed over.
    const dirent* next();

private:
    struct Closer {
        void operator()(DIR* d) const;
    };
    std::unique_ptr<DIR, Closer> m_dir;
};

// Whether two status records describe the same file.
inline bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves the descriptor above the standard three (0, 1, 2), close-on-exec, when
// it is one of them: a descriptor that is to be handed on to a started
// program, or that must not be taken for its input or output. False when no
// higher descriptor is free.
[[nodiscard]] bool liftAboveStandard(UnixFd& fd);

// open() and openat() retried on EINTR (a FIFO or a slow network file system
// can be interrupted); close-on-exec is always added.
[[nodiscard]] UnixFd openFile(const char* path, int flags, mode_t mode = 0);
[[nodiscard]] UnixFd openFileAt(int dirFd, const char* name, int flags, mode_t mode = 0);
// The directory `path` opened for *at() calls and syncing.
[[nodiscard]] UnixFd openDirectory(const char* path);
// `path` opened for reading, its status in `st`. A FIFO under that name does
// not block the open, and a terminal does not become ours. Not valid() when
// either fails (errno tells why).
[[nodiscard]] UnixFd openForReading(const char* path, struct stat& st);

// Default handling for every signal and an empty mask, as a fresh program
// expects them: for a child between fork and exec (async-signal-safe calls only).
void resetSignalsForExec();

// Reads what is there, up to `size` bytes; 0 at the end, -1 on an error.
[[nodiscard]] ssize_t readSome(int fd, char* buffer, std::size_t size);
// Writes all of `bytes`, through short writes; false on the first error.
[[nodiscard]] bool writeAll(int fd, std::string_view bytes);

// Makes a rename or a new name in the directory durable. A file system that
// cannot sync a directory (EINVAL) or a read-only one counts as done.
[[nodiscard]] bool syncDirectory(int dirFd);

// A name in a directory that is removed when this goes out of scope, unless
// kept: a temporary file on every way out but success.
class TemporaryName {
public:
    TemporaryName(int dirFd, std::string name) : m_dirFd(dirFd), m_name(std::move(name)) {}
    ~TemporaryName();
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const char* name() const { return m_name.c_str(); }
    void keep() { m_armed = false; }

private:
    int m_dirFd;
    std::string m_name;
    bool m_armed = true;
};

// The temporary file a write to `targetName` in `dirFd` goes through: hidden
// (a leading dot), never ending in the target's name, and the same name for
// every write to that target. It is taken under an exclusive lock and emptied,
// so a writer killed halfway leaves this one file behind, which the next write
// takes over, instead of a new leftover each time. Two writers to the same
// target wait for each other, but only briefly: when the lock stays taken, or
// the name holds something that cannot be taken over (another user's file in
// a sticky folder, a folder, a FIFO), the write goes through a new name of its
// own beside it instead, and the other's entry is left alone. `fd` may be
// closed (to see a delayed write error) before the rename: `lock`, a second
// descriptor of the same open file, holds the lock until it goes out of
// scope, after the rename.
struct LockedTemporary {
    UnixFd fd;
    UnixFd lock;
    std::string name;
};
[[nodiscard]] bool takeTemporary(int dirFd, std::string_view targetName, mode_t mode,
                                 LockedTemporary& out);

// Renames `from` to `to` (both relative to their directory descriptors, or
// AT_FDCWD) but never over an existing entry: EEXIST then. Where the file
// system has no renameat2 with RENAME_NOREPLACE, a hard link to the new name
// and the removal of the old one do the same; if the old name cannot be
// removed, the new one is taken back, so either the file moved or nothing changed.
[[nodiscard]] bool renameNoReplace(int fromDir, const char* from, int toDir, const char* to);

} // namespace platform
