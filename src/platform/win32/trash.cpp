#include "platform/trash.h"

#include "platform/paths.h"
#include "platform/win32/winio.h"

#include <shellapi.h>

// The Recycle Bin through the shell's own file operation, with undo, so that
// Explorer can put the file back.
namespace platform {

TrashOutcome moveToDesktopTrash(const QString& pathText)
{
    const QString dir = parentPath(pathText);
    const QString base = pathText.mid(pathText.lastIndexOf(separator()) + 1);
    if (!isBareName(base))
        return {TrashOutcome::Failed, makeError(err::BadFileName)};
    const std::wstring path =
        win::wide(resolvedPath(dir).isEmpty() ? pathText : joinPath(resolvedPath(dir), base));
    const DWORD attributes = win::attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {TrashOutcome::Failed, win::lastError()};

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

} // namespace platform
