#include "dirs/verzeichnis.h"

#include "dirs/texts.h"
#include "platform/paths.h"

namespace dirs {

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
    // Decided on the real places, not on the paths' text: a link inside the
    // game directory may lead anywhere, and a link may name the game directory
    // itself. Only the directory that was checked can be removed.
    const platform::RemovalBelow removal = platform::removeDirectoryBelow(dukeVerz, path);
    switch (removal.kind) {
    case platform::RemovalBelow::Base:
        return {RemovalResult::IsGameDir, text::NichtDukeLoeschen};
    case platform::RemovalBelow::Outside:
        return {RemovalResult::NotInGameDir, text::NurImDukeVerzeichnis};
    case platform::RemovalBelow::Done:
        return {RemovalResult::Removed, {}};
    case platform::RemovalBelow::Failed:
        break;
    }
    if (removal.error && removal.error->code == platform::err::PathFileAccess)
        return {RemovalResult::Failed, text::KannNichtLoeschen};
    return {RemovalResult::Failed, {}};
}

} // namespace dirs
