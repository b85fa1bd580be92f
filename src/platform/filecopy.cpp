#include "platform/filecopy.h"

#include "platform/paths.h"
#include "platform/posixio.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The copy moves this much per system call. Maps are small, but a large file
// must not crawl through 1024-byte calls either (see bench_copy).
constexpr std::size_t ChunkSize = 128 * 1024;

CopyOutcome failed(const RunTimeError& error)
{
    return {CopyOutcome::Failed, error};
}

CopyOutcome failedErrno(int errnoValue, ErrnoContext context = ErrnoContext::File)
{
    return failed(fromErrno(errnoValue, context));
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
        if (!writeAll(to, {buffer.get(), std::size_t(n)}))
            return false;
    }
}

} // namespace

CopyOutcome copyFileNoReplace(const QString& sourcePath, const QString& targetDir,
                              const QString& name)
{
    if (!isBareName(name))
        return failed(makeError(err::BadFileName));
    const UnixFd dir = openDirectory(encodeName(targetDir).constData());
    if (!dir.valid())
        return failedErrno(errno, ErrnoContext::Directory);

    struct stat st {};
    const UnixFd source = openForReading(encodeName(sourcePath).constData(), st);
    if (!source.valid())
        return failedErrno(errno);
    if (S_ISDIR(st.st_mode))
        return failedErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return failed(makeError(err::PathFileAccess));

    const QByteArray finalName = encodeName(name);
    LockedTemporary target;
    if (!takeTemporary(dir.get(), finalName.toStdString(), st.st_mode & 0777, target))
        return failedErrno(errno, ErrnoContext::Directory);
    TemporaryName temporary(dir.get(), target.name);

    if (!copyContents(source.get(), target.fd.get()) || ::fsync(target.fd.get()) != 0 ||
        !target.fd.close())
        return failedErrno(errno);

    if (!renameNoReplace(dir.get(), temporary.name(), dir.get(), finalName.constData())) {
        if (errno == EEXIST)
            return {CopyOutcome::Exists, {}};
        return failedErrno(errno);
    }
    temporary.keep();

    // The new name must be on disk too before a move may delete the source.
    if (!syncDirectory(dir.get())) {
        const int saved = errno;
        ::unlinkat(dir.get(), finalName.constData(), 0); // the copy is not there for good
        return failedErrno(saved);
    }
    return {CopyOutcome::Copied, {}};
}

std::optional<RunTimeError> removeFile(const QString& path)
{
    if (::unlink(encodeName(path).constData()) != 0)
        return fromErrno(errno);
    return std::nullopt;
}

} // namespace platform
