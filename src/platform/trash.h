#pragma once

#include "platform/listeddir.h"
#include "platform/runtimeerror.h"

#include <QString>

namespace platform {

struct TrashOutcome {
    // NoTrash: no trash can take the file, which is untouched. Failed: the
    // file cannot be taken from its place (gone, or its directory may not be
    // read or written), so it could not be removed either.
    enum Result { Trashed, NoTrash, Failed } result = Failed;
    RunTimeError error; // set when Failed
};

// Moves a file into the freedesktop.org trash, so that a file manager can put
// it back: the home trash ($XDG_DATA_HOME/Trash, its missing folders created)
// for a file on the same file system, otherwise the trash at the top of the
// file's own file system ($topdir/.Trash/$uid, or $topdir/.Trash-$uid), which
// must be a real directory of the user's own. A name too long to be stored
// beside its info file is stored shortened; the info file keeps the real path.
// The info file is on disk before the move, the trash's folders after it.
// Works on the name's bytes, so non-UTF-8 names keep them.
[[nodiscard]] TrashOutcome moveToDesktopTrash(const QString& path);
// The same for the entry `name` of a directory that is held.
[[nodiscard]] TrashOutcome moveToDesktopTrash(const ListedDirectory& dir, const QString& name);

} // namespace platform
