#include "platform/listeddir.h"

#include "platform/filecopy.h"
#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "platform/win32/winio.h"

#include <cerrno>

// A listed directory on Windows is still reached by its path: the actions
// below go through the path-based ones, as before, and the hold only records
// that the directory was there. Holding its handle instead (opened without
// following a junction, its final path read from the handle, the actions
// relative to it) would make it the twin of the POSIX hold.
namespace platform {

struct ListedDirectory::Held {};

// The new file written by its directory's path (filecopy.cpp).
CopyOutcome writeNewFileAt(const QString& targetDir, const QString& name, const QByteArray& bytes,
                           qint64 mtimeNs);

std::optional<RunTimeError> holdDirectory(const QString& path, ListedDirectory& out)
{
    out = ListedDirectory();
    out.m_path = path;
    const DWORD attributes = win::attributesOf(win::wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        out.m_error = win::lastError(ErrnoContext::Directory);
        return out.m_error;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        out.m_error = fromErrno(ENOTDIR, ErrnoContext::Directory);
        return out.m_error;
    }
    out.m_held = std::make_shared<const ListedDirectory::Held>();
    return std::nullopt;
}

bool isUnchanged(const ListedDirectory& dir)
{
    return dir.isHeld() && isDirectory(dir.path());
}

bool holdsNameNoCase(const ListedDirectory& dir, const QString& name)
{
    return dir.isHeld() && !findEntryNoCase(dir.path(), name, EntryKind::Any).isEmpty();
}

std::optional<RunTimeError> readDirectory(const ListedDirectory& dir, const EntryFilter& keep,
                                          NameList* directories, NameList* files,
                                          NoCaseLookup* lookup)
{
    if (!dir.isHeld())
        return dir.openError();
    return readDirectory(dir.path(), keep, directories, files, lookup);
}

CopyOutcome copyFileNoReplace(const ListedDirectory& from, const QString& name,
                              const ListedDirectory& to)
{
    if (!to.isHeld())
        return {CopyOutcome::Failed, to.openError()};
    if (!from.isHeld())
        return {CopyOutcome::Failed, from.openError()};
    return copyFileNoReplace(joinPath(from.path(), name), to.path(), name);
}

MoveOutcome moveFileNoReplace(const ListedDirectory& from, const QString& name,
                              const ListedDirectory& to)
{
    if (!from.isHeld())
        return {MoveOutcome::Failed, from.openError()};
    if (!to.isHeld())
        return {MoveOutcome::Failed, to.openError()};
    return moveFileNoReplace(joinPath(from.path(), name), to.path(), name);
}

CopyOutcome writeFileNoReplace(const ListedDirectory& to, const QString& name,
                               const QByteArray& bytes, qint64 mtimeNs)
{
    if (!isBareName(name))
        return {CopyOutcome::Failed, makeError(err::BadFileName)};
    if (!to.isHeld())
        return {CopyOutcome::Failed, to.openError()};
    return writeNewFileAt(to.path(), name, bytes, mtimeNs);
}

std::optional<RunTimeError> removeFile(const ListedDirectory& dir, const QString& name)
{
    if (!isBareName(name))
        return makeError(err::BadFileName);
    if (!dir.isHeld())
        return dir.openError();
    return removeFile(joinPath(dir.path(), name));
}

TrashOutcome moveToDesktopTrash(const ListedDirectory& dir, const QString& name)
{
    if (!isBareName(name))
        return {TrashOutcome::Failed, makeError(err::BadFileName)};
    if (!dir.isHeld())
        return {TrashOutcome::Failed, dir.openError()};
    return moveToDesktopTrash(joinPath(dir.path(), name));
}

} // namespace platform
