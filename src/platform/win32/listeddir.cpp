#include "platform/listeddir.h"

#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/win32/listedheld.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>
#include <winternl.h>

// A listed directory is held by its file ID: the listing and every action
// open it anew by its path, check the ID, and go through that one handle.
namespace platform {

using win::wide;

namespace {

win::Handle openDirectory(const QString& path)
{
    // A junction the path ends in is followed, as the user went there (as
    // open(2) does on Linux); the file ID tells what was reached.
    return win::Handle(::CreateFileW(wide(path).c_str(),
                                     FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

} // namespace

std::optional<RunTimeError> holdDirectory(const QString& path, ListedDirectory& out)
{
    out = ListedDirectory();
    out.m_path = path;
    const win::Handle dir = openDirectory(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!dir.valid() || !::GetFileInformationByHandle(dir.get(), &info)) {
        out.m_error = win::lastError(ErrnoContext::Directory);
        return out.m_error;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        out.m_error = fromErrno(ENOTDIR, ErrnoContext::Directory);
        return out.m_error;
    }
    auto held = std::make_shared<ListedDirectory::Held>();
    held->id = {info.dwVolumeSerialNumber,
                (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    out.m_held = std::move(held);
    return std::nullopt;
}

bool isUnchanged(const ListedDirectory& dir)
{
    return win::openHeld(dir).valid();
}

std::optional<DirectoryId> idOf(const ListedDirectory& dir)
{
    const ListedDirectory::Held* held = dir.held();
    if (!held)
        return std::nullopt;
    return DirectoryId{quint64(held->id.volume), quint64(held->id.index)};
}

bool holdsNameNoCase(const ListedDirectory& dir, const QString& name)
{
    // The look-up ignores letter case; a link or junction that leads nowhere
    // does not open.
    if (!isBareName(name))
        return false;
    const win::Handle held = win::openHeld(dir);
    return held.valid() && win::openBelow(held.get(), name.toStdWString(), FILE_READ_ATTRIBUTES,
                                          FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT)
                               .valid();
}

std::optional<RunTimeError> readDirectory(const ListedDirectory& dir, const EntryFilter& keep,
                                          NameList* directories, NameList* files,
                                          NoCaseLookup* lookup)
{
    if (!dir.isHeld())
        return dir.openError();
    const win::Handle list = win::openHeld(dir);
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

Handle openHeld(const ListedDirectory& dir)
{
    const ListedDirectory::Held* held = dir.held();
    if (!held) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return Handle();
    }
    Handle now = openDirectory(dir.path());
    if (!now.valid())
        return now;
    const std::optional<FileId> id = fileIdOf(now.get());
    if (!id || *id != held->id) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return Handle();
    }
    return now;
}

bool liesIn(HANDLE entry, HANDLE dir)
{
    const std::wstring path = finalPath(entry);
    const std::wstring dirPath = finalPath(dir);
    return !path.empty() && !dirPath.empty() && samePath(parentOf(path), dirPath);
}

} // namespace win

} // namespace platform
