#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A small file that lies beside another in one folder (the text beside a
// map), found by its name in any letter case and read through the open
// folder; and a cheap way to tell later whether it may have changed, for a
// file that is asked for again and again.
namespace platform {

// Which file was read, to tell later whether that may have changed: the
// folder (a file added, removed or renamed changes it) and the file itself.
struct FileBesideStamps {
    qint64 lookedNs = 0; // when the lookup began
    qint64 dirMtimeNs = -1;
    QString name; // the file's name in the folder; empty for none
    qint64 size = 0, mtimeNs = 0;
};

struct FileBeside {
    FileBesideStamps stamps;
    // The whole file; none when there is no such file, when it cannot be
    // read or is not a regular file, or when it is larger than the cap.
    std::optional<QByteArray> bytes;
};

// The regular file in the folder `dir` whose name equals `name` in any letter
// case (that spelling first, then the others in order). On POSIX it is
// reached through the open folder, a link followed only while it stays in the
// folder. A file larger than `maxBytes` is named in the stamps, but nothing of
// it is read; one that grew past the cap while it was read gives no bytes.
FileBeside readFileBeside(const QString& dir, const QString& name, qsizetype maxBytes);

// True while the folder `dir` and the file of `stamps` look as they did (two
// stat() calls, no listing, no reading). A file system stamps times in coarse
// steps (FAT in two seconds), so a change made in the same step as the lookup
// would leave the time as it was: a folder or file changed less than two
// seconds before the lookup never counts as unchanged. On Windows nothing is
// kept track of: the file is always read again.
bool fileBesideUnchanged(const QString& dir, const FileBesideStamps& stamps);

} // namespace platform
