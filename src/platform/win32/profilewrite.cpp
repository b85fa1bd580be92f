#include "platform/win32/durablewin.h"
#include "platform/win32/trust.h"
#include "platform/win32/winio.h"

#include <cerrno>
#include <cstdint>

// A profile write on Windows. The file is opened once and checked from that
// handle: its kind, its size, its read-only attribute, and its final path,
// every link and junction resolved, which for a game file must lie in the
// game directory. What is read is that handle's file, and the new version
// is made and renamed in the directory of that final path, so a link or
// junction swapped in after the check cannot send the write elsewhere.
namespace platform::detail {

using win::Handle;

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Where a write goes: the directory and the name there, and the file when it
// exists, held open.
struct Reached {
    std::wstring dir;
    std::wstring name;
    Handle file;
};

Handle openFile(const std::wstring& path, DWORD flags)
{
    return Handle(::CreateFileW(path.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

bool missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The game file `path`: the game directory as its handle names it, then the
// entry opened there without following a link; a link is followed once, to
// the file it leads to, whose final path must lie in the game directory.
bool reachGameFile(const std::wstring& path, Reached& out, ProfileWriteError& error)
{
    const Handle home = openFile(win::parentOf(path), 0);
    const std::wstring homePath = home.valid() ? win::finalPath(home.get()) : std::wstring();
    if (homePath.empty()) {
        error = profileWriteErrorFor(home.valid() ? EIO : win::errnoFor(::GetLastError()));
        return false;
    }
    const std::wstring entry =
        homePath + (homePath.ends_with(L'\\') ? L"" : L"\\") + win::nameOf(path);
    Handle file = openFile(entry, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file.valid()) {
        if (!missing(::GetLastError())) {
            error = profileWriteErrorFor(win::errnoFor(::GetLastError()));
            return false;
        }
        out.dir = homePath;
        out.name = win::nameOf(path);
        return true;
    }
    FILE_ATTRIBUTE_TAG_INFO kind{};
    if (!::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &kind, sizeof kind)) {
        error = profileWriteErrorFor(win::errnoFor(::GetLastError()));
        return false;
    }
    if (kind.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link or junction: followed only when the player or the
        // administrator made it (another user's could lead to any file of
        // the player's in the game directory), to the file it leads to,
        // opened through it.
        if (!win::ownedByTrusted(file.get())) {
            error = ProfileWriteError::ForeignLink;
            return false;
        }
        file = openFile(entry, 0);
        if (!file.valid()) {
            error = missing(::GetLastError())
                        ? ProfileWriteError::DanglingLink
                        : profileWriteErrorFor(win::errnoFor(::GetLastError()));
            return false;
        }
    }
    // Where the handle's file really lies. A link the system resolves
    // without showing it (a Unix link under Wine) shows here too.
    const std::wstring real = win::finalPath(file.get());
    if (real.empty()) {
        error = ProfileWriteError::Failed;
        return false;
    }
    if (!win::isWithin(win::parentOf(real), homePath)) {
        error = ProfileWriteError::LinkOutside;
        return false;
    }
    out.dir = win::parentOf(real);
    out.name = win::nameOf(real);
    out.file = std::move(file);
    return true;
}

// The user's own profile, where its links lead (made at the first write).
bool reachUserFile(const char* file, Reached& out, ProfileWriteError& error)
{
    std::string target;
    struct stat st {};
    bool exists = false;
    if (!resolveTarget(file, target, st, exists)) {
        error = profileWriteErrorFor(errno);
        return false;
    }
    const std::wstring path = win::wideFromBytes(target.c_str());
    out.dir = win::parentOf(path);
    out.name = win::nameOf(path);
    if (!exists)
        return true;
    out.file = openFile(path, 0);
    if (!out.file.valid()) {
        error = profileWriteErrorFor(win::errnoFor(::GetLastError()));
        return false;
    }
    // Written where the opened file lies.
    const std::wstring real = win::finalPath(out.file.get());
    if (!real.empty()) {
        out.dir = win::parentOf(real);
        out.name = win::nameOf(real);
    }
    return true;
}

} // namespace

bool writeProfileFile(const char* file, bool gameFile,
                      const std::function<std::optional<Edit>(std::string_view)>& plan,
                      ProfileWriteError& error)
{
    const auto fail = [&error](ProfileWriteError why) {
        error = why;
        return false;
    };
    Reached reached;
    if (gameFile ? !reachGameFile(win::wideFromBytes(file), reached, error)
                 : !reachUserFile(file, reached, error))
        return false;
    FileBytes bytes;
    if (reached.file.valid()) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(reached.file.get(), &info))
            return fail(profileWriteErrorFor(win::errnoFor(::GetLastError())));
        if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            return fail(ProfileWriteError::Failed);
        if (((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > MaxProfileFileSize)
            return fail(ProfileWriteError::TooLarge);
        // A read-only file is refused before writing, as the replacement
        // would succeed in a writable directory.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            return fail(ProfileWriteError::NoPermission);
        if (!readWholeFile(reached.file.get(), bytes))
            return fail(profileWriteErrorFor(errno));
    }
    const std::string_view all = bytes.view();
    const std::optional<Edit> edit = plan(all);
    if (!edit)
        return true; // the file already says so: nothing on disk changes
    if (!gameFile && !reached.file.valid()) {
        if (!makeDirectories(win::bytesFromWide(reached.dir).toStdString()))
            return fail(profileWriteErrorFor(errno));
    }
    if (!replaceIn(reached.dir, reached.name, std::move(reached.file),
                   {all.substr(0, edit->begin), edit->insert, all.substr(edit->end)}))
        return fail(profileWriteErrorFor(errno));
    return true;
}

} // namespace platform::detail
