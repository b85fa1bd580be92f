#pragma once

#include "platform/listeddir.h"
#include "platform/win32/winio.h"

// What Windows holds of a listed directory: the file ID it had when it was
// listed (volume and index). No handle stays open between actions: on
// Windows an open handle keeps a folder that someone removes in place (and
// listed) until it closes, and Wine renames and removes what lies below a
// handle by the path it was opened by.
struct platform::ListedDirectory::Held {
    win::FileId id;
};

namespace platform::win {

// The held directory opened anew by the path it was listed under, when that
// path still leads to it (the same file ID); invalid otherwise, with the last
// error set (ERROR_ACCESS_DENIED when it leads elsewhere). An action opens it
// once and opens, renames and removes its entries relative to that handle.
Handle openHeld(const ListedDirectory& dir);

// Whether the open entry lies directly in the open directory `dir`, by the
// paths both have now.
bool liesIn(HANDLE entry, HANDLE dir);

} // namespace platform::win
