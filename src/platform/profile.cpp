#include "platform/profile.h"

#include "platform/durablefile.h"
#include "platform/paths.h"
#include "platform/profileparse.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text is read and edited in profileparse (by hand, so that every line
// this program did not write stays byte for byte); the file is read and
// replaced in durablefile and profilewrite (one per system).

namespace platform {
namespace {

using detail::Edit;
using detail::FileBytes;
using detail::Layout;
using detail::listNames;
using detail::planWrite;
using detail::readWholeFile;
using detail::scan;
using detail::trimBlanks;
using detail::trimTrailingBlanks;
using detail::unquote;
using detail::userProfileFile;
using detail::writeProfileFile;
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

// Whose file: the user's own profile follows its links, a game file's are
// followed only within the game directory.
enum class Owner { User, Game };

std::uint32_t readString(const char* section, const char* key, const char* defaultText,
                         char* buffer, std::uint32_t size, const char* file, Owner owner)
{
    if (!buffer || size == 0)
        return 0;
    FileBytes bytes;
    const bool loaded =
        file && *file &&
        (owner == Owner::Game ? detail::readGameFile(file, bytes) : readWholeFile(file, bytes));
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

bool holdsLineBreak(const char* s)
{
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

// A write to the user's own profile makes its folder at need.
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

    ProfileWriteError error = ProfileWriteError::None;
    const bool done = writeProfileFile(
        file, owner == Owner::Game,
        [&](string_view all) { return planWrite(all, sectionName, keyName, value); }, error);
    if (!done)
        return fail(error);
    return true;
}

} // namespace

namespace detail {

ProfileWriteError profileWriteErrorFor(int e)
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
#ifdef EDQUOT
    case EDQUOT:
#endif
        return ProfileWriteError::DiskFull;
    case EFBIG:
        return ProfileWriteError::TooLarge;
    default:
        return ProfileWriteError::Failed;
    }
}

} // namespace detail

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
    return readString(section, key, defaultText, buffer, size, file.c_str(), Owner::User);
}

std::optional<std::string> profileValueAsWritten(const char* section, const char* key)
{
    if (!section || !key)
        return std::nullopt;
    FileBytes bytes;
    const std::string file = userProfileFile();
    if (file.empty() || !readWholeFile(file.c_str(), bytes))
        return std::nullopt;
    const string_view text = bytes.view();
    const Layout l = scan(text, trimBlanks(section), trimBlanks(key));
    if (!l.keyFound)
        return std::nullopt;
    const string_view line = text.substr(l.key.valueStart, l.keyLine.end - l.key.valueStart);
    return std::string(unquote(line));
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
    return readString(section, key, defaultText, buffer, size, file, Owner::Game);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file)
{
    return writeString(section, key, value, file, Owner::Game);
}

} // namespace platform
