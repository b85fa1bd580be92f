#include "platform/posix/posixio.h"

#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>

namespace platform {

void UnixFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd); // nothing was written through it that a failure could lose
    m_fd = fd;
}

bool UnixFd::close()
{
    const int fd = release();
    // No retry on EINTR: on Linux the descriptor is gone either way.
    return fd < 0 || ::close(fd) == 0;
}

DirHandle::DirHandle(const char* path) : m_dir(::opendir(path)) {}

DirHandle::DirHandle(int dirFd, const char* name)
{
    UnixFd fd = openFileAt(dirFd, name, O_RDONLY | O_DIRECTORY);
    if (!fd.valid())
        return;
    m_dir.reset(::fdopendir(fd.get()));
    if (m_dir)
        (void)fd.release(); // the stream owns it now
}

void DirHandle::Closer::operator()(DIR* d) const
{
    ::closedir(d);
}

const dirent* DirHandle::next()
{
    if (!m_dir)
        return nullptr;
    while (const dirent* e = ::readdir(m_dir.get())) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..")
            return e;
    }
    return nullptr;
}

bool liftAboveStandard(UnixFd& fd)
{
    if (fd.get() > 2)
        return true;
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    fd.reset(moved);
    return true;
}

UnixFd openFile(const char* path, int flags, mode_t mode)
{
    return UnixFd(retryOnInterrupt([&] { return ::open(path, flags | O_CLOEXEC, mode); }));
}

UnixFd openFileAt(int dirFd, const char* name, int flags, mode_t mode)
{
    return UnixFd(retryOnInterrupt([&] { return ::openat(dirFd, name, flags | O_CLOEXEC, mode); }));
}

UnixFd openDirectory(const char* path)
{
    return openFile(path, O_RDONLY | O_DIRECTORY);
}

UnixFd openForReading(const char* path, struct stat& st)
{
    UnixFd fd = openFile(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd.valid() && ::fstat(fd.get(), &st) != 0)
        fd.reset();
    return fd;
}

ssize_t readSome(int fd, char* buffer, std::size_t size)
{
    return retryOnInterrupt([&] { return ::read(fd, buffer, size); });
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool syncDirectory(int dirFd)
{
    return ::fsync(dirFd) == 0 || errno == EINVAL || errno == EROFS;
}

TemporaryName::~TemporaryName()
{
    if (m_armed) {
        const int saved = errno; // the caller reports the error that made it give up
        ::unlinkat(m_dirFd, m_name.c_str(), 0);
        errno = saved;
    }
}

namespace {

constexpr std::string_view TemporarySuffix = ".marvolt-tmp";
constexpr std::size_t OwnTagSize = 7; // '-' and six random letters

// A fixed name for the target's temporary that stays within the 255-byte
// limit of a name (less `room` kept free): a long target name is cut and its
// hash appended.
std::string temporaryNameFor(std::string_view target, std::size_t room = 0)
{
    constexpr std::string_view suffix = TemporarySuffix;
    const std::size_t limit = 255 - room;
    if (1 + target.size() + suffix.size() <= limit)
        return '.' + std::string(target) + std::string(suffix);
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (const char c : target)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    static const char digits[] = "0123456789abcdef";
    std::string tag(17, '-');
    for (int i = 16; i > 0; --i, hash >>= 4)
        tag[std::size_t(i)] = digits[hash & 0xF];
    return '.' + std::string(target.substr(0, limit - 1 - tag.size() - suffix.size())) + tag +
           std::string(suffix);
}

// Takes the lock without waiting for long: a few short tries, so that a lock
// another user holds on to cannot stop the program.
bool lockSoon(int fd)
{
    constexpr int Tries = 20;
    constexpr timespec Pause{0, 10 * 1000 * 1000};
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (attempt == Tries)
            return false;
        ::nanosleep(&Pause, nullptr);
    }
}

// The fixed name, taken over from an ended writer when it is left behind.
bool takeFixedTemporary(int dirFd, std::string_view targetName, mode_t mode, LockedTemporary& out)
{
    const std::string name = temporaryNameFor(targetName);
    for (int attempt = 0; attempt < 100; ++attempt) {
        UnixFd fd = openFileAt(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        const bool created = fd.valid();
        if (!created) {
            if (errno != EEXIST)
                return false;
            // O_NONBLOCK: a FIFO planted under the name must not hang the open.
            fd = openFileAt(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
            if (!fd.valid()) {
                if (errno == ENOENT)
                    continue; // its writer has just renamed it
                return false;
            }
        }
        if (!lockSoon(fd.get()))
            return false;
        // The lock is good only while the name still leads to the locked file:
        // a writer that held it before may have renamed it into place meanwhile.
        struct stat locked {
        }, named{};
        if (::fstat(fd.get(), &locked) != 0)
            return false;
        if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(locked, named))
            continue;
        if (created) {
            out.lock = UnixFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
            if (!out.lock.valid())
                return false;
            out.fd = std::move(fd);
            out.name = name;
            return true;
        }
        // Nobody holds it any more: the leftover of a writer that was stopped.
        // It goes, so that the new temporary starts with a new file's mode and owner.
        if (!S_ISREG(locked.st_mode)) {
            errno = EEXIST;
            return false;
        }
        if (::unlinkat(dirFd, name.c_str(), 0) != 0)
            return false;
    }
    errno = EAGAIN;
    return false;
}

// A new name nobody else uses: the fixed one with six random letters added.
bool takeOwnTemporary(int dirFd, std::string_view targetName, mode_t mode, LockedTemporary& out)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string base = temporaryNameFor(targetName, OwnTagSize);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[OwnTagSize - 1];
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
            return false;
        std::string name = base + '-';
        for (const unsigned char r : random)
            name += letters[r % (sizeof letters - 1)];
        UnixFd fd = openFileAt(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        out.lock = UnixFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
        if (!out.lock.valid()) {
            const int saved = errno;
            ::unlinkat(dirFd, name.c_str(), 0);
            errno = saved;
            return false;
        }
        out.fd = std::move(fd);
        out.name = std::move(name);
        return true;
    }
    errno = EEXIST;
    return false;
}

} // namespace

bool takeTemporary(int dirFd, std::string_view targetName, mode_t mode, LockedTemporary& out)
{
    if (takeFixedTemporary(dirFd, targetName, mode, out))
        return true;
    // What stops a new file of our own (a folder we may not write, a full
    // disk) shows in the error of that try.
    return takeOwnTemporary(dirFd, targetName, mode, out);
}

bool renameNoReplace(int fromDir, const char* from, int toDir, const char* to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::linkat(fromDir, from, toDir, to, 0) != 0)
        return false;
    if (::unlinkat(fromDir, from, 0) == 0)
        return true;
    const int saved = errno;
    if (::unlinkat(toDir, to, 0) != 0) {
        // Both names now lead to the file: it is in place, and the old name stays too.
        return true;
    }
    errno = saved;
    return false;
}

void resetSignalsForExec()
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace platform
