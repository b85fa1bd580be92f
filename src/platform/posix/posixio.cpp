#include "platform/posixio.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>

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

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A fixed name for the target's temporary that stays within the 255-byte
// limit of a name: a long target name is cut and its hash appended.
std::string temporaryNameFor(std::string_view target)
{
    constexpr std::string_view suffix = ".marvolt-tmp";
    constexpr std::size_t limit = 255;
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

} // namespace

bool takeTemporary(int dirFd, std::string_view targetName, mode_t mode, LockedTemporary& out)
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
        if (retryOnInterrupt([&] { return ::flock(fd.get(), LOCK_EX); }) != 0)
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
            out.lock = UnixFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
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

} // namespace platform
