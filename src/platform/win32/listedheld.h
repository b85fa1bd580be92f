#pragma once

#include "platform/listeddir.h"
#include "platform/win32/winio.h"

// What Windows holds of a listed directory: its open handle, which every
// action on its entries is relative to, and the file ID it had when opened
// (volume and index), which tells it from whatever its path leads to later.
struct platform::ListedDirectory::Held {
    win::Handle dir;
    win::FileId id;
};

namespace platform::win {

// The path the held directory has now, read from its handle, when that path
// leads to it; empty when it does not. On Windows it always does. Wine keeps
// the path a handle was opened by and renames and removes what lies below it
// by that path, so there this tells a folder swapped since the listing, and
// an action refuses rather than reach what its old path leads to now.
std::wstring heldPathNow(const ListedDirectory& dir);

// Whether the open entry lies directly in the directory whose path is
// `dirPath` (as heldPathNow gave it).
bool liesIn(HANDLE entry, const std::wstring& dirPath);

} // namespace platform::win
