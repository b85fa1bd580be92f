#pragma once

#include <QByteArray>

namespace platform {

// Moves a file into the freedesktop.org trash, so that a file manager can put
// it back: the home trash ($XDG_DATA_HOME/Trash) for a file on the same file
// system, otherwise the trash at the top of the file's own file system
// ($topdir/.Trash/$uid or $topdir/.Trash-$uid). Works on the name's bytes, so
// non-UTF-8 names keep them. False when no trash can take the file; the file
// is then untouched.
[[nodiscard]] bool moveToDesktopTrash(const QByteArray& path);

} // namespace platform
