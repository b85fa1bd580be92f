#include "platform/posix/beneath.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int MaxLinks = 40; // as the kernel allows on one look-up
constexpr int MaxDepth = 4096;
constexpr int DirectoryPath = O_PATH | O_DIRECTORY;

std::atomic<bool> kernelConfinement{true};

// A link of `owner` may be followed under the rule `links`.
bool mayFollow(Links links, uid_t owner)
{
    return links == Links::Any || owner == ::geteuid() || owner == 0;
}

// A foreign link met on the way; errno then tells that a look-up stopped there.
constexpr int ForeignLinkErrno = EXDEV;

UnixFd duplicate(int fd)
{
    return UnixFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

// openat2 confined below `dirFd`; ENOSYS where the kernel has no openat2.
UnixFd openConfined(int dirFd, const std::string& path, int flags, Links links)
{
    if (!kernelConfinement.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return UnixFd();
    }
    open_how how{};
    how.flags = std::uint64_t(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // Links are left to the walk, which looks at their owners (ELOOP sends it there).
    if (links == Links::OwnOnly)
        how.resolve |= RESOLVE_NO_SYMLINKS;
    for (int attempt = 0;; ++attempt) {
        const long fd = retryOnInterrupt(
            [&] { return ::syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how); });
        if (fd >= 0)
            return UnixFd(int(fd));
        if (errno == ENOSYS)
            kernelConfinement = false;
        // EAGAIN: a rename elsewhere raced the look-up; the kernel asks for another.
        if (errno != EAGAIN || attempt == 3)
            return UnixFd();
    }
}

bool readLink(int dirFd, const std::string& name, std::string& text)
{
    text.assign(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(dirFd, name.c_str(), text.data(), text.size());
        if (n < 0)
            return false;
        if (std::size_t(n) < text.size()) {
            text.resize(std::size_t(n));
            if (text.empty()) {
                errno = ENOENT;
                return false;
            }
            return true;
        }
        text.resize(text.size() * 2);
    }
}

std::deque<std::string> componentsOf(std::string_view path)
{
    std::deque<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

// Where a step-by-step look-up stands. Below the base it keeps every
// directory from the base down, so that ".." goes back the way it came in
// rather than to whatever the directory's parent is now; outside it keeps the
// one directory it is in, and it is back below the base when it reaches the
// base itself again.
class Walk {
public:
    Walk(int baseFd, const struct stat& base, Links links) : m_base(base), m_links(links)
    {
        m_chain.push_back(duplicate(baseFd));
    }

    bool inside() const { return !m_chain.empty(); }
    int fd() const { return inside() ? m_chain.back().get() : m_outer.get(); }
    bool valid() const { return fd() >= 0; }
    UnixFd take() { return inside() ? std::move(m_chain.back()) : std::move(m_outer); }

    // Goes through each component of `path` (every one a directory); the
    // links met on the way are read and their text gone through instead.
    bool go(std::string_view path, int& links)
    {
        if (!path.empty() && path.front() == '/' && !moveTo(openFile("/", DirectoryPath)))
            return false;
        std::deque<std::string> todo = componentsOf(path);
        while (!todo.empty()) {
            const std::string part = std::move(todo.front());
            todo.pop_front();
            if (part == "..") {
                if (!up())
                    return false;
                continue;
            }
            struct stat st {};
            if (::fstatat(fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return false;
            if (S_ISLNK(st.st_mode)) {
                std::string text;
                if (++links > MaxLinks) {
                    errno = ELOOP;
                    return false;
                }
                if (!readLink(fd(), part, text))
                    return false;
                if (!readOwnLink(fd(), part, st)) {
                    foreignLink = true;
                    errno = ForeignLinkErrno;
                    return false;
                }
                std::deque<std::string> more = componentsOf(text);
                todo.insert(todo.begin(), more.begin(), more.end());
                if (text.front() == '/' && !moveTo(openFile("/", DirectoryPath)))
                    return false;
                continue;
            }
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            // No link is followed here: what was looked at may have been swapped.
            UnixFd next = openFileAt(fd(), part.c_str(), DirectoryPath | O_NOFOLLOW);
            if (!next.valid() || !down(std::move(next)))
                return false;
        }
        return true;
    }

private:
    bool isBase(int fd) const
    {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && sameFile(st, m_base);
    }

    bool down(UnixFd next)
    {
        if (inside()) {
            if (m_chain.size() >= MaxDepth) {
                errno = ENAMETOOLONG;
                return false;
            }
            m_chain.push_back(std::move(next));
            return true;
        }
        return moveTo(std::move(next));
    }

    bool up()
    {
        if (inside() && m_chain.size() > 1) {
            m_chain.pop_back();
            return true;
        }
        return moveTo(openFileAt(fd(), "..", DirectoryPath));
    }

    // Outside (or leaving): to `next`, back below the base when it is the base.
    bool moveTo(UnixFd next)
    {
        if (!next.valid())
            return false;
        m_chain.clear();
        m_outer.reset();
        if (isBase(next.get()))
            m_chain.push_back(std::move(next));
        else
            m_outer = std::move(next);
        return true;
    }

    // The link `name` just read was the one looked at in `st`, and may be followed.
    bool readOwnLink(int dir, const std::string& name, const struct stat& st) const
    {
        struct stat now {};
        return mayFollow(m_links, st.st_uid) &&
               ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st);
    }

public:
    bool foreignLink = false; // the walk stopped at a link it may not follow

private:
    const struct stat m_base;
    const Links m_links;
    std::vector<UnixFd> m_chain;
    UnixFd m_outer;
};

// The directory `path` names relative to the base (or absolutely), and
// whether it lies below the base.
bool openDirectory(int baseFd, const struct stat& base, const std::string& path, int& links,
                   UnixFd& dir, bool& inside, Links rule, bool& foreignLink)
{
    if (path.empty()) {
        dir = duplicate(baseFd);
        inside = true;
        return dir.valid();
    }
    if (path.front() != '/') {
        dir = openConfined(baseFd, path, DirectoryPath, rule);
        if (dir.valid()) {
            inside = true;
            return true;
        }
        // ENOSYS: no openat2; EXDEV: the path leaves the base, perhaps to come
        // back (only a walk can tell); ELOOP: a magic link, or too many.
        if (errno != ENOSYS && errno != EXDEV && errno != ELOOP && errno != EAGAIN)
            return false;
    }
    Walk walk(baseFd, base, rule);
    if (!walk.valid() || !walk.go(path, links)) {
        foreignLink = walk.foreignLink;
        return false;
    }
    inside = walk.inside();
    dir = walk.take();
    return true;
}

} // namespace

Reach findEntryBelow(int baseFd, std::string_view name, EntryBelow& out, Links rule)
{
    struct stat base {};
    if (::fstat(baseFd, &base) != 0)
        return Reach::Failed;
    std::string where; // the directory of `leaf`: relative to the base, or absolute
    std::string leaf(name);
    int links = 0;
    for (;;) {
        if (leaf.empty() || leaf == "." || leaf == "..") {
            errno = EISDIR; // a directory, no file
            return Reach::Failed;
        }
        UnixFd dir;
        bool inside = false;
        bool foreignLink = false;
        if (!openDirectory(baseFd, base, where, links, dir, inside, rule, foreignLink))
            return foreignLink                                          ? Reach::ForeignLink
                   : links > 0 && (errno == ENOENT || errno == ENOTDIR) ? Reach::Dangling
                                                                        : Reach::Failed;
        struct stat st {};
        if (::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return Reach::Failed;
            if (links > 0)
                return Reach::Dangling;
            out.dir = std::move(dir);
            out.name = std::move(leaf);
            out.exists = false;
            return Reach::Found;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            if (++links > MaxLinks) {
                errno = ELOOP;
                return Reach::Failed;
            }
            if (!readLink(dir.get(), leaf, text))
                return Reach::Failed;
            // The link read is the one looked at, and one the rule follows.
            struct stat now {};
            if (!mayFollow(rule, st.st_uid))
                return Reach::ForeignLink;
            if (::fstatat(dir.get(), leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameFile(now, st)) {
                errno = EAGAIN;
                return Reach::Failed;
            }
            const std::string path =
                text.front() == '/' || where.empty() ? text : where + '/' + text;
            const std::size_t slash = path.rfind('/');
            where = slash == std::string::npos ? std::string()
                    : slash == 0               ? std::string("/")
                                               : path.substr(0, slash);
            leaf = slash == std::string::npos ? path : path.substr(slash + 1);
            continue;
        }
        if (!inside)
            return Reach::Outside;
        // A descriptor that can read the directory: a path-only one cannot sync it.
        out.dir = openFileAt(dir.get(), ".", O_RDONLY | O_DIRECTORY);
        if (!out.dir.valid())
            return Reach::Failed;
        out.name = std::move(leaf);
        out.exists = true;
        out.st = st;
        return Reach::Found;
    }
}

Placement placementOf(int dirFd, int baseFd)
{
    struct stat base {
    }, here{};
    if (::fstat(baseFd, &base) != 0)
        return Placement::Outside;
    UnixFd at = duplicate(dirFd);
    for (int depth = 0; depth < MaxDepth && at.valid(); ++depth) {
        if (::fstat(at.get(), &here) != 0)
            break;
        if (sameFile(here, base))
            return depth == 0 ? Placement::Base : Placement::Below;
        UnixFd parent = openFileAt(at.get(), "..", DirectoryPath);
        struct stat above {};
        if (!parent.valid() || ::fstat(parent.get(), &above) != 0 || sameFile(above, here))
            break; // the root: the base was not on the way
        at = std::move(parent);
    }
    return Placement::Outside;
}

namespace detail {
void useKernelConfinement(bool on)
{
    kernelConfinement = on;
}
} // namespace detail

} // namespace platform
