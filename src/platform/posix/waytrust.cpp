// The way from the root down to a folder, judged as OpenSSH's StrictModes
// judges a key file's folders, taken to the whole path: where no other user
// can exchange anything on it, the path keeps leading to the same folder, and
// whatever is started or mounted by it later is what was checked.
#include "platform/paths.h"
#include "platform/posix/heldfile.h"

#include <QByteArrayList>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform::posix {

namespace {

bool trustedOwner(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

// The kernel's own limit of links followed in one path.
constexpr int MaxLinks = 40;

void pushFront(std::deque<QByteArray>& todo, const QByteArray& path)
{
    const QByteArrayList parts = path.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        if (!part->isEmpty())
            todo.push_front(*part);
    }
}

} // namespace

std::optional<WayFault> wayFault(const QByteArray& given, const struct stat& folder)
{
    QByteArray path = given;
    if (!path.startsWith('/')) {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return WayFault{decodeName(given), Distrust::PathOwner};
        path = QByteArray(cwd) + '/' + given;
    }
    // The folders reached so far, the root first, each with its path.
    struct Step {
        UnixFd fd;
        QByteArray path;
    };
    std::vector<Step> way;
    way.push_back({openFile("/", O_PATH | O_DIRECTORY), QByteArray("/")});
    std::deque<QByteArray> todo;
    pushFront(todo, path);
    int links = 0;
    const auto joined = [](const QByteArray& dir, const QByteArray& name) {
        return dir.endsWith('/') ? dir + name : dir + '/' + name;
    };
    while (!todo.empty()) {
        const QByteArray name = todo.front();
        todo.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            if (way.size() > 1)
                way.pop_back();
            continue;
        }
        const Step& here = way.back();
        struct stat st {};
        if (!here.fd.valid() || ::fstat(here.fd.get(), &st) != 0)
            return WayFault{decodeName(here.path), Distrust::PathOwner};
        // Looking into a folder: nobody else may exchange what it holds. A
        // sticky folder (/tmp) lets others add entries, but only the owner of
        // an entry move or remove it.
        if (!trustedOwner(st.st_uid))
            return WayFault{decodeName(here.path), Distrust::PathOwner};
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return WayFault{decodeName(here.path), Distrust::PathWritable};

        const QByteArray entryPath = joined(here.path, name);
        UnixFd next = openFileAt(here.fd.get(), name.constData(), O_PATH | O_NOFOLLOW);
        struct stat entry {};
        if (!next.valid() || ::fstat(next.get(), &entry) != 0)
            return WayFault{decodeName(entryPath), Distrust::PathOwner};
        if (S_ISLNK(entry.st_mode)) {
            // A link cannot be changed, only replaced, which its folder (just
            // judged) allows nobody else; in a sticky folder its owner could.
            if (!trustedOwner(entry.st_uid) || ++links > MaxLinks)
                return WayFault{decodeName(entryPath), Distrust::PathOwner};
            QByteArray target(4096, '\0');
            const ssize_t length =
                ::readlinkat(here.fd.get(), name.constData(), target.data(), size_t(target.size()));
            if (length <= 0 || length >= target.size())
                return WayFault{decodeName(entryPath), Distrust::PathOwner};
            target.truncate(length);
            if (target.startsWith('/'))
                way.resize(1);
            pushFront(todo, target);
            continue;
        }
        if (!S_ISDIR(entry.st_mode))
            return WayFault{decodeName(entryPath), Distrust::PathOwner};
        way.push_back({std::move(next), entryPath});
    }
    struct stat end {};
    // Where the way ends must be the folder that was opened: else something
    // on it changed in between.
    if (::fstat(way.back().fd.get(), &end) != 0 || !sameFile(end, folder))
        return WayFault{decodeName(path), Distrust::PathOwner};
    return std::nullopt;
}

} // namespace platform::posix
