#pragma once

#include "platform/runtimeerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Paths as the windows and settings hold them: QStrings with the native
// separator. A directory's path has no trailing separator except at a root; a
// file's path is directory, separator, bare name (so a root gives two
// separators in a row, as the old program did). Everything that knows about
// separators, drives and file-name bytes stays in this layer.
namespace platform {

QChar separator();
bool isSeparator(QChar c);

// dir + separator + name, the separator appended even when dir already ends in one.
QString joinPath(const QString& dir, const QString& name);
// The path with one separator appended (a root thus gets a second one).
QString withTrailingSeparator(const QString& path);
bool isAbsolutePath(const QString& path);
bool isRootPath(const QString& path);
// The root an absolute path starts from, as the path spells it ("/" here; a
// drive root or a share on Windows); empty for a relative path.
QString pathRoot(const QString& path);
// True when `name` holds a separator and so is not one bare name.
bool containsSeparator(const QString& name);
// One entry's name and nothing more: not empty, no separator, not "." or ".."
// (the directory itself or its parent), no NUL (the system would cut it there).
bool isBareName(const QString& name);
// A file's path cut after its last separator: the folder (clean, as
// cleanDirPath gives it; "." for a bare name) and the bare name (empty when
// the path ends in a separator).
struct PathParts {
    QString dir;
    QString name;
};
PathParts splitPath(const QString& path);
// The path of the directory above `path`, or `path` itself at a root.
QString parentPath(const QString& path);
// The directory path cleaned to the list form: no trailing separator (except a
// root), no empty, "." or ".." components.
QString cleanDirPath(const QString& path);

// File names on Linux are bytes. They are decoded as UTF-8 without loss: a
// byte that is not part of valid UTF-8 becomes the lone surrogate U+DC00+byte
// and turns back into that byte on the way out. So a name with non-UTF-8 bytes
// can be listed, shown, and handed back to the system unchanged. Qt's own
// QFile/QDir convert lossily, so such paths go through these two functions.
QString decodeName(const QByteArray& bytes);
QByteArray encodeName(const QString& name);

// The entries of `dir` whose names equal the bare name `name` without regard
// to letter case, in one fixed order: the exact spelling first, then the
// others sorted. A directory that cannot be listed still gives the exact
// spelling when that exists.
QStringList entriesNoCase(const QString& dir, const QString& name);

// The first of entriesNoCase() that is of the kind asked for (links
// followed); empty when none.
enum class EntryKind { Any, File, Directory };
QString findEntryNoCase(const QString& dir, const QString& name, EntryKind kind = EntryKind::File);

// A file of the game directory: the existing spelling when one matches `name`
// without regard to letter case (a DOS directory holds DUKE3D.CFG), otherwise
// `name` as given. `gameDir` ends in a separator (DukeVerz).
QString gameFilePath(const QString& gameDir, const QString& name);

// The process's current directory, and changing it.
QString currentDirectory();
[[nodiscard]] std::optional<RunTimeError> setCurrentDirectory(const QString& path);

// `path` with every link, "." and ".." resolved, as the file system sees it;
// empty when it cannot be resolved (a part is missing or unreadable).
QString resolvedPath(const QString& path);

// Letter case in paths as the file system counts it (exactly, here).
Qt::CaseSensitivity pathCaseSensitivity();

// Creating and removing one directory; a removal that fails because the
// directory holds files, is in use or may not go gives the access error 75.
[[nodiscard]] std::optional<RunTimeError> makeDirectory(const QString& path);
[[nodiscard]] std::optional<RunTimeError> removeDirectory(const QString& path);

// Removes the directory `path` when it lies below the directory `base`, as
// the file system has them now (links in `path` and `base` followed, the last
// component of `path` not): `path`'s parent is opened once, where it lies is
// read from that descriptor's own chain of parents, and the removal goes
// through the same descriptor, so a link swapped in meanwhile cannot move it
// elsewhere. The base itself is never removed. When the base or the parent
// cannot be opened, the paths' text decides, and the removal fails.
struct RemovalBelow {
    enum Kind { Base, Outside, Done, Failed } kind = Failed;
    std::optional<RunTimeError> error; // set when Failed
};
[[nodiscard]] RemovalBelow removeDirectoryBelow(const QString& base, const QString& path);

// Whether `path` names an existing directory / regular file (following links).
bool isDirectory(const QString& path);
bool isRegularFile(const QString& path);

} // namespace platform
