#include "platform/win32/winio.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>
#include <winioctl.h>
#include <winternl.h>

namespace platform::win {

void Handle::reset(HANDLE h)
{
    if (valid())
        ::CloseHandle(m_h);
    m_h = h;
}

std::wstring wide(const QString& path)
{
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return native.toStdWString();
}

std::wstring wideFromBytes(const char* path)
{
    return wide(decodeName(QByteArray(path)));
}

QString fromWide(const wchar_t* text)
{
    return QString::fromWCharArray(text);
}

QByteArray bytesFromWide(const std::wstring& text)
{
    return encodeName(QString::fromStdWString(text));
}

int errnoFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
        return ENXIO;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

bool failed()
{
    errno = errnoFor(::GetLastError());
    return false;
}

RunTimeError lastError(ErrnoContext context)
{
    return fromErrno(errnoFor(::GetLastError()), context);
}

DWORD attributesOf(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str());
}

Handle openNoFollow(const std::wstring& path, DWORD access)
{
    return Handle(::CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

std::wstring finalPath(HANDLE file)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(n + 1);
    }
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return L"\\" + path.substr(7);
    if (path.starts_with(L"\\\\?\\"))
        return path.substr(4);
    return path;
}

std::wstring realDirectory(const std::wstring& path)
{
    const Handle dir(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!dir.valid())
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(dir.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return finalPath(dir.get());
}

bool samePath(std::wstring_view a, std::wstring_view b)
{
    return ::CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool isWithin(const std::wstring& inner, const std::wstring& outer)
{
    if (samePath(inner, outer))
        return true;
    const std::wstring prefix = outer.ends_with(L'\\') ? outer : outer + L'\\';
    return inner.size() > prefix.size() &&
           samePath(std::wstring_view(inner).substr(0, prefix.size()), prefix);
}

std::wstring parentOf(const std::wstring& path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return L".";
    // The root keeps its backslash ("C:\").
    return path.substr(0, cut == 2 && path[1] == L':' ? cut + 1 : cut);
}

std::wstring nameOf(const std::wstring& path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::optional<FileId> fileIdOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Handle openBelow(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                 ULONG options, ULONG attributes)
{
    // Kernel32 has no call that opens a name relative to a handle: ntdll's
    // own does, and every Windows since NT has it.
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = USHORT(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object{};
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE file = INVALID_HANDLE_VALUE;
    const NTSTATUS status =
        ::NtCreateFile(&file, access | SYNCHRONIZE, &object, &io, nullptr, attributes,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                       options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) {
        ::SetLastError(::RtlNtStatusToDosError(status));
        return Handle();
    }
    return Handle(file);
}

namespace {

// The reparse data of a symbolic link or a junction (the DDK's
// REPARSE_DATA_BUFFER, which the user-mode headers leave out).
struct ReparseHeader {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
};
constexpr DWORD SymlinkFlagRelative = 1;

} // namespace

std::wstring linkTarget(const std::wstring& path)
{
    const Handle link = openNoFollow(path, FILE_READ_ATTRIBUTES);
    if (!link.valid())
        return {};
    std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           DWORD(buffer.size()), &got, nullptr) ||
        got < sizeof(ReparseHeader))
        return {};
    ReparseHeader head;
    std::memcpy(&head, buffer.data(), sizeof head);
    std::size_t names = sizeof head;
    bool relative = false;
    if (head.tag == IO_REPARSE_TAG_SYMLINK) {
        DWORD flags = 0;
        std::memcpy(&flags, buffer.data() + names, sizeof flags);
        relative = flags & SymlinkFlagRelative;
        names += sizeof flags;
    } else if (head.tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return {};
    }
    if (names + head.substituteOffset + head.substituteLength > got)
        return {};
    std::wstring target(head.substituteLength / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), buffer.data() + names + head.substituteOffset,
                head.substituteLength);
    if (target.starts_with(L"\\??\\UNC\\"))
        target = L"\\" + target.substr(7);
    else if (target.starts_with(L"\\??\\"))
        target = target.substr(4);
    if (relative) {
        const std::size_t cut = path.find_last_of(L"\\/");
        target = (cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1)) + target;
    }
    return target;
}

bool makeJunction(const std::wstring& link, const std::wstring& target)
{
    const std::wstring substitute = L"\\??\\" + target;
    const std::size_t subBytes = substitute.size() * sizeof(wchar_t);
    const std::size_t printBytes = target.size() * sizeof(wchar_t);
    // Both names end in a NUL, which the lengths leave out.
    const std::size_t pathBytes = subBytes + sizeof(wchar_t) + printBytes + sizeof(wchar_t);
    if (8 + pathBytes > MAXIMUM_REPARSE_DATA_BUFFER_SIZE - 8) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (!::CreateDirectoryW(link.c_str(), nullptr))
        return failed();
    ReparseHeader head{};
    head.tag = IO_REPARSE_TAG_MOUNT_POINT;
    head.dataLength = WORD(8 + pathBytes);
    head.substituteOffset = 0;
    head.substituteLength = WORD(subBytes);
    head.printOffset = WORD(subBytes + sizeof(wchar_t));
    head.printLength = WORD(printBytes);
    std::vector<char> buffer(sizeof head + pathBytes, '\0');
    std::memcpy(buffer.data(), &head, sizeof head);
    std::memcpy(buffer.data() + sizeof head, substitute.c_str(), subBytes);
    std::memcpy(buffer.data() + sizeof head + head.printOffset, target.c_str(), printBytes);
    const Handle dir = openNoFollow(link, GENERIC_WRITE);
    DWORD unused = 0;
    if (!dir.valid() || !::DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                           DWORD(buffer.size()), nullptr, 0, &unused, nullptr)) {
        const DWORD error = ::GetLastError();
        ::RemoveDirectoryW(link.c_str());
        errno = errnoFor(error);
        return false;
    }
    return true;
}

} // namespace platform::win
