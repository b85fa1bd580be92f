#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The four profile-file operations of the Windows kernel, on 8-bit strings,
// with the same names, argument order and results, so that code written
// against those calls works unchanged. The files are initialization files: a
// line "[name]" opens a section, a line "key=value" holds a key.
//
// Reads: section and key names match without regard to letter case (Windows-1252
// letters included); the caller's names lose their outer blanks, and in the file
// blanks (space, tab) around names and values do not count. A value enclosed in
// one pair of matching quotes (" or ') comes back without them. A line whose
// first non-blank character is ';' is a comment. The first of repeated sections
// or keys wins; lines before the first section belong to none. A missing file,
// section or key gives the default text without its trailing blanks. At most
// size - 1 characters are copied, always followed by a NUL; the result is the
// count without the NUL.
// A null section lists all section names, a null key all keys of the section,
// each ended by a NUL and the list by a second one (cut to size - 2 when it does
// not fit).
//
// Writes: an existing key's value is replaced within its own line (the line's
// key spelling, the blanks around '=' and the line ending stay); a new key goes
// after the last key line of its section, a new section at the end of the file.
// All other bytes of the file stay as they were, and a write that would not
// change the file does not touch it. The file is replaced through a temporary
// file in the same directory (fsync, rename), so it is always either the old or
// the new version. A null value removes the key, a null key the whole section.
// Refused (false, the file untouched): a section, key or value holding CR or
// LF; a key holding '=' or beginning with '[' or ';'; a section holding ']'; a
// file that is read-only or has no write permission bit at all; a missing
// directory; a file beyond 16 MiB (reads give the default for it).
//
// The private-profile writes are for the game's own files, which come with a
// game directory from an archive or a shared folder: they follow a symbolic
// link only to a file inside the directory the path names, and never create a
// file through a dangling link. That directory is opened once and the file is
// reached below it through that descriptor (platform/posix/beneath.h); the
// file read is the one looked at, and the temporary and the rename go through
// the same directory, so an entry another user swaps meanwhile cannot lead the
// write elsewhere. The user's own profile follows its links.
namespace platform {

// Why the last write on this thread was not made; None after one that was.
enum class ProfileWriteError {
    None,
    BadInput,     // a name or value the file cannot hold
    TooLarge,     // the file is beyond the size a profile file may have
    LinkOutside,  // a game file linking to a place outside its directory
    DanglingLink, // a game file linking to nothing
    ForeignLink,  // a game file reached through a link of another user's
    NoPermission, // a read-only file or a directory we may not write
    NoDirectory,  // the file's directory is missing
    DiskFull,
    Failed, // any other failure of the file system
};
ProfileWriteError lastProfileWriteError();

// The user's profile: $XDG_CONFIG_HOME/marvolt/profile.ini, by default
// ~/.config/marvolt/profile.ini, evaluated at every call. Its folder is made
// at the first write.
QString userProfilePath();

std::uint32_t GetProfileStringA(const char* section, const char* key, const char* defaultText,
                                char* buffer, std::uint32_t size);
[[nodiscard]] bool WriteProfileStringA(const char* section, const char* key, const char* value);

// The value of `key` in `section` of the user's profile as its line holds it:
// what GetProfileStringA gives, but with the blanks at its end kept (it drops
// them). A value in one pair of quotes loses the quotes as there, unless
// blanks follow the closing one. Nothing when the file, section or key is
// missing.
[[nodiscard]] std::optional<std::string> profileValueAsWritten(const char* section,
                                                               const char* key);

// `file` is the path as the system's bytes.
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* defaultText, char* buffer, std::uint32_t size,
                                       const char* file);
[[nodiscard]] bool WritePrivateProfileStringA(const char* section, const char* key,
                                              const char* value, const char* file);

} // namespace platform
