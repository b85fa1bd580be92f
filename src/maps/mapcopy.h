#pragma once

#include "maps/archivemaps.h"
#include "platform/filecopy.h"
#include "platform/listeddir.h"
#include "platform/runtimeerror.h"
#include "platform/trash.h"

#include <QString>

#include <optional>

// Copying, moving and deleting one map file. No windows here: the map handler
// shows the outcomes.
namespace maps {

using CopyOutcome = platform::CopyOutcome;
using MoveOutcome = platform::MoveOutcome;
using TrashOutcome = platform::TrashOutcome;

using platform::ListedDirectory;

// The folders are those the lists were read from, held since (the main
// window's map list for the source, the map handler's list for the target):
// each action reaches those folders and no other. When a folder's path leads
// elsewhere by now (another user of a shared game folder swapped it for a
// link, or it was removed or renamed), the action fails with FolderChanged
// and changes nothing.

// Copies the map `fileName` of `sourceDir` into `targetDir` under the same
// name, with its modification time and mode. Exists, before anything is
// opened, when the target directory already holds an entry of that name in
// any letter case (so also when the target is the source directory). The copy
// is written to a temporary file in the target directory, flushed to disk and
// only then given its name, never replacing a file; on any failure nothing is
// left behind in the target. A map that is a link is read only where it leads
// within its folder.
[[nodiscard]] CopyOutcome copyMap(const QString& fileName, const ListedDirectory& sourceDir,
                                  const ListedDirectory& targetDir);

// Takes the map `map` out of its archive in `sourceDir` into `targetDir` as a
// file of its own under its own name (the part after the archive's folders),
// with the text of the same base name beside it when the archive holds one.
// The same Exists rule as copyMap for the map; a text of that name already
// in the target stays as it is. The archive is only read.
[[nodiscard]] CopyOutcome copyMapFromArchive(const ArchiveMap& map,
                                             const ListedDirectory& sourceDir,
                                             const ListedDirectory& targetDir);

// Moves the map as copyMap copies it, with the same Exists rule: on one file
// system by a rename (nothing about the file changes), otherwise by a copy and
// the removal of the source.
[[nodiscard]] MoveOutcome moveMap(const QString& fileName, const ListedDirectory& sourceDir,
                                  const ListedDirectory& targetDir);

// Removes the map outright.
[[nodiscard]] std::optional<platform::RunTimeError> removeMap(const QString& fileName,
                                                              const ListedDirectory& dir);

// Moves the map to the desktop trash, so that it can be put back. NoTrash
// when no trash can take it: the file is untouched, and only the user may
// decide to remove it for good.
[[nodiscard]] TrashOutcome trashMap(const QString& fileName, const ListedDirectory& dir);

// The error of an action on a folder whose path leads elsewhere by now.
[[nodiscard]] platform::RunTimeError folderChanged(const ListedDirectory& dir);

} // namespace maps
