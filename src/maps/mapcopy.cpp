#include "maps/mapcopy.h"

#include "platform/paths.h"
#include "platform/trash.h"
#include "platform/unixfd.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace maps {

using platform::ErrnoContext;
using platform::RunTimeError;

namespace {

// The copy moves this much per system call. Maps are small, but a large file
// must not crawl through 1024-byte calls either (see bench_copy).
constexpr std::size_t ChunkSize = 128 * 1024;

using Fd = platform::UnixFd;

// A name in a directory that is unlinked when it goes out of scope, unless
// released: the temporary copy on every way out but success.
class PendingName {
public:
    PendingName(int dirFd, QByteArray name) : m_dirFd(dirFd), m_name(std::move(name)) {}
    ~PendingName()
    {
        if (m_armed) {
            const int saved = errno;
            ::unlinkat(m_dirFd, m_name.constData(), 0);
            errno = saved;
        }
    }
    PendingName(const PendingName&) = delete;
    PendingName& operator=(const PendingName&) = delete;

    const char* name() const { return m_name.constData(); }
    void release() { m_armed = false; }

private:
    int m_dirFd;
    QByteArray m_name;
    bool m_armed = true;
};

CopyOutcome failed(const RunTimeError& error)
{
    return {CopyOutcome::Failed, error};
}

CopyOutcome failedErrno(int errnoValue, ErrnoContext context = ErrnoContext::File)
{
    return failed(platform::fromErrno(errnoValue, context));
}

ssize_t readSome(int fd, char* buffer, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Creates a new, hidden file in the directory that no file list shows (it
// does not end in .map). Returns the descriptor and its name.
int createTemporary(int dirFd, mode_t mode, QByteArray& name)
{
    for (int attempt = 0; attempt < 32; ++attempt) {
        name =
            ".marvolt-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        const int fd =
            ::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the temporary file its final name, never replacing an existing file.
// renameat2 with RENAME_NOREPLACE where the file system has it, otherwise a
// hard link followed by removing the temporary name.
bool publish(int dirFd, const char* temporary, const char* name)
{
    if (::renameat2(dirFd, temporary, dirFd, name, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::linkat(dirFd, temporary, dirFd, name, 0) != 0)
        return false;
    ::unlinkat(dirFd, temporary, 0); // the copy stands under its name either way
    return true;
}

bool copyContents(int from, int to)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(ChunkSize);
    for (;;) {
        const ssize_t n = readSome(from, buffer.get(), ChunkSize);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAll(to, buffer.get(), std::size_t(n)))
            return false;
    }
}

} // namespace

CopyOutcome copyMap(const QString& fileName, const QString& sourceDir, const QString& targetDir)
{
    if (fileName.isEmpty() || platform::containsSeparator(fileName) ||
        fileName == QStringLiteral(".") || fileName == QStringLiteral(".."))
        return failed(platform::makeError(platform::err::BadFileName));

    // Linux names differ by letter case; the maps of a DOS game do not.
    if (!platform::findEntryNoCase(targetDir, fileName, platform::EntryKind::Any).isEmpty())
        return {CopyOutcome::Exists, {}};

    const Fd dir(
        ::open(platform::encodeName(targetDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return failedErrno(errno, ErrnoContext::Directory);

    // O_NONBLOCK keeps a FIFO of that name from hanging the window; it does
    // nothing to a regular file.
    const Fd source(
        ::open(platform::encodeName(platform::joinPath(sourceDir, fileName)).constData(),
               O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!source.valid())
        return failedErrno(errno);
    struct stat st {};
    if (::fstat(source.get(), &st) != 0)
        return failedErrno(errno);
    if (S_ISDIR(st.st_mode))
        return failedErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return failed(platform::makeError(platform::err::PathFileAccess));

    QByteArray temporaryName;
    Fd target(createTemporary(dir.get(), st.st_mode & 0777, temporaryName));
    if (!target.valid())
        return failedErrno(errno, ErrnoContext::Directory);
    PendingName temporary(dir.get(), temporaryName);

    if (!copyContents(source.get(), target.get()) || ::fsync(target.get()) != 0 || !target.close())
        return failedErrno(errno);

    const QByteArray name = platform::encodeName(fileName);
    if (!publish(dir.get(), temporary.name(), name.constData())) {
        // A file of that name appeared since the look-up: the same situation
        // as the look-up finding it, so the same answer (and a move keeps its source).
        if (errno == EEXIST)
            return {CopyOutcome::Exists, {}};
        return failedErrno(errno);
    }
    temporary.release();

    // The new name must be on disk too before a move may delete the source.
    // File systems that cannot sync a directory say EINVAL; nothing more to do there.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) {
        const int saved = errno;
        ::unlinkat(dir.get(), name.constData(), 0);
        return failedErrno(saved);
    }
    return {CopyOutcome::Copied, {}};
}

std::optional<RunTimeError> removeMap(const QString& path)
{
    if (::unlink(platform::encodeName(path).constData()) != 0)
        return platform::fromErrno(errno);
    return std::nullopt;
}

std::optional<RunTimeError> trashMap(const QString& path)
{
    // Our own freedesktop.org trash rather than QFile::moveToTrash: Qt 6.4
    // writes the info file's Path unescaped (a name with "%" or non-ASCII
    // letters is put back wrongly) and cannot name non-UTF-8 files at all.
    if (platform::moveToDesktopTrash(platform::encodeName(path)))
        return std::nullopt;
    // No trash can take the file: remove it, or learn why that fails too.
    return removeMap(path);
}

} // namespace maps
