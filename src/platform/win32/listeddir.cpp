#include "platform/listeddir.h"

#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/win32/listedheld.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>
#include <winternl.h>

// A listed directory is held by its handle and its file ID: the listing reads
// that handle, and every action opens its entries relative to it.
namespace platform {

using win::wide;

std::optional<RunTimeError> holdDirectory(const QString& path, ListedDirectory& out)
{
    out = ListedDirectory();
    out.m_path = path;
    auto held = std::make_shared<ListedDirectory::Held>();
    // A junction the path ends in is followed, as the user went there (as
    // open(2) does on Linux); from here on only this handle counts.
    held->dir = win::Handle(::CreateFileW(
        wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!held->dir.valid() || !::GetFileInformationByHandle(held->dir.get(), &info)) {
        out.m_error = win::lastError(ErrnoContext::Directory);
        return out.m_error;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        out.m_error = fromErrno(ENOTDIR, ErrnoContext::Directory);
        return out.m_error;
    }
    held->id = {info.dwVolumeSerialNumber,
                (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    out.m_held = std::move(held);
    return std::nullopt;
}

bool isUnchanged(const ListedDirectory& dir)
{
    const ListedDirectory::Held* held = dir.held();
    if (!held)
        return false;
    const win::Handle now(::CreateFileW(wide(dir.path()).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    const std::optional<win::FileId> id = now.valid() ? win::fileIdOf(now.get()) : std::nullopt;
    return id && *id == held->id;
}

bool holdsNameNoCase(const ListedDirectory& dir, const QString& name)
{
    // The look-up ignores letter case; a link or junction that leads nowhere
    // does not open.
    const ListedDirectory::Held* held = dir.held();
    return held && isBareName(name) &&
           win::openBelow(held->dir.get(), name.toStdWString(), FILE_READ_ATTRIBUTES, FILE_OPEN,
                          FILE_OPEN_FOR_BACKUP_INTENT)
               .valid();
}

std::optional<RunTimeError> readDirectory(const ListedDirectory& dir, const EntryFilter& keep,
                                          NameList* directories, NameList* files,
                                          NoCaseLookup* lookup)
{
    if (!dir.isHeld())
        return dir.openError();
    // A handle of its own for this listing: a directory handle keeps its
    // place in the listing, and the hold is shared.
    const win::Handle list =
        win::openBelow(dir.held()->dir.get(), {}, FILE_LIST_DIRECTORY, FILE_OPEN,
                       FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT);
    if (!list.valid())
        return win::lastError(ErrnoContext::Directory);
    NameList dirs, plain;
    if (lookup)
        lookup->start();
    const bool wantDirs = directories && keep.directory;
    const bool wantFiles = files && keep.file;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (!::GetFileInformationByHandleEx(list.get(), FileIdBothDirectoryInfo, buffer.data(),
                                            DWORD(buffer.size()))) {
            if (::GetLastError() == ERROR_NO_MORE_FILES)
                break;
            return win::lastError(ErrnoContext::Directory);
        }
        for (std::size_t at = 0;;) {
            FILE_ID_BOTH_DIR_INFO entry;
            const std::size_t head = offsetof(FILE_ID_BOTH_DIR_INFO, FileName);
            std::memcpy(&entry, buffer.data() + at, head);
            std::wstring wideName(entry.FileNameLength / sizeof(wchar_t), L'\0');
            std::memcpy(wideName.data(), buffer.data() + at + head, entry.FileNameLength);
            if (wideName != L"." && wideName != L"..") {
                const QByteArray name = encodeName(QString::fromStdWString(wideName));
                if (entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (wantDirs && keep.directory(name))
                        dirs.append(name);
                } else if (!(entry.FileAttributes & FILE_ATTRIBUTE_DEVICE)) {
                    if (wantFiles && keep.file(name))
                        plain.append(name);
                    if (lookup && lookup->matches(name))
                        lookup->add(name);
                }
            }
            if (entry.NextEntryOffset == 0)
                break;
            at += entry.NextEntryOffset;
        }
    }
    if (directories) {
        dirs.squeeze();
        *directories = std::move(dirs);
    }
    if (files) {
        plain.squeeze();
        *files = std::move(plain);
    }
    return std::nullopt;
}

namespace win {

std::wstring heldPathNow(const ListedDirectory& dir)
{
    const ListedDirectory::Held* held = dir.held();
    if (!held)
        return {};
    const std::wstring path = finalPath(held->dir.get());
    const Handle now(::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr));
    const std::optional<FileId> id = now.valid() ? fileIdOf(now.get()) : std::nullopt;
    return id && *id == held->id ? path : std::wstring();
}

bool liesIn(HANDLE entry, const std::wstring& dirPath)
{
    const std::wstring path = finalPath(entry);
    return !path.empty() && !dirPath.empty() && samePath(parentOf(path), dirPath);
}

} // namespace win

} // namespace platform
