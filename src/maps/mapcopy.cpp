#include "maps/mapcopy.h"

#include "maps/archive.h"
#include "maps/texts.h"
#include "platform/paths.h"

namespace maps {

using platform::RunTimeError;

namespace {

// Linux names differ by letter case; the maps of a DOS game do not. A file of
// that name appearing after this look-up gets the same answer from the copy
// itself (and a move keeps its source).
bool takenInTarget(const QString& fileName, const ListedDirectory& targetDir)
{
    return platform::holdsNameNoCase(targetDir, fileName);
}

// The first of the folders whose path leads elsewhere by now.
const ListedDirectory* changedFolder(std::initializer_list<const ListedDirectory*> folders)
{
    for (const ListedDirectory* folder : folders)
        if (folder->isHeld() && !platform::isUnchanged(*folder))
            return folder;
    return nullptr;
}

} // namespace

RunTimeError folderChanged(const ListedDirectory& dir)
{
    return {platform::err::FolderChanged, text::FolderChanged.arg(dir.path())};
}

CopyOutcome copyMap(const QString& fileName, const ListedDirectory& sourceDir,
                    const ListedDirectory& targetDir)
{
    if (!platform::isBareName(fileName))
        return {CopyOutcome::Failed, platform::makeError(platform::err::BadFileName)};
    if (const ListedDirectory* changed = changedFolder({&sourceDir, &targetDir}))
        return {CopyOutcome::Failed, folderChanged(*changed)};
    if (takenInTarget(fileName, targetDir))
        return {CopyOutcome::Exists, {}};
    return platform::copyFileNoReplace(sourceDir, fileName, targetDir);
}

CopyOutcome copyMapFromArchive(const ArchiveMap& map, const ListedDirectory& sourceDir,
                               const ListedDirectory& targetDir)
{
    const QString fileName = map.entry.section(u'/', -1);
    if (!platform::isBareName(fileName) || !platform::isBareName(map.archive))
        return {CopyOutcome::Failed, platform::makeError(platform::err::BadFileName)};
    if (const ListedDirectory* changed = changedFolder({&sourceDir, &targetDir}))
        return {CopyOutcome::Failed, folderChanged(*changed)};
    if (takenInTarget(fileName, targetDir))
        return {CopyOutcome::Exists, {}};
    const QString archivePath = platform::joinPath(sourceDir.path(), map.archive);
    const EntryBytes bytes = readArchiveEntry(archivePath, map.index, map.entry);
    if (bytes.error)
        return {CopyOutcome::Failed, {platform::err::PathFileAccess, *bytes.error}};
    const CopyOutcome copied =
        platform::writeFileNoReplace(targetDir, fileName, bytes.bytes, bytes.mtimeNs);
    if (copied.result != CopyOutcome::Copied)
        return copied;
    // Its text of the same base name, when there is one and the name is free.
    const QString base = fileName.section(u'.', 0, -2);
    for (const ArchiveEntry& entry : listArchive(archivePath).entries) {
        const QString textName = entry.name.section(u'/', -1);
        if (entry.kind != EntryKind::Text || !entry.usable ||
            textName.section(u'.', 0, -2).compare(base, Qt::CaseInsensitive) != 0)
            continue;
        if (takenInTarget(textName, targetDir))
            break;
        const EntryBytes text = readArchiveEntry(archivePath, entry.index, entry.name);
        if (!text.error)
            (void)platform::writeFileNoReplace(targetDir, textName, text.bytes, text.mtimeNs);
        break;
    }
    return copied;
}

MoveOutcome moveMap(const QString& fileName, const ListedDirectory& sourceDir,
                    const ListedDirectory& targetDir)
{
    if (!platform::isBareName(fileName))
        return {MoveOutcome::Failed, platform::makeError(platform::err::BadFileName)};
    if (const ListedDirectory* changed = changedFolder({&sourceDir, &targetDir}))
        return {MoveOutcome::Failed, folderChanged(*changed)};
    if (takenInTarget(fileName, targetDir))
        return {MoveOutcome::Exists, {}};
    return platform::moveFileNoReplace(sourceDir, fileName, targetDir);
}

std::optional<RunTimeError> removeMap(const QString& fileName, const ListedDirectory& dir)
{
    if (changedFolder({&dir}))
        return folderChanged(dir);
    return platform::removeFile(dir, fileName);
}

TrashOutcome trashMap(const QString& fileName, const ListedDirectory& dir)
{
    if (changedFolder({&dir}))
        return {TrashOutcome::Failed, folderChanged(dir)};
    // Our own freedesktop.org trash rather than QFile::moveToTrash: Qt 6.4
    // writes the info file's Path unescaped (a name with "%" or non-ASCII
    // letters is put back wrongly), cannot name non-UTF-8 files at all, and
    // does not say whether no trash could take the file.
    return platform::moveToDesktopTrash(dir, fileName);
}

} // namespace maps
