#include "platform/filecopy.h"

#include "platform/paths.h"
#include "platform/posix/beneath.h"
#include "platform/posix/listedheld.h"
#include "platform/posix/posixio.h"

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

// The held directory's descriptor; -1 when none is held.
int heldFd(const ListedDirectory& dir)
{
    return dir.isHeld() ? dir.held()->fd.get() : -1;
}

// The file `sourceName` of `from` copied into `to` as `name`.
CopyOutcome copyAs(const ListedDirectory& from, const QString& sourceName,
                   const ListedDirectory& to, const QString& name)
{
    if (!isBareName(name) || !isBareName(sourceName))
        return failed(makeError(err::BadFileName));
    if (!to.isHeld())
        return failed(to.openError());
    if (!from.isHeld())
        return failed(from.openError());
    const int dir = heldFd(to);

    // Only what lies in the source's directory or below it is read: a link
    // planted there must not copy a file from elsewhere into the target.
    EntryBelow entry;
    switch (findEntryBelow(heldFd(from), encodeName(sourceName).toStdString(), entry)) {
    case Reach::Found:
        if (!entry.exists)
            return failedErrno(ENOENT);
        break;
    case Reach::Dangling:
        return failedErrno(ENOENT);
    case Reach::Outside:
    case Reach::ForeignLink: // not asked for
        return failed(makeError(err::PathFileAccess));
    case Reach::Failed:
        return failedErrno(errno);
    }
    if (S_ISDIR(entry.st.st_mode))
        return failedErrno(EISDIR);
    if (!S_ISREG(entry.st.st_mode))
        return failed(makeError(err::PathFileAccess));
    struct stat st {};
    const UnixFd source = openFileAt(entry.dir.get(), entry.name.c_str(),
                                     O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (!source.valid())
        return failedErrno(errno);
    // Something else renamed onto the name since it was looked at.
    if (::fstat(source.get(), &st) != 0 || !sameFile(st, entry.st))
        return failed(makeError(err::PathFileAccess));

    const QByteArray finalName = encodeName(name);
    LockedTemporary target;
    if (!takeTemporary(dir, finalName.toStdString(), st.st_mode & 0777, target))
        return failedErrno(errno, ErrnoContext::Directory);
    TemporaryName temporary(dir, target.name);

    // As a file manager copies: the same permission bits and modification time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!copyContents(source.get(), target.fd.get()) ||
        ::fchmod(target.fd.get(), st.st_mode & 0777) != 0 ||
        ::futimens(target.fd.get(), times) != 0 || ::fsync(target.fd.get()) != 0 ||
        !target.fd.close())
        return failedErrno(errno);

    if (!renameNoReplace(dir, temporary.name(), dir, finalName.constData())) {
        if (errno == EEXIST)
            return {CopyOutcome::Exists, {}};
        return failedErrno(errno);
    }
    temporary.keep();

    // The new name must be on disk too before a move may delete the source.
    if (!syncDirectory(dir)) {
        const int saved = errno;
        ::unlinkat(dir, finalName.constData(), 0); // the copy is not there for good
        return failedErrno(saved);
    }
    return {CopyOutcome::Copied, {}};
}

MoveOutcome moveAs(const ListedDirectory& from, const QString& sourceName,
                   const ListedDirectory& to, const QString& name)
{
    if (!isBareName(name) || !isBareName(sourceName))
        return {MoveOutcome::Failed, makeError(err::BadFileName)};
    if (!from.isHeld())
        return {MoveOutcome::Failed, from.openError()};
    if (!to.isHeld())
        return {MoveOutcome::Failed, to.openError()};
    const QByteArray entry = encodeName(sourceName);
    const QByteArray finalName = encodeName(name);
    struct stat st {};
    if (::fstatat(heldFd(from), entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {MoveOutcome::Failed, fromErrno(errno)};
    // A link is copied as what it leads to, as before; only a file is renamed.
    if (S_ISREG(st.st_mode)) {
        if (renameNoReplace(heldFd(from), entry.constData(), heldFd(to), finalName.constData())) {
            // The new name and the old name's going must both be on disk; the
            // move is made either way, so there is nothing to undo.
            (void)syncDirectory(heldFd(to));
            (void)syncDirectory(heldFd(from));
            return {MoveOutcome::Moved, {}};
        }
        if (errno == EEXIST)
            return {MoveOutcome::Exists, {}};
        // Another file system, or a name that may not be taken away: the copy
        // gives its own answer, and a source that cannot go stays as well.
    }
    const CopyOutcome copy = copyAs(from, sourceName, to, name);
    if (copy.result != CopyOutcome::Copied)
        return {copy.result == CopyOutcome::Exists ? MoveOutcome::Exists : MoveOutcome::Failed,
                copy.error};
    // The copy is on disk; a failed removal leaves the file in both places.
    if (const std::optional<RunTimeError> error = removeFile(from, sourceName))
        return {MoveOutcome::Moved, *error, true};
    return {MoveOutcome::Moved, {}};
}

// The directory of a file's path, held for one action, and the file's name.
QString heldParent(const QString& path, ListedDirectory& dir)
{
    (void)holdDirectory(parentPath(path), dir); // a failure is the action's answer
    return path.mid(path.lastIndexOf(separator()) + 1);
}

} // namespace

CopyOutcome copyFileNoReplace(const ListedDirectory& from, const QString& name,
                              const ListedDirectory& to)
{
    return copyAs(from, name, to, name);
}

MoveOutcome moveFileNoReplace(const ListedDirectory& from, const QString& name,
                              const ListedDirectory& to)
{
    return moveAs(from, name, to, name);
}

CopyOutcome writeFileNoReplace(const ListedDirectory& to, const QString& name,
                               const QByteArray& bytes, qint64 mtimeNs)
{
    if (!isBareName(name))
        return failed(makeError(err::BadFileName));
    if (!to.isHeld())
        return failed(to.openError());
    const int dir = heldFd(to);
    const QByteArray finalName = encodeName(name);
    LockedTemporary target; // created 0666 less the umask, as any new file
    if (!takeTemporary(dir, finalName.toStdString(), 0666, target))
        return failedErrno(errno, ErrnoContext::Directory);
    TemporaryName temporary(dir, target.name);
    const struct timespec times[2] = {
        {0, UTIME_NOW}, {time_t(mtimeNs / 1'000'000'000), long(mtimeNs % 1'000'000'000)}};
    if (!writeAll(target.fd.get(), {bytes.constData(), std::size_t(bytes.size())}) ||
        ::futimens(target.fd.get(), times) != 0 || ::fsync(target.fd.get()) != 0 ||
        !target.fd.close())
        return failedErrno(errno);
    if (!renameNoReplace(dir, temporary.name(), dir, finalName.constData())) {
        if (errno == EEXIST)
            return {CopyOutcome::Exists, {}};
        return failedErrno(errno);
    }
    temporary.keep();
    if (!syncDirectory(dir)) {
        const int saved = errno;
        ::unlinkat(dir, finalName.constData(), 0);
        return failedErrno(saved);
    }
    return {CopyOutcome::Copied, {}};
}

std::optional<RunTimeError> removeFile(const ListedDirectory& dir, const QString& name)
{
    if (!isBareName(name))
        return makeError(err::BadFileName);
    if (!dir.isHeld())
        return dir.openError();
    if (::unlinkat(heldFd(dir), encodeName(name).constData(), 0) != 0)
        return fromErrno(errno);
    return std::nullopt;
}

CopyOutcome copyFileNoReplace(const QString& sourcePath, const QString& targetDir,
                              const QString& name)
{
    ListedDirectory from, to;
    (void)holdDirectory(targetDir, to); // a failure is the copy's answer
    const QString sourceName = heldParent(sourcePath, from);
    return copyAs(from, sourceName, to, name);
}

MoveOutcome moveFileNoReplace(const QString& sourcePath, const QString& targetDir,
                              const QString& name)
{
    ListedDirectory from, to;
    (void)holdDirectory(targetDir, to); // a failure is the move's answer
    const QString sourceName = heldParent(sourcePath, from);
    return moveAs(from, sourceName, to, name);
}

std::optional<RunTimeError> removeFile(const QString& path)
{
    ListedDirectory dir;
    const QString name = heldParent(path, dir);
    return removeFile(dir, name);
}

} // namespace platform
