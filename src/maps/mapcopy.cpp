#include "maps/mapcopy.h"

#include "platform/paths.h"
#include "platform/trash.h"

namespace maps {

using platform::RunTimeError;

CopyOutcome copyMap(const QString& fileName, const QString& sourceDir, const QString& targetDir)
{
    if (!platform::isBareName(fileName))
        return {CopyOutcome::Failed, platform::makeError(platform::err::BadFileName)};

    // Linux names differ by letter case; the maps of a DOS game do not. A file
    // of that name appearing after this look-up gets the same answer from the
    // copy itself (and a move keeps its source).
    if (!platform::findEntryNoCase(targetDir, fileName, platform::EntryKind::Any).isEmpty())
        return {CopyOutcome::Exists, {}};

    return platform::copyFileNoReplace(platform::joinPath(sourceDir, fileName), targetDir,
                                       fileName);
}

std::optional<RunTimeError> removeMap(const QString& path)
{
    return platform::removeFile(path);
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
