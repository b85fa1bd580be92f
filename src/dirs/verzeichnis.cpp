#include "dirs/verzeichnis.h"

#include "platform/paths.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <direct.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dirs {

namespace {

const QString NurImDukeVerzeichnis = QStringLiteral("Nur im Duke-Verzeichnis !");
const QString NichtDukeLoeschen = QStringLiteral("Wir wollen doch nicht Duke löschen... oder!");
const QString KannNichtLoeschen =
    QStringLiteral("Verzeichnis kann nicht gelöscht werden!\r\nWahrscheinlich enthät es Dateien.");

// Letter case in paths counts as the file system counts it.
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
#endif

// One bare name of a new entry: no separator (on Windows both kinds), no NUL
// (the system would cut the name there), and not a reference to the open
// directory or its parent.
bool isBareName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    if (platform::containsSeparator(name) || name.contains(QChar(u'\0')))
        return false;
#ifdef Q_OS_WIN
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
#endif
    return true;
}

// Whether `path` lies below `dir`, by whole components; both in list form.
bool liesBelow(const QString& path, const QString& dir)
{
    if (path.size() <= dir.size() || !path.startsWith(dir, PathCase))
        return false;
    return platform::isRootPath(dir) || platform::isSeparator(path.at(dir.size()));
}

// The system calls; 0 on success, else the errno value, taken before anything
// else can change it.
int makeDirectory(const QString& path)
{
#ifdef Q_OS_WIN
    const int rc = ::_wmkdir(reinterpret_cast<const wchar_t*>(path.utf16()));
#else
    const QByteArray bytes = platform::encodeName(path);
    const int rc = ::mkdir(bytes.constData(), 0777);
#endif
    return rc == 0 ? 0 : errno;
}

int removeDirectory(const QString& path)
{
#ifdef Q_OS_WIN
    const int rc = ::_wrmdir(reinterpret_cast<const wchar_t*>(path.utf16()));
#else
    const QByteArray bytes = platform::encodeName(path);
    const int rc = ::rmdir(bytes.constData());
#endif
    return rc == 0 ? 0 : errno;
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
    if (!isBareName(name))
        return platform::makeError(platform::err::BadFileName);
    if (const int e = makeDirectory(neuerVerzeichnisPfad(parent, name)))
        return platform::fromErrno(e, platform::ErrnoContext::Directory);
    return std::nullopt;
}

RemovalResult VerzeichnisEntfernen(const QString& dukeVerz, const QString& path)
{
    if (dukeVerz.isEmpty())
        return {RemovalResult::NotInGameDir, NurImDukeVerzeichnis};
    const QString game = platform::cleanDirPath(dukeVerz);
    const QString target = platform::cleanDirPath(path);
    if (target.compare(game, PathCase) == 0)
        return {RemovalResult::IsGameDir, NichtDukeLoeschen};
    if (!liesBelow(target, game))
        return {RemovalResult::NotInGameDir, NurImDukeVerzeichnis};

    // The checked path is the one removed.
    const int e = removeDirectory(target);
    if (e == 0)
        return {RemovalResult::Removed, {}};
    const platform::RunTimeError error =
        platform::fromErrno(e, platform::ErrnoContext::RemoveDirectory);
    if (error.code == platform::err::PathFileAccess)
        return {RemovalResult::Failed, KannNichtLoeschen};
    return {RemovalResult::Failed, {}};
}

} // namespace dirs
