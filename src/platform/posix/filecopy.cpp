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

    // As a file manager copies: the same permission bits and modification time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!copyContents(source.get(), target.fd.get()) ||
        ::fchmod(target.fd.get(), st.st_mode & 0777) != 0 ||
        ::futimens(target.fd.get(), times) != 0 || ::fsync(target.fd.get()) != 0 ||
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

MoveOutcome moveFileNoReplace(const QString& sourcePath, const QString& targetDir,
                              const QString& name)
{
    if (!isBareName(name))
        return {MoveOutcome::Failed, makeError(err::BadFileName)};
    const QByteArray source = encodeName(sourcePath);
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        return {MoveOutcome::Failed, fromErrno(errno)};
    // A link is copied as what it leads to, as before; only a file is renamed.
    if (S_ISREG(st.st_mode)) {
        const UnixFd dir = openDirectory(encodeName(targetDir).constData());
        if (!dir.valid())
            return {MoveOutcome::Failed, fromErrno(errno, ErrnoContext::Directory)};
        const QByteArray finalName = encodeName(name);
        if (renameNoReplace(AT_FDCWD, source.constData(), dir.get(), finalName.constData())) {
            // The new name and the old name's going must both be on disk.
            (void)syncDirectory(dir.get()); // the move is made; nothing to undo
            const UnixFd from = openDirectory(encodeName(parentPath(sourcePath)).constData());
            if (from.valid())
                (void)syncDirectory(from.get()); // as above
            return {MoveOutcome::Moved, {}};
        }
        if (errno == EEXIST)
            return {MoveOutcome::Exists, {}};
        // Another file system, or a name that may not be taken away: the copy
        // gives its own answer, and a source that cannot go stays as well.
    }
    const CopyOutcome copy = copyFileNoReplace(sourcePath, targetDir, name);
    if (copy.result != CopyOutcome::Copied)
        return {copy.result == CopyOutcome::Exists ? MoveOutcome::Exists : MoveOutcome::Failed,
                copy.error};
    // The copy is on disk; a failed removal leaves the file in both places.
    if (const std::optional<RunTimeError> error = removeFile(sourcePath))
        return {MoveOutcome::Moved, *error, true};
    return {MoveOutcome::Moved, {}};
}

std::optional<RunTimeError> removeFile(const QString& path)
{
    if (::unlink(encodeName(path).constData()) != 0)
        return fromErrno(errno);
    return std::nullopt;
}

} // namespace platform
