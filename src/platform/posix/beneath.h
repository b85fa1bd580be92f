#pragma once

#include "platform/posix/posixio.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

// Reaching what lies below a directory that is held open, when others may
// change the entries under it meanwhile (a game folder shared with another
// local user). A path is looked up once, relative to the open directory, and
// what was found is used through the descriptors that look-up gave: nothing
// is looked up by its path a second time. The kernel confines the look-up
// (openat2 with RESOLVE_BENEATH) where it can; elsewhere it goes one
// component at a time, never following a link it has not read itself.
namespace platform {

// Where a look-up ended.
enum class Reach {
    Found,       // the entry (or the place for a new one) lies below the base
    Outside,     // a link leads to an existing entry outside the base
    Dangling,    // a link leads to nothing
    ForeignLink, // a link on the way belongs to neither the user nor the administrator
    Failed,      // the system refused (errno tells why)
};

// Which links a look-up follows.
enum class Links {
    Any,
    // Only links that belong to the user or the administrator: in a folder
    // shared with others, a link another user put there is not followed.
    OwnOnly,
};

// One entry reached below a base directory: the directory it is in, held
// open, and its name there. The name is never a symbolic link when the entry
// exists: links have been followed to what they lead to.
struct EntryBelow {
    UnixFd dir;
    std::string name;
    bool exists = false;
    struct stat st {}; // the entry's status, when it exists
};

// Finds the entry `name` (one bare name) of the directory `baseFd`, following
// symbolic links as long as they lead to an entry below that directory; a
// link may leave it on the way and come back ("../game/x.cfg"), and may be
// absolute. A name that does not exist gives the place to create it; a link
// to nothing gives Dangling, even where it points out of the base.
[[nodiscard]] Reach findEntryBelow(int baseFd, std::string_view name, EntryBelow& out,
                                   Links links = Links::Any);

// The directory `dirFd` is `baseFd` itself or lies somewhere below it, as its
// chain of parent directories shows now.
enum class Placement { Base, Below, Outside };
[[nodiscard]] Placement placementOf(int dirFd, int baseFd);

namespace detail {
// For the tests: look up step by step, as on a kernel without openat2.
void useKernelConfinement(bool on);
} // namespace detail

} // namespace platform
