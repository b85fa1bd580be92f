#pragma once

#include "platform/filecopy.h"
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

// Copies the file `fileName` of `sourceDir` into `targetDir` under the same
// name, with its modification time and mode. Exists, before anything is
// opened, when the target directory already holds an entry of that name in
// any letter case (so also when the target is the source directory). The copy
// is written to a temporary file in the target directory, flushed to disk and
// only then given its name, never replacing a file; on any failure nothing is
// left behind in the target.
[[nodiscard]] CopyOutcome copyMap(const QString& fileName, const QString& sourceDir,
                                  const QString& targetDir);

// Moves the file as copyMap copies it, with the same Exists rule: on one file
// system by a rename (nothing about the file changes), otherwise by a copy and
// the removal of the source.
[[nodiscard]] MoveOutcome moveMap(const QString& fileName, const QString& sourceDir,
                                  const QString& targetDir);

// Removes the file outright.
[[nodiscard]] std::optional<platform::RunTimeError> removeMap(const QString& path);

// Moves the file to the desktop trash, so that it can be put back. NoTrash
// when no trash can take it: the file is untouched, and only the user may
// decide to remove it for good.
[[nodiscard]] TrashOutcome trashMap(const QString& path);

} // namespace maps
