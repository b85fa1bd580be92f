#pragma once

#include "platform/profile.h"
#include "platform/profileparse.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The disk side of the profile files: reading a whole file, finding the file a
// write goes to, and replacing a file so that it is always either the old or
// the new version. Paths are the system's bytes.
namespace platform::detail {

// A file's bytes, read without first filling the buffer.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// A game's configuration is a few KB: a file beyond this is no profile file.
// Reads and writes refuse it rather than take its size into memory.
inline constexpr std::size_t MaxProfileFileSize = std::size_t(16) * 1024 * 1024;

// The whole regular file at `path`, in one read pass. False when there is no
// such regular file, it cannot be read, or it holds more than
// MaxProfileFileSize bytes (errno EFBIG).
[[nodiscard]] bool readWholeFile(const char* path, FileBytes& out);
// The same for a file already open, `st` its status.
[[nodiscard]] bool readWholeFile(int fd, const struct stat& st, FileBytes& out);
// A game file read whole where a write would find it: below the directory
// `path` names, its links followed only while they stay there. A link out of
// that directory, or to nothing, reads as no file.
[[nodiscard]] bool readGameFile(const char* path, FileBytes& out);

// The file a write goes to: `path` itself, or the file its symbolic links lead
// to (the links stay). `st` is filled when that file exists.
[[nodiscard]] bool resolveTarget(const char* path, std::string& target, struct stat& st,
                                 bool& exists);

// Whether a game file's write through links to `target` stays in the
// directory `path` names or below it, every link resolved.
[[nodiscard]] bool staysInside(const std::string& path, const std::string& target);

// Whether the existing file `target` (status `st`) may be written: it is not
// read-only (no write permission bit at all counts as read-only even for
// root, like the read-only attribute on Windows) and we may write it.
[[nodiscard]] bool mayWrite(const std::string& target, const struct stat& st);

// Where the user's profile lives, as the system's bytes; empty when no home
// folder is known.
std::string userProfileFile();

// Makes `dir` and its missing parents, readable for the user only.
[[nodiscard]] bool makeDirectories(const std::string& dir);
// Makes the missing directories above the file `path` the same way.
[[nodiscard]] bool makeParentDirectories(const std::string& path);

// Puts `pieces` in place of the file `target` (`old` its status, null when it
// does not exist yet): a temporary file in the same directory is written and
// synced, then renamed over the target and the directory synced, so a crash
// leaves either the old file or the new one. The owner and permission bits of
// an existing file are kept; a new file gets 0666 less the umask.
[[nodiscard]] bool replaceFile(const std::string& target, const struct stat* old,
                               std::initializer_list<std::string_view> pieces);
// The same for the entry `name` of the directory open at `dirFd` (a descriptor
// that can be synced): the temporary, the rename and the sync all go through it.
[[nodiscard]] bool replaceFileAt(int dirFd, const std::string& name, const struct stat* old,
                                 std::initializer_list<std::string_view> pieces);

// The errors a profile write names for an errno value.
ProfileWriteError profileWriteErrorFor(int e);

// One profile write on disk: the file `file` found (the user's own profile
// where its links lead, its folder made at need; a game file only below the
// game directory, through that directory's open descriptor where the system
// has one), checked and read whole; `plan` gives the change from its bytes
// (none: the file already says so, and nothing on disk changes); the file is
// then replaced. False with `error` set when the write fails.
[[nodiscard]] bool writeProfileFile(
    const char* file, bool gameFile,
    const std::function<std::optional<Edit>(std::string_view)>& plan, ProfileWriteError& error);

} // namespace platform::detail
