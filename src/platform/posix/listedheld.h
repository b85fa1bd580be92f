#pragma once

#include "platform/listeddir.h"
#include "platform/posix/posixio.h"

#include <sys/stat.h>

// What a POSIX system holds of a listed directory: an open descriptor for the
// *at() calls, and the directory's status when it was opened.
struct platform::ListedDirectory::Held {
    UnixFd fd;
    struct stat st {};
};
