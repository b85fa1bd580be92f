#include "maps/mapcopy.h"

#include "platform/paths.h"

namespace maps {

using platform::RunTimeError;

namespace {

// Linux names differ by letter case; the maps of a DOS game do not. A file of
// that name appearing after this look-up gets the same answer from the copy
// itself (and a move keeps its source).
bool takenInTarget(const QString& fileName, const QString& targetDir)
{
    return !platform::findEntryNoCase(targetDir, fileName, platform::EntryKind::Any).isEmpty();
}

} // namespace

CopyOutcome copyMap(const QString& fileName, const QString& sourceDir, const QString& targetDir)
{
    if (!platform::isBareName(fileName))
        return {CopyOutcome::Failed, platform::makeError(platform::err::BadFileName)};
    if (takenInTarget(fileName, targetDir))
        return {CopyOutcome::Exists, {}};
    return platform::copyFileNoReplace(platform::joinPath(sourceDir, fileName), targetDir,
                                       fileName);
}

MoveOutcome moveMap(const QString& fileName, const QString& sourceDir, const QString& targetDir)
{
    if (!platform::isBareName(fileName))
        return {MoveOutcome::Failed, platform::makeError(platform::err::BadFileName)};
    if (takenInTarget(fileName, targetDir))
        return {MoveOutcome::Exists, {}};
    return platform::moveFileNoReplace(platform::joinPath(sourceDir, fileName), targetDir,
                                       fileName);
}

std::optional<RunTimeError> removeMap(const QString& path)
{
    return platform::removeFile(path);
}

TrashOutcome trashMap(const QString& path)
{
    // Our own freedesktop.org trash rather than QFile::moveToTrash: Qt 6.4
    // writes the info file's Path unescaped (a name with "%" or non-ASCII
    // letters is put back wrongly), cannot name non-UTF-8 files at all, and
    // does not say whether no trash could take the file.
    return platform::moveToDesktopTrash(path);
}

} // namespace maps
