#include "platform/win32/durablewin.h"

#include "platform/paths.h"
#include "platform/win32/winio.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <shlobj.h>

// The disk side of the profile files on Windows. Windows' own
// WritePrivateProfileString rewrites a file in place, so a crash can leave it
// cut short; here every write goes through a temporary file in the same
// folder, flushed to the disk, that then takes the file's place.
namespace platform::detail {

using win::Handle;
using win::wideFromBytes;

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The stat fields the shared layer reads, from the file's attributes.
void fillStatus(const WIN32_FILE_ATTRIBUTE_DATA& data, struct stat& st)
{
    st = {};
    const bool directory = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    st.st_mode = directory ? S_IFDIR : S_IFREG;
    st.st_mode |= (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    st.st_size =
        decltype(st.st_size)((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

} // namespace

// By path, as the writes here check the link by path too.
bool readGameFile(const char* path, FileBytes& out)
{
    return readWholeFile(path, out);
}

bool readWholeFile(const char* path, FileBytes& out)
{
    const Handle file(::CreateFileW(wideFromBytes(path).c_str(), GENERIC_READ, ShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return win::failed();
    return readWholeFile(file.get(), out);
}

bool readWholeFile(HANDLE file, FileBytes& out)
{
    LARGE_INTEGER size{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
        errno = EINVAL;
        return false;
    }
    if (std::uint64_t(size.QuadPart) > MaxProfileFileSize) {
        errno = EFBIG;
        return false;
    }
    // One byte more than the size, so that the end shows in the same pass;
    // a file that grows meanwhile is read up to one byte past the bound.
    std::size_t capacity = std::size_t(size.QuadPart) + 1;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            if (used > MaxProfileFileSize) {
                errno = EFBIG;
                return false;
            }
            const std::size_t larger = std::min(capacity * 2, MaxProfileFileSize + 1);
            auto grown = std::make_unique_for_overwrite<char[]>(larger);
            std::memcpy(grown.get(), data.get(), used);
            data = std::move(grown);
            capacity = larger;
        }
        DWORD got = 0;
        if (!::ReadFile(file, data.get() + used, DWORD(capacity - used), &got, nullptr))
            return win::failed();
        if (got == 0)
            break;
        used += got;
    }
    out.data = std::move(data);
    out.size = used;
    return true;
}

bool resolveTarget(const char* path, std::string& target, struct stat& st, bool& exists)
{
    std::wstring current = wideFromBytes(path);
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(current.c_str(), GetFileExInfoStandard, &data)) {
            exists = false;
            const DWORD error = ::GetLastError();
            errno = win::errnoFor(error);
            if (hops > 0)
                target = win::bytesFromWide(current).toStdString();
            // A missing file, or a missing folder on its way, is no file yet.
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                return false;
            errno = ENOENT;
            return true;
        }
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            exists = true;
            fillStatus(data, st);
            if (hops > 0)
                target = win::bytesFromWide(current).toStdString();
            return true;
        }
        // A symbolic link or a junction: where it leads, which need not exist.
        std::wstring next = win::linkTarget(current);
        if (next.empty()) {
            // A link whose text cannot be read: the file the system opens
            // through it, if any.
            const Handle through(::CreateFileW(current.c_str(), FILE_READ_ATTRIBUTES, ShareAll,
                                               nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            next = through.valid() ? win::finalPath(through.get()) : std::wstring();
            // A name that stays its own tells nothing about where it leads:
            // not written through.
            if (through.valid() && (next.empty() || win::isWithin(next, current))) {
                errno = EACCES;
                return false;
            }
        }
        if (next.empty()) {
            // Leads nowhere that can be named: a dangling link.
            exists = false;
            target.clear();
            errno = ENOENT;
            return true;
        }
        current = next;
    }
    errno = ELOOP;
    return false;
}

bool makeDirectories(const std::string& dir)
{
    const std::wstring path = wideFromBytes(dir.c_str());
    // Each component after the root, in turn.
    const std::size_t rootEnd = std::size_t(pathRoot(QString::fromStdWString(path)).size());
    for (std::size_t pos = rootEnd + 1; pos <= path.size(); ++pos) {
        if (pos < path.size() && path[pos] != L'\\' && path[pos] != L'/')
            continue;
        const std::wstring part = path.substr(0, pos);
        if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return win::failed();
    }
    const DWORD attributes = win::attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool makeParentDirectories(const std::string& path)
{
    const std::wstring file = wideFromBytes(path.c_str());
    const std::wstring folder = win::parentOf(file);
    return folder == L"." || makeDirectories(win::bytesFromWide(folder).toStdString());
}

namespace {

// The temporary's name: one nobody else writes, hidden from the game's own
// listing by its leading dot and its attribute.
std::wstring temporaryName(const std::wstring& name)
{
    return L"." + name + L"." +
           QString::number(QRandomGenerator::global()->generate(), 16).toStdWString() +
           L".marvolt-tmp";
}

bool writeAll(HANDLE file, std::initializer_list<std::string_view> pieces)
{
    for (const std::string_view piece : pieces) {
        std::string_view rest = piece;
        while (!rest.empty()) {
            DWORD n = 0;
            if (!::WriteFile(file, rest.data(), DWORD(std::min<std::size_t>(rest.size(), 1 << 20)),
                             &n, nullptr) ||
                n == 0)
                return false;
            rest.remove_prefix(n);
        }
    }
    return ::FlushFileBuffers(file);
}

} // namespace

bool replaceIn(const std::wstring& dir, const std::wstring& name, Handle old,
               std::initializer_list<std::string_view> pieces)
{
    const std::wstring separator = dir.ends_with(L'\\') ? L"" : L"\\";
    Handle out;
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        out.reset(::CreateFileW((dir + separator + temporaryName(name)).c_str(),
                                GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!out.valid() && ::GetLastError() != ERROR_FILE_EXISTS)
            return win::failed();
    }
    if (!out.valid())
        return win::failed();
    const auto giveUp = [&out](DWORD error) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        ::SetFileInformationByHandle(out.get(), FileDispositionInfo, &disposition,
                                     sizeof disposition);
        errno = win::errnoFor(error);
        return false;
    };
    // Made where its name says, not where a link swapped into the path leads.
    if (!win::samePath(win::parentOf(win::finalPath(out.get())), dir))
        return giveUp(ERROR_ACCESS_DENIED);
    if (!writeAll(out.get(), pieces))
        return giveUp(::GetLastError());
    // No longer hidden once it has the name; the old file's creation time.
    FILE_BASIC_INFO basic{};
    if (old.valid())
        ::GetFileInformationByHandleEx(old.get(), FileBasicInfo, &basic, sizeof basic);
    // Closed before its name is taken: Wine replaces no file that is open.
    old.reset();
    basic.LastAccessTime = {};
    basic.LastWriteTime = {};
    basic.ChangeTime = {};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(out.get(), FileBasicInfo, &basic, sizeof basic))
        return giveUp(::GetLastError());
    // Renamed through its handle into the same directory, by that
    // directory's final path.
    const std::wstring target = dir + separator + name;
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), rename->FileNameLength);
    if (!::SetFileInformationByHandle(out.get(), FileRenameInfo, rename, DWORD(buffer.size())))
        return giveUp(::GetLastError());
    return true;
}

// %APPDATA%\Marvolt\profile.ini: the roaming application data, where Windows
// programs keep what the user set.
std::string userProfileFile()
{
    QString base = qEnvironmentVariable("APPDATA");
    if (!isAbsolutePath(base)) {
        PWSTR known = nullptr;
        if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK)
            base = win::fromWide(known);
        ::CoTaskMemFree(known);
    }
    if (!isAbsolutePath(base))
        return {};
    const QString folder = cleanDirPath(base);
    return encodeName(joinPath(joinPath(isRootPath(folder) ? folder.chopped(1) : folder,
                                        QStringLiteral("Marvolt")),
                               QStringLiteral("profile.ini")))
        .toStdString();
}

} // namespace platform::detail
