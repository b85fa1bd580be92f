#include "platform/durablefile.h"
#include "platform/posix/beneath.h"
#include "platform/posix/posixio.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

// A profile write on a POSIX system: a game file is reached through the game
// directory's open descriptor, never by its path a second time.
namespace platform::detail {
namespace {

constexpr std::size_t npos = std::string::npos;
using std::string_view;

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool writeProfileFile(const char* file, bool gameFile,
                      const std::function<std::optional<Edit>(std::string_view)>& plan,
                      ProfileWriteError& error)
{
    const auto fail = [&error](ProfileWriteError why) {
        error = why;
        return false;
    };
    // The file's directory and its name there: for the user's profile where
    // its links lead; for a game file the game directory, opened once, and
    // the file found below it. Everything after goes through that descriptor.
    UnixFd dir;
    std::string name;
    std::string userFolder; // the user's profile: made at the first write
    struct stat st {};
    bool exists = false;
    if (gameFile) {
        const std::string path(file);
        const UnixFd gameDir = openDirectory(directoryOf(path).c_str());
        if (!gameDir.valid())
            return fail(profileWriteErrorFor(errno));
        EntryBelow entry;
        // Through a link only where the user or the administrator made it:
        // another user's link could lead to any file of the user's in the game directory.
        switch (findEntryBelow(gameDir.get(), path.substr(path.rfind('/') + 1), entry,
                               Links::OwnOnly)) {
        case Reach::Found:
            break;
        case Reach::Outside:
            return fail(ProfileWriteError::LinkOutside);
        case Reach::Dangling:
            return fail(ProfileWriteError::DanglingLink);
        case Reach::ForeignLink:
            return fail(ProfileWriteError::ForeignLink);
        case Reach::Failed:
            return fail(errno == EISDIR ? ProfileWriteError::Failed : profileWriteErrorFor(errno));
        }
        dir = std::move(entry.dir);
        name = std::move(entry.name);
        exists = entry.exists;
        st = entry.st;
    } else {
        std::string target;
        if (!resolveTarget(file, target, st, exists))
            return fail(profileWriteErrorFor(errno));
        const std::size_t slash = target.rfind('/');
        name = target.substr(slash == npos ? 0 : slash + 1);
        userFolder = slash == npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        if (exists) {
            dir = openDirectory(userFolder.c_str());
            if (!dir.valid())
                return fail(profileWriteErrorFor(errno));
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
            return fail(profileWriteErrorFor(errno));
        if (!sameFile(opened, st))
            return fail(ProfileWriteError::Failed);
        if (!readWholeFile(fd.get(), opened, bytes))
            return fail(profileWriteErrorFor(errno));
    }
    const string_view all = bytes.view();
    const std::optional<Edit> edit = plan(all);
    if (!edit)
        return true; // the file already says so: nothing on disk changes
    if (!dir.valid()) {
        if (!makeDirectories(userFolder))
            return fail(profileWriteErrorFor(errno));
        dir = openDirectory(userFolder.c_str());
        if (!dir.valid())
            return fail(profileWriteErrorFor(errno));
    }
    if (!replaceFileAt(dir.get(), name, exists ? &st : nullptr,
                       {all.substr(0, edit->begin), edit->insert, all.substr(edit->end)}))
        return fail(profileWriteErrorFor(errno));
    return true;
}

} // namespace platform::detail
