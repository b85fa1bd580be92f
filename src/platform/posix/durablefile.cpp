#include "platform/durablefile.h"

#include "platform/posix/beneath.h"

#include "platform/posix/posixio.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::detail {

using std::string_view;

namespace {

constexpr std::size_t npos = string_view::npos;

using Fd = UnixFd;

} // namespace

bool readWholeFile(const char* path, FileBytes& out)
{
    struct stat st {};
    const Fd fd = openForReading(path, st);
    return fd.valid() && readWholeFile(fd.get(), st, out);
}

bool readGameFile(const char* path, FileBytes& out)
{
    const string_view whole(path);
    const std::size_t slash = whole.rfind('/');
    const std::string dir = slash == npos ? "." : slash == 0 ? "/" : std::string(whole.substr(0, slash));
    const Fd gameDir = openDirectory(dir.c_str());
    EntryBelow entry;
    if (!gameDir.valid() ||
        findEntryBelow(gameDir.get(), whole.substr(slash == npos ? 0 : slash + 1), entry) !=
            Reach::Found ||
        !entry.exists)
        return false;
    // What is read is the file that was looked at.
    struct stat st {};
    const Fd fd = openFileAt(entry.dir.get(), entry.name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    return fd.valid() && ::fstat(fd.get(), &st) == 0 && sameFile(st, entry.st) &&
           readWholeFile(fd.get(), st, out);
}

bool readWholeFile(int fd, const struct stat& st, FileBytes& out)
{
    if (!S_ISREG(st.st_mode))
        return false;
    if (static_cast<std::uintmax_t>(st.st_size) > MaxProfileFileSize) {
        errno = EFBIG;
        return false;
    }
    // One byte more than the size, so that the end shows in the same pass.
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) { // the file grew while being read
            if (used > MaxProfileFileSize) {
                errno = EFBIG;
                return false;
            }
            // Never more than one byte beyond the bound, which shows the excess.
            const std::size_t larger = std::min(capacity * 2, MaxProfileFileSize + 1);
            auto grown = std::make_unique_for_overwrite<char[]>(larger);
            std::memcpy(grown.get(), data.get(), used);
            data = std::move(grown);
            capacity = larger;
        }
        const ssize_t n = readSome(fd, data.get() + used, capacity - used);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    out.data = std::move(data);
    out.size = used;
    return true;
}

bool resolveTarget(const char* path, std::string& target, struct stat& st, bool& exists)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(target.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        std::string link(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096, '\0');
        ssize_t n;
        while ((n = ::readlink(target.c_str(), link.data(), link.size())) ==
               static_cast<ssize_t>(link.size()))
            link.resize(link.size() * 2);
        if (n <= 0)
            return false;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        if (link.front() == '/' || slash == npos)
            target = link;
        else
            target = target.substr(0, slash + 1) + link;
    }
    return false; // a loop of links
}

bool makeDirectories(const std::string& dir)
{
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos < dir.size() && dir[pos] != '/')
            continue;
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeParentDirectories(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == npos || slash == 0 || makeDirectories(path.substr(0, slash));
}

bool replaceFile(const std::string& target, const struct stat* old,
                 std::initializer_list<string_view> pieces)
{
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == npos ? std::string() : target.substr(0, slash + 1);
    const Fd dirFd = openDirectory(dir.empty() ? "." : dir.c_str());
    return dirFd.valid() && replaceFileAt(dirFd.get(), target.substr(dir.size()), old, pieces);
}

// By hand rather than QSaveFile: that takes QString paths (lossy for names
// that are not UTF-8) and does not sync the directory after the rename.
bool replaceFileAt(int dirFd, const std::string& base, const struct stat* old,
                   std::initializer_list<string_view> pieces)
{
    LockedTemporary temp;
    if (!takeTemporary(dirFd, base, old ? 0600 : 0666, temp))
        return false;
    TemporaryName guard(dirFd, temp.name);
    const int fd = temp.fd.get();
    if (old) {
        if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Only possible for root or into one's own groups; otherwise the
            // file becomes ours, which is all a write can do.
        }
        if (::fchmod(fd, old->st_mode & 07777) != 0)
            return false;
    }
    for (const string_view piece : pieces) {
        if (!writeAll(fd, piece))
            return false;
    }
    if (::fsync(fd) != 0 || !temp.fd.close())
        return false;
    if (::renameat(dirFd, guard.name(), dirFd, base.c_str()) != 0)
        return false;
    guard.keep();
    // The rename is done; a file system without directory sync is fine, and
    // a failed sync cannot undo it.
    (void)syncDirectory(dirFd);
    return true;
}

namespace {

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The directory's path with every link resolved; empty when it cannot be.
std::string realDirectory(const std::string& dir)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(dir.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
}

} // namespace

bool staysInside(const std::string& path, const std::string& target)
{
    const std::string home = realDirectory(directoryOf(path));
    const std::string there = realDirectory(directoryOf(target));
    if (home.empty() || there.empty())
        return false;
    return there == home || (there.size() > home.size() && there.starts_with(home) &&
                             (home == "/" || there[home.size()] == '/'));
}

bool mayWrite(const std::string& target, const struct stat& st)
{
    return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

namespace {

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

} // namespace

// $XDG_CONFIG_HOME/marvolt/profile.ini, by default ~/.config/marvolt/profile.ini.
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

} // namespace platform::detail
