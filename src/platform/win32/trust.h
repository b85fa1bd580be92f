#pragma once

#include "platform/process.h"
#include "platform/win32/winio.h"

#include <QFile>
#include <QString>

#include <memory>
#include <string>

// The rule for what a game directory that others may share holds, on
// Windows: a file there counts only when its owner is the player, the
// Administrators group, SYSTEM or TrustedInstaller, and its access list lets
// nobody else write it, change its access list or owner, or delete it; and
// the same holds for its folder, where adding or deleting a file inside
// counts as writing (a DLL put beside a program is loaded with it). It is
// judged through the handle it is then used by, which is opened on the entry
// itself (not through a link) and lets nobody write, rename or delete the
// file while it is open.
namespace platform {

// A file of the game directory, open since it was checked.
struct HeldFile {
    win::Handle handle;
    std::wstring path; // its final path, read from the handle
};

namespace win {

// The entry `name` (a bare name) of the directory `dir`, held as above when it
// is a trusted regular file; nothing otherwise, and then, for a file that is
// there but fails the rule, why in `passed`.
std::unique_ptr<HeldFile> holdTrustedFile(const QString& dir, const QString& name,
                                          std::optional<PassedOver>* passed = nullptr);

// What makes the object behind `handle` (a file, or with `folder` a folder)
// untrusted for the player, as above; nothing when it is trusted.
std::optional<Distrust> distrustOf(HANDLE handle, bool folder);
// What on the way from the drive's root down to `folder` (a real path, links
// resolved) lets another user trade it for another: the first folder above it
// whose owner is not trusted, or whose access list lets others delete or
// rename entries or change the list; nothing when the way is sound.
std::optional<std::pair<QString, Distrust>> wayDistrust(const std::wstring& folder);

// True when `handle`'s owner is the player, the Administrators group, SYSTEM
// or TrustedInstaller.
bool ownedByTrusted(HANDLE handle);

// Opens a second handle to the held file into `file`, for reading it from
// its start; false when that fails.
[[nodiscard]] bool readHeld(const HeldFile& held, QFile& file);

// True when the security descriptor `sd` (its owner and access list) makes a
// file trusted for the player whose SID is `player`.
bool isTrustedDescriptor(PSECURITY_DESCRIPTOR sd, PSID player);

} // namespace win
} // namespace platform
