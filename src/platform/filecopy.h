#pragma once

#include "platform/listeddir.h"
#include "platform/runtimeerror.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Copying, moving and removing one file, on the system's bytes of the names
// (so a name that is not UTF-8 keeps them): by path, or as the entry `name`
// of a directory that is held (ListedDirectory), which reaches that
// directory whatever its path leads to by now.
namespace platform {

struct CopyOutcome {
    enum Result { Copied, Exists, Failed } result = Failed;
    RunTimeError error; // set when Failed
};

// Copies the regular file `sourcePath` into `targetDir` as `name` (one bare
// name), with the source's modification time and permission bits. The copy
// is written to a temporary file in the target directory, flushed to disk and
// only then given its name, never replacing an entry: Exists when one of that
// exact name is there by then. On any failure nothing is left behind in the
// target directory.
[[nodiscard]] CopyOutcome copyFileNoReplace(const QString& sourcePath, const QString& targetDir,
                                            const QString& name);

struct MoveOutcome {
    enum Result { Moved, Exists, Failed } result = Failed;
    RunTimeError error;      // Failed: why nothing moved; Moved: why the source stayed (sourceKept)
    bool sourceKept = false; // moved by a copy whose source could not be removed
};

// Moves the file `sourcePath` into `targetDir` as `name`, never replacing an
// entry. Within one file system a rename (at once, with the file's time,
// mode and owner); across file systems a copy as above, then the source's
// removal.
[[nodiscard]] MoveOutcome moveFileNoReplace(const QString& sourcePath, const QString& targetDir,
                                            const QString& name);

// Removes the file outright.
[[nodiscard]] std::optional<RunTimeError> removeFile(const QString& path);

// The same for the entry `name` of `from`, into `to`. The source is read only
// where it lies in `from` itself or below it (a link that leads out of the
// directory is refused with the access error); a link is moved as what it
// leads to, as above.
[[nodiscard]] CopyOutcome copyFileNoReplace(const ListedDirectory& from, const QString& name,
                                            const ListedDirectory& to);
[[nodiscard]] MoveOutcome moveFileNoReplace(const ListedDirectory& from, const QString& name,
                                            const ListedDirectory& to);
// Writes `bytes` into `to` as the new file `name` (one bare name), with the
// modification time `mtimeNs` (since the epoch) and the usual permissions, as
// the copy above writes: a temporary flushed to disk, then given its name,
// never replacing an entry (Exists), nothing left behind on a failure.
[[nodiscard]] CopyOutcome writeFileNoReplace(const ListedDirectory& to, const QString& name,
                                             const QByteArray& bytes, qint64 mtimeNs);
// Removes the entry `name` of `dir` (a link itself, not what it leads to).
[[nodiscard]] std::optional<RunTimeError> removeFile(const ListedDirectory& dir,
                                                     const QString& name);

} // namespace platform
