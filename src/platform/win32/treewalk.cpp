/*
 * Walks folders on Windows, reading entries, change stamps and file contents without following
 * links below the root. openRoot and openSub both go through one helper that opens the folder,
 * checks it and keeps its handle beside its path for as long as the object's shared state lives.
 * Listing and file access build paths from that stored path, while the folder's own stamp comes
 * from the handle. A separate function at the end creates and checks the per-user data folder.
 */
#include "platform/treewalk.h"

#include "platform/paths.h"
#include "platform/win32/winio.h"

namespace platform {

// Windows keeps the folder open (without sharing it for deletion) while it is
// looked at; its entries are found below that folder's path, a reparse point
// among them never followed.
struct WalkFolder::Held {
    win::Handle handle;
    // As read at opening; stamp() falls back to it when a fresh query fails.
    BY_HANDLE_FILE_INFORMATION info {};
};

namespace {

qint64 nsOf(const FILETIME& t)
{
    // 100 ns steps since 1601 to ns since 1970.
    const qint64 ticks = (qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // For example, 116444736010000000 ticks leave 10000000 after the subtraction, which is
    // 1000000000 ns, one second into 1970.
    return (ticks - 116444736000000000LL) * 100;
}

std::optional<WalkFolder> held(QString path, bool followLast, RunTimeError* error)
{
    auto h = std::make_shared<WalkFolder::Held>();
    // CreateFileW opens a directory only with backup semantics. Without followLast the link itself
    // is opened, so that the attribute check below can see and refuse it.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLast ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    h->handle = win::Handle(::CreateFileW(win::wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, flags, nullptr));
    if (!h->handle.valid() || !::GetFileInformationByHandle(h->handle.get(), &h->info) ||
        !(h->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (!followLast && (h->info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        if (error)
            *error = win::lastError(ErrnoContext::Directory);
        return std::nullopt;
    }
    return WalkFolder(std::move(path), std::move(h));
}

} // namespace

WalkFolder::WalkFolder(QString path, std::shared_ptr<Held> held)
    : m_path(std::move(path)), m_held(std::move(held))
{
}

std::optional<WalkFolder> WalkFolder::openRoot(const QString& path, RunTimeError* error)
{
    // The root may itself be a link, unlike the folders opened below it.
    return held(cleanDirPath(path), true, error);
}

std::optional<WalkFolder> WalkFolder::openSub(const QString& name, RunTimeError* error) const
{
    return held(joinPath(m_path, name), false, error);
}

FolderStamp WalkFolder::stamp() const
{
    // Asked anew from the handle, so the write time is the present one, not that of the opening.
    // Volume serial and file index together identify the folder whatever its path.
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(m_held->handle.get(), &info))
        info = m_held->info;
    return {nsOf(info.ftLastWriteTime),
            {info.dwVolumeSerialNumber,
             (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow}};
}

// Appends to `out` without clearing it. On false, entries found before the failure stay there, so
// the list may be partial.
bool WalkFolder::list(std::vector<Entry>& out) const
{
    WIN32_FIND_DATAW data {};
    const std::wstring pattern = win::wide(joinPath(m_path, QStringLiteral("*")));
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // Nothing matching "*" means an empty folder, not an error: a drive's root has no "." or ".."
    // to match.
    if (find == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const QString name = win::fromWide(data.cFileName);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const DWORD a = data.dwFileAttributes;
        // The reparse bit is tested first because a junction carries the directory bit too and
        // would otherwise count as a folder to enter.
        Kind kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::Other
                    : (a & FILE_ATTRIBUTE_DIRECTORY)   ? Kind::Folder
                    : (a & FILE_ATTRIBUTE_DEVICE)      ? Kind::Other
                                                       : Kind::File;
        out.push_back({name, kind});
    } while (::FindNextFileW(find, &data));
    // Read before FindClose, which may overwrite the last error.
    const bool ended = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(find);
    return ended;
}

namespace {

win::Handle openFileNoFollow(const QString& path)
{
    return win::Handle(::CreateFileW(win::wide(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
}

bool regular(HANDLE h, BY_HANDLE_FILE_INFORMATION& info)
{
    return ::GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) &&
           ::GetFileType(h) == FILE_TYPE_DISK;
}

} // namespace

std::optional<FileStamp> WalkFolder::fileStamp(const QString& name) const
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    // Needs no open handle, and reports a link's own attributes, so links are refused here as
    // well.
    if (!::GetFileAttributesExW(win::wide(joinPath(m_path, name)).c_str(), GetFileExInfoStandard,
                                &data) ||
        (data.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
        return std::nullopt;
    return FileStamp{(qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                     nsOf(data.ftLastWriteTime)};
}

std::optional<QByteArray> WalkFolder::readFile(const QString& name, qint64 cap,
                                               FileStamp& stamp) const
{
    const win::Handle h = openFileNoFollow(joinPath(m_path, name));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!h.valid() || !regular(h.get(), info))
        return std::nullopt;
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > cap)
        return std::nullopt;
    // Taken from the open handle before the first read. It stays set even if reading then fails,
    // so it counts only with a returned value.
    stamp = {size, nsOf(info.ftLastWriteTime)};
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), buffer, sizeof buffer, &got, nullptr))
            return std::nullopt;
        if (got == 0)
            break;
        // Others may write while this handle is open, so the file can outgrow the size checked
        // above. With a cap of 100000, reads of 65536 and 40000 bytes make 105536 and are refused.
        if (bytes.size() + qint64(got) > cap)
            return std::nullopt;
        bytes.append(buffer, qsizetype(got));
    }
    return bytes;
}

std::optional<QString> privateDataFolder(RunTimeError* error)
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    // A relative value would make the folder depend on the current directory.
    if (!isAbsolutePath(local)) {
        if (error)
            *error = makeError(err::PathNotFound);
        return std::nullopt;
    }
    const QString folder = joinPath(cleanDirPath(local), QStringLiteral("Marvolt"));
    if (!::CreateDirectoryW(win::wide(folder).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        if (error)
            *error = win::lastError(ErrnoContext::Directory);
        return std::nullopt;
    }
    // ERROR_ALREADY_EXISTS also comes when a file or a link has that name, so what stands there
    // must prove to be a real directory.
    const DWORD a = win::attributesOf(win::wide(folder));
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY) ||
        (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (error)
            *error = makeError(err::PathFileAccess);
        return std::nullopt;
    }
    return folder;
}

} // namespace platform
