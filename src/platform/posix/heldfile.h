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

// A folder held open, with its status when it was opened.
struct Folder {
    UnixFd fd;
    struct stat st {};
    QString path;
    bool valid() const { return fd.valid(); }
};
Folder openFolder(const QString& path);

// The entry `name` of `folder`, opened once with `flags`, not through a link,
// and judged by what that descriptor shows (its status in `st`): a regular
// file that the rule trusts. What fails the rule is noted in `passed` (the
// first such) and counts as not there.
UnixFd openTrustedAt(const Folder& folder, const QByteArray& name, int flags,
                     std::optional<PassedOver>& passed, struct stat& st);

} // namespace posix
} // namespace platform
