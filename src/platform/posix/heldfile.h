#pragma once

#include "platform/posix/posixio.h"
#include "platform/process.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

// The rule for what a folder that others may share holds, on POSIX systems
// (platform/process.h), and the program file held from its check to its start.
namespace platform {

// A program, open since it was checked.
struct HeldFile {
    UnixFd fd;
    // Its folder is trusted: nobody else can put another file under its name,
    // so it starts by its path (a script then knows its own name), once the
    // path is seen to lead to this file. Otherwise it starts through the
    // descriptor.
    bool byPath = false;
    // Started through the descriptor, a script's interpreter reads it as
    // /dev/fd/N, so the descriptor stays open across the exec.
    bool script = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

namespace posix {

// What on the way from the root down to a folder lets another user exchange
// it: the folder or link there (PathOwner, PathWritable).
struct WayFault {
    QString folder;
    Distrust why;
};
// Walks the absolute `path` from the root, entry by entry, never through a
// link unjudged: each folder looked into must belong to the player or root
// and let nobody else exchange its entries (sticky counts), each link on the
// way must belong to them too, and the way must end in `folder`. Nothing when
// it does: then nobody but the player and root can make `path` lead elsewhere.
std::optional<WayFault> wayFault(const QByteArray& path, const struct stat& folder);

// A folder held open, with its status when it was opened, and what of the
// way to it fails the rule, if anything.
struct Folder {
    UnixFd fd;
    struct stat st {};
    QString path;
    std::optional<WayFault> way;
    bool valid() const { return fd.valid(); }
};
Folder openFolder(const QString& path);

// Why nothing under the name `name` of `folder` counts because of the folder
// itself or the way to it (its owner, who else may write it); nothing when the
// folder is trusted.
std::optional<PassedOver> folderPassedOver(const Folder& folder, const QByteArray& name);

// The path the system gives for the open file `fd` (its final path); nothing
// for a file no longer under any name.
std::optional<QString> pathOf(const UnixFd& fd);

// The entry `name` of `folder`, opened once with `flags`, not through a link,
// and judged by what that descriptor shows (its status in `st`): a regular
// file that the rule trusts. What fails the rule is noted in `passed` (the
// first such) and counts as not there.
UnixFd openTrustedAt(const Folder& folder, const QByteArray& name, int flags,
                     std::optional<PassedOver>& passed, struct stat& st);

} // namespace posix
} // namespace platform
