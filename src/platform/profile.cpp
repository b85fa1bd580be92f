#include "platform/profile.h"

#include "platform/beneath.h"
#include "platform/durablefile.h"
#include "platform/paths.h"
#include "platform/posixio.h"
#include "platform/profileparse.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The text is read and edited in profileparse (by hand, so that every line
// this program did not write stays byte for byte); the file is read and
// replaced in durablefile.

namespace platform {
namespace {

using detail::Edit;
using detail::FileBytes;
using detail::Layout;
using detail::listNames;
using detail::makeDirectories;
using detail::planWrite;
using detail::readWholeFile;
using detail::replaceFileAt;
using detail::resolveTarget;
using detail::scan;
using detail::trimBlanks;
using detail::trimTrailingBlanks;
using detail::unquote;
using std::string_view;
constexpr std::size_t npos = string_view::npos;

std::uint32_t copyOut(string_view value, char* buffer, std::uint32_t size)
{
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memmove(buffer, value.data(), n); // the default text may live in the buffer itself
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

// Names each ended by a NUL, the list by one more; a list that does not fit is
// cut to size - 2 characters and ended by two NULs.
std::uint32_t copyList(const std::vector<string_view>& names, char* buffer, std::uint32_t size)
{
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    const std::size_t room = size - 2;
    std::size_t pos = 0;
    for (const string_view name : names) {
        if (pos + name.size() + 1 > size - 1) {
            if (pos < room)
                std::memcpy(buffer + pos, name.data(), std::min(name.size(), room - pos));
            buffer[room] = '\0';
            buffer[room + 1] = '\0';
            return static_cast<std::uint32_t>(room);
        }
        std::memcpy(buffer + pos, name.data(), name.size());
        pos += name.size();
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    return static_cast<std::uint32_t>(pos);
}

std::uint32_t readString(const char* section, const char* key, const char* defaultText,
                         char* buffer, std::uint32_t size, const char* file)
{
    if (!buffer || size == 0)
        return 0;
    FileBytes bytes;
    const bool loaded = file && *file && readWholeFile(file, bytes);
    const string_view text = bytes.view();
    if (!section)
        return copyList(loaded ? listNames(text, std::nullopt) : std::vector<string_view>{}, buffer,
                        size);
    const string_view sectionName = trimBlanks(section);
    if (!key)
        return copyList(loaded ? listNames(text, sectionName) : std::vector<string_view>{}, buffer,
                        size);
    if (loaded) {
        const Layout l = scan(text, sectionName, trimBlanks(key));
        if (l.keyFound)
            return copyOut(unquote(l.key.value), buffer, size);
    }
    return copyOut(trimTrailingBlanks(defaultText ? defaultText : ""), buffer, size);
}

thread_local ProfileWriteError lastWriteError = ProfileWriteError::None;

bool fail(ProfileWriteError error)
{
    lastWriteError = error;
    return false;
}

ProfileWriteError writeErrorFor(int e)
{
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ProfileWriteError::NoPermission;
    case ENOENT:
    case ENOTDIR:
        return ProfileWriteError::NoDirectory;
    case ENOSPC:
    case EDQUOT:
        return ProfileWriteError::DiskFull;
    case EFBIG:
        return ProfileWriteError::TooLarge;
    default:
        return ProfileWriteError::Failed;
    }
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool holdsLineBreak(const char* s)
{
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

// Which file a write is for: the user's own profile (its folder made at need,
// its links followed) or one of the game's files.
enum class Owner { User, Game };

bool writeString(const char* section, const char* key, const char* value, const char* file,
                 Owner owner)
{
    lastWriteError = ProfileWriteError::None;
    if (!section || !file || !*file)
        return fail(ProfileWriteError::BadInput);
    // Nothing the caller hands over may add a line or turn its line into
    // another kind (a header, a comment, another key).
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        return fail(ProfileWriteError::BadInput);
    const string_view sectionName = trimBlanks(section);
    if (sectionName.find(']') != npos)
        return fail(ProfileWriteError::BadInput);
    std::optional<string_view> keyName;
    if (key) {
        keyName = trimBlanks(key);
        if (keyName->find('=') != npos ||
            (!keyName->empty() && (keyName->front() == '[' || keyName->front() == ';')))
            return fail(ProfileWriteError::BadInput);
    }

    // The file's directory and its name there: for the user's profile where
    // its links lead; for a game file the game directory, opened once, and
    // the file found below it. Everything after goes through that descriptor.
    UnixFd dir;
    std::string name;
    std::string userFolder; // the user's profile: made at the first write
    struct stat st {};
    bool exists = false;
    if (owner == Owner::Game) {
        const std::string path(file);
        const UnixFd gameDir = openDirectory(directoryOf(path).c_str());
        if (!gameDir.valid())
            return fail(writeErrorFor(errno));
        EntryBelow entry;
        switch (findEntryBelow(gameDir.get(), path.substr(path.rfind('/') + 1), entry)) {
        case Reach::Found:
            break;
        case Reach::Outside:
            return fail(ProfileWriteError::LinkOutside);
        case Reach::Dangling:
            return fail(ProfileWriteError::DanglingLink);
        case Reach::Failed:
            return fail(errno == EISDIR ? ProfileWriteError::Failed : writeErrorFor(errno));
        }
        dir = std::move(entry.dir);
        name = std::move(entry.name);
        exists = entry.exists;
        st = entry.st;
    } else {
        std::string target;
        if (!resolveTarget(file, target, st, exists))
            return fail(writeErrorFor(errno));
        const std::size_t slash = target.rfind('/');
        name = target.substr(slash == npos ? 0 : slash + 1);
        userFolder = slash == npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        if (exists) {
            dir = openDirectory(userFolder.c_str());
            if (!dir.valid())
                return fail(writeErrorFor(errno));
        }
    }
    FileBytes bytes;
    if (exists) {
        // A file without any write permission bit is read-only for us even as
        // root, like the read-only attribute on Windows; checked before writing,
        // as the rename would succeed in a writable directory.
        if (!S_ISREG(st.st_mode))
            return fail(ProfileWriteError::Failed);
        if (static_cast<std::uintmax_t>(st.st_size) > detail::MaxProfileFileSize)
            return fail(ProfileWriteError::TooLarge);
        if ((st.st_mode & 0222) == 0 ||
            ::faccessat(dir.get(), name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
            return fail(ProfileWriteError::NoPermission);
        // What is read is the file that was looked at, not what its name
        // leads to by now.
        struct stat opened {};
        const UnixFd fd =
            openFileAt(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0)
            return fail(writeErrorFor(errno));
        if (!sameFile(opened, st))
            return fail(ProfileWriteError::Failed);
        if (!readWholeFile(fd.get(), opened, bytes))
            return fail(writeErrorFor(errno));
    }
    const string_view all = bytes.view();
    const std::optional<Edit> edit = planWrite(all, sectionName, keyName, value);
    if (!edit)
        return true; // the file already says so: nothing on disk changes
    if (!dir.valid()) {
        if (!makeDirectories(userFolder))
            return fail(writeErrorFor(errno));
        dir = openDirectory(userFolder.c_str());
        if (!dir.valid())
            return fail(writeErrorFor(errno));
    }
    if (!replaceFileAt(dir.get(), name, exists ? &st : nullptr,
                       {all.substr(0, edit->begin), edit->insert, all.substr(edit->end)}))
        return fail(writeErrorFor(errno));
    return true;
}

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_dir)
        return result->pw_dir;
    return {};
}

// The user's profile as the system's bytes; empty when no home is known.
std::string userProfileFile()
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') { // a relative value is to be ignored
        base = config;
    } else {
        const std::string home = homeDirectory();
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/marvolt/profile.ini";
}

} // namespace

ProfileWriteError lastProfileWriteError()
{
    return lastWriteError;
}

QString userProfilePath()
{
    return decodeName(QByteArray::fromStdString(userProfileFile()));
}

std::uint32_t GetProfileStringA(const char* section, const char* key, const char* defaultText,
                                char* buffer, std::uint32_t size)
{
    const std::string file = userProfileFile();
    return readString(section, key, defaultText, buffer, size, file.c_str());
}

bool WriteProfileStringA(const char* section, const char* key, const char* value)
{
    const std::string file = userProfileFile();
    return writeString(section, key, value, file.c_str(), Owner::User);
}

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* defaultText, char* buffer, std::uint32_t size,
                                       const char* file)
{
    return readString(section, key, defaultText, buffer, size, file);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file)
{
    return writeString(section, key, value, file, Owner::Game);
}

} // namespace platform
