#include "dirs/verzeichnis.h"

#include "dirs/texts.h"
#include "platform/paths.h"

namespace dirs {

namespace {

// Whether `path` lies below `dir`, by whole components; both in list form.
bool liesBelow(const QString& path, const QString& dir)
{
    if (path.size() <= dir.size() || !path.startsWith(dir, platform::pathCaseSensitivity()))
        return false;
    return platform::isRootPath(dir) || platform::isSeparator(path.at(dir.size()));
}

// The directory with every link resolved; as given when it cannot be resolved
// (it is then missing, and nothing below it can be removed).
QString resolvedDirectory(const QString& dir)
{
    const QString real = platform::resolvedPath(dir);
    return real.isEmpty() ? dir : real;
}

// The entry itself is not followed (a link is no directory to remove), only
// the directories above it.
QString resolvedEntry(const QString& path)
{
    if (platform::isRootPath(path) || path == QStringLiteral("."))
        return resolvedDirectory(path);
    const QString parent = platform::parentPath(path);
    const QString name = path.mid(path.lastIndexOf(platform::separator()) + 1);
    if (name == QStringLiteral(".."))
        return resolvedDirectory(path);
    const QString realParent = resolvedDirectory(parent);
    return platform::isRootPath(realParent) ? realParent + name
                                            : platform::joinPath(realParent, name);
}

} // namespace

QString neuerVerzeichnisPfad(const QString& parent, const QString& name)
{
    return platform::joinPath(parent, name);
}

std::optional<platform::RunTimeError> VerzeichnisErstellen(const QString& parent,
                                                           const QString& name)
{
    // Without a parent the joined path would start at the root.
    if (parent.isEmpty())
        return platform::makeError(platform::err::PathNotFound);
    if (!platform::isBareName(name))
        return platform::makeError(platform::err::BadFileName);
    return platform::makeDirectory(neuerVerzeichnisPfad(parent, name));
}

RemovalResult VerzeichnisEntfernen(const QString& dukeVerz, const QString& path)
{
    if (dukeVerz.isEmpty())
        return {RemovalResult::NotInGameDir, text::NurImDukeVerzeichnis};
    // Compared as the file system sees them: a link inside the game directory
    // may lead anywhere, and a link may name the game directory itself.
    const QString game = resolvedDirectory(platform::cleanDirPath(dukeVerz));
    const QString target = resolvedEntry(platform::cleanDirPath(path));
    if (target.compare(game, platform::pathCaseSensitivity()) == 0)
        return {RemovalResult::IsGameDir, text::NichtDukeLoeschen};
    if (!liesBelow(target, game))
        return {RemovalResult::NotInGameDir, text::NurImDukeVerzeichnis};

    // The checked path is the one removed.
    const std::optional<platform::RunTimeError> error = platform::removeDirectory(target);
    if (!error)
        return {RemovalResult::Removed, {}};
    if (error->code == platform::err::PathFileAccess)
        return {RemovalResult::Failed, text::KannNichtLoeschen};
    return {RemovalResult::Failed, {}};
}

} // namespace dirs
