#pragma once

#include "platform/runtimeerror.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

// windows.h names RemoveDirectory as a macro, which would rename our
// ErrnoContext::RemoveDirectory; the calls here name the W forms themselves.
#undef RemoveDirectory

// The Windows calls' patterns every unit of this room uses, each written
// once: the owner of a handle, paths as the wide strings the calls take, and
// the system's error codes as the errno values the shared layer reads.
namespace platform::win {

// One kernel handle, closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_h(other.release()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }

    bool valid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    HANDLE get() const { return m_h; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE);
    [[nodiscard]] HANDLE release()
    {
        const HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE m_h;
};

// A path as the wide calls take it: native separators.
std::wstring wide(const QString& path);
// A path handed over as the shared layer's bytes (encodeName).
std::wstring wideFromBytes(const char* path);
QString fromWide(const wchar_t* text);
QByteArray bytesFromWide(const std::wstring& text);

// The errno value the shared layer knows for a Windows error code.
int errnoFor(DWORD error);
// Sets errno from GetLastError(); returns false, for `return failed();`.
bool failed();
// The run-time error for GetLastError().
RunTimeError lastError(ErrnoContext context = ErrnoContext::File);

// The file's attributes, INVALID_FILE_ATTRIBUTES when there is none.
DWORD attributesOf(const std::wstring& path);

// `path` opened without following a link at its end, for reading its status
// or its link; `access` as CreateFileW takes it.
Handle openNoFollow(const std::wstring& path, DWORD access);
// The path the handle's file has, every link and junction resolved, without
// the \\?\ prefix; empty when the system cannot tell.
std::wstring finalPath(HANDLE file);

// The directory that `path` leads to, every link and junction resolved;
// empty when there is none.
std::wstring realDirectory(const std::wstring& path);
// True when both name the same path as the file system compares names: each
// character upper-cased by the system's own table, one by one, as NTFS does,
// not by Unicode's case folding (which makes the Kelvin sign a "k").
bool samePath(std::wstring_view a, std::wstring_view b);
// True when `inner` is `outer` or lies below it (both real paths; letter case
// does not count, as on the file system).
bool isWithin(const std::wstring& inner, const std::wstring& outer);
// The folder part of a path (a drive's root keeps its backslash) and the
// name after it.
std::wstring parentOf(const std::wstring& path);
std::wstring nameOf(const std::wstring& path);

// What tells one file from every other: its volume and its index there.
struct FileId {
    DWORD volume = 0;
    ULONGLONG index = 0;
    bool operator==(const FileId&) const = default;
};
// The file ID of an open file; nullopt (the last error set) when the system
// cannot tell.
std::optional<FileId> fileIdOf(HANDLE file);

// The entry `name` (one bare name, or empty for the directory itself) of the
// open directory `dir`, opened relative to that handle (NtCreateFile with a
// root directory), never by a path: whatever the directory's path leads to by
// now changes nothing. `disposition` and `options` as NtCreateFile takes them
// (FILE_OPEN_REPARSE_POINT: a link or junction at the end is not followed);
// the handle is synchronous and shared for reading, writing and deletion.
// Invalid, with the last error set, on failure.
Handle openBelow(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                 ULONG options, ULONG attributes = FILE_ATTRIBUTE_NORMAL);

// The target a symbolic link or junction names (empty when `path` is none,
// or its target cannot be read).
std::wstring linkTarget(const std::wstring& path);
// Makes `link` (a new, empty directory) a junction to the directory `target`
// (an absolute path). Junctions, unlike symbolic links, need no privilege.
bool makeJunction(const std::wstring& link, const std::wstring& target);

} // namespace platform::win
