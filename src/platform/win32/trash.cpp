#include "platform/trash.h"

#include "platform/paths.h"
#include "platform/win32/listedheld.h"
#include "platform/win32/winio.h"

#include <shellapi.h>
#include <winternl.h>

// The Recycle Bin through the shell's own file operation, with undo, so that
// Explorer can put the file back.
namespace platform {

TrashOutcome moveToDesktopTrash(const ListedDirectory& dir, const QString& name)
{
    if (!isBareName(name))
        return {TrashOutcome::Failed, makeError(err::BadFileName)};
    if (!dir.isHeld())
        return {TrashOutcome::Failed, dir.openError()};
    // The shell takes only paths: the entry is opened relative to the held
    // directory (a link itself, not what it leads to), and the path it has
    // now, read from its handle, must lie in that directory. A folder swapped
    // since the listing is refused.
    std::wstring path;
    {
        const win::Handle held = win::openHeld(dir);
        if (!held.valid())
            return {TrashOutcome::Failed, makeError(err::PathFileAccess)};
        const win::Handle entry =
            win::openBelow(held.get(), name.toStdWString(), FILE_READ_ATTRIBUTES, FILE_OPEN,
                           FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE);
        if (!entry.valid())
            return {TrashOutcome::Failed, win::lastError()};
        path = win::finalPath(entry.get());
        if (!win::liesIn(entry.get(), held.get()))
            return {TrashOutcome::Failed, makeError(err::PathFileAccess)};
    }

    // A volume without a Recycle Bin (a share, some removable media) would
    // have the shell delete the file for good: that is for the user to decide.
    const QString root = pathRoot(QString::fromStdWString(path));
    SHQUERYRBINFO bin{};
    bin.cbSize = sizeof bin;
    if (root.isEmpty() || ::SHQueryRecycleBinW(win::wide(root).c_str(), &bin) != S_OK)
        return {TrashOutcome::NoTrash, {}};

    // The list of names ends in two NULs.
    std::wstring from = path;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
    const int result = ::SHFileOperationW(&op);
    if (result != 0 || op.fAnyOperationsAborted) {
        // The file is still there: it could not be taken from its place.
        if (win::attributesOf(path) != INVALID_FILE_ATTRIBUTES)
            return {TrashOutcome::Failed, makeError(err::PathFileAccess)};
        return {TrashOutcome::Failed, makeError(err::FileNotFound)};
    }
    return {TrashOutcome::Trashed, {}};
}

TrashOutcome moveToDesktopTrash(const QString& path)
{
    const PathParts parts = splitPath(path);
    ListedDirectory dir;
    (void)holdDirectory(parts.dir, dir); // a failure is the answer
    return moveToDesktopTrash(dir, parts.name);
}

} // namespace platform
