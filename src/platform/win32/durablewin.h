#pragma once

#include "platform/durablefile.h"
#include "platform/win32/winio.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <windows.h>

// The Windows room's durable writes, through handles: what is read is the
// file that was opened and checked, and the new version is made and named in
// the directory that was checked, never found again by a path of the user's.
namespace platform::detail {

// The whole regular file open at `file`, as readWholeFile.
[[nodiscard]] bool readWholeFile(HANDLE file, FileBytes& out);

// Puts `pieces` in place of the entry `name` of the directory whose final
// path is `dir` (read from its handle): a hidden temporary made there, whose
// own handle shows that it lies in `dir`, is written and flushed, then
// renamed through that handle onto `name`, replacing what stands there (a
// link there is replaced, never followed). `old`, the file being replaced
// (none when there is none), lends the new file its creation time and is
// closed before the rename. On failure the temporary is deleted through its
// handle and errno says why.
[[nodiscard]] bool replaceIn(const std::wstring& dir, const std::wstring& name, win::Handle old,
                             std::initializer_list<std::string_view> pieces);

} // namespace platform::detail
