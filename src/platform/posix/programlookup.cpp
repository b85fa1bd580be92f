#include "platform/paths.h"
#include "platform/posix/heldfile.h"
#include "platform/posix/posixio.h"
#include "platform/process.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Finding a program on POSIX: the game directory by the trust rule, then PATH.
namespace platform {

namespace {

using posix::Folder;
using posix::openFolder;
using posix::openTrustedAt;

// What a file found under the program's name is good for.
enum class Candidate {
    None,        // nothing, or no regular file
    RegularFile, // may not be executed
    Foreign,     // executable, but a DOS or Windows program ("MZ")
    Executable,
};

// The entry `name` of the folder as a program (see openTrustedAt).
Candidate inspectAt(const Folder& folder, const QByteArray& name,
                    std::shared_ptr<const HeldFile>& held, std::optional<PassedOver>& passed)
{
    // Readable for the "MZ" check; an execute-only file is held by its place.
    struct stat st {};
    UnixFd fd = openTrustedAt(folder, name, O_RDONLY, passed, st);
    bool readable = fd.valid();
    if (!readable && errno == EACCES)
        fd = openTrustedAt(folder, name, O_PATH, passed, st);
    if (!fd.valid())
        return Candidate::None;
    if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return Candidate::RegularFile;
    char head[2] = {};
    if (readable && ::pread(fd.get(), head, sizeof head, 0) == 2 && head[0] == 'M' &&
        head[1] == 'Z')
        return Candidate::Foreign;
    auto hold = std::make_shared<HeldFile>();
    hold->fd = std::move(fd);
    hold->script = head[0] == '#' && head[1] == '!';
    hold->byPath = true;
    hold->dev = st.st_dev;
    hold->ino = st.st_ino;
    if (!liftAboveStandard(hold->fd))
        return Candidate::None;
    held = std::move(hold);
    return Candidate::Executable;
}

// The most telling reason why no program was found: a DOS program says more
// than a file that may not run, which says more than nothing at all.
struct Misses {
    bool nonExecutable = false;
    bool foreign = false;

    // True when `candidate` is the program.
    bool take(Candidate candidate)
    {
        switch (candidate) {
        case Candidate::Executable:
            return true;
        case Candidate::Foreign:
            foreign = true;
            break;
        case Candidate::RegularFile:
            nonExecutable = true;
            break;
        case Candidate::None:
            break;
        }
        return false;
    }
    RunTimeError error() const
    {
        return makeError(foreign         ? err::NotAProgram
                         : nonExecutable ? err::NotExecutable
                                         : err::ProgramNotFound);
    }
};

// The directories of PATH, or the system's default list when PATH is unset.
// Empty and relative entries are left out: they would name the directory we
// happen to be in, which the working-directory step has already covered.
// Each comes as the system's bytes in list form with a separator after it,
// ready for a name, and only once: a directory named again finds nothing the
// first time did not.
std::vector<QByteArray> searchPath()
{
    QByteArray path = qgetenv("PATH");
    if (!qEnvironmentVariableIsSet("PATH")) {
        const size_t size = ::confstr(_CS_PATH, nullptr, 0);
        if (size > 0) {
            path.resize(qsizetype(size));
            ::confstr(_CS_PATH, path.data(), size);
            path.chop(1); // the NUL
        }
    }
    std::vector<QByteArray> dirs;
    for (const QByteArray& dir : path.split(':')) {
        const QString decoded = decodeName(dir);
        if (!isAbsolutePath(decoded))
            continue;
        QByteArray prefix = encodeName(cleanDirPath(decoded));
        if (!prefix.endsWith('/'))
            prefix.append('/');
        if (std::find(dirs.begin(), dirs.end(), prefix) == dirs.end())
            dirs.push_back(std::move(prefix));
    }
    return dirs;
}

// The entry `name` of a folder on PATH as a program. A link there is usual
// (an installed program's name, an alternative): it is followed once, and the
// file it leads to counts by the rule in its own folder, from where it then
// runs; the link counts by the rule for its folder, as nobody else may
// replace it there. `path` is where the program runs from.
Candidate inspectOnPath(const Folder& folder, const QByteArray& name,
                        std::shared_ptr<const HeldFile>& held, QString& path,
                        std::optional<PassedOver>& passed)
{
    struct stat entry {};
    if (::fstatat(folder.fd.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return Candidate::None;
    if (!S_ISLNK(entry.st_mode)) {
        path = joinPath(folder.path, decodeName(name));
        return inspectAt(folder, name, held, passed);
    }
    if (const std::optional<PassedOver> why = posix::folderPassedOver(folder, name)) {
        if (!passed)
            passed = why;
        return Candidate::None;
    }
    const UnixFd target = openFileAt(folder.fd.get(), name.constData(), O_PATH);
    struct stat st {};
    if (!target.valid() || ::fstat(target.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Candidate::None;
    const std::optional<QString> real = posix::pathOf(target);
    if (!real)
        return Candidate::None;
    const PathParts parts = splitPath(*real);
    const Folder realFolder = openFolder(parts.dir);
    if (!realFolder.valid() || !isBareName(parts.name))
        return Candidate::None;
    path = *real;
    return inspectAt(realFolder, encodeName(parts.name), held, passed);
}

// PATH's folders, each opened (and its way judged) when first looked into,
// and then once only for all the names looked for.
class SearchFolders {
public:
    explicit SearchFolders(std::vector<QByteArray> dirs)
        : m_dirs(std::move(dirs)), m_folders(m_dirs.size())
    {}
    // The first folder that holds the program `name`, found as findProgram
    // says; the misses and what was passed over are noted.
    std::optional<ProgramLookup> find(const QString& name, Misses& misses,
                                      std::optional<PassedOver>& passed)
    {
        const QByteArray bytes = encodeName(name);
        for (size_t i = 0; i < m_dirs.size(); ++i) {
            if (!m_folders[i])
                m_folders[i] = openFolder(decodeName(m_dirs[i]));
            const Folder& folder = *m_folders[i];
            if (!folder.valid())
                continue;
            std::shared_ptr<const HeldFile> held;
            QString path;
            if (misses.take(inspectOnPath(folder, bytes, held, path, passed))) {
                ProgramLookup found{std::move(path), std::nullopt, std::move(held)};
                found.script = found.held->script;
                return found;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<QByteArray> m_dirs;
    std::vector<std::optional<Folder>> m_folders;
};

// The first of `spellings` in `folder` that is a program by the trust rule
// (inspectAt); what it passed over is noted in `passed`.
std::optional<ProgramLookup> programAmong(const Folder& folder, const QStringList& spellings,
                                          Misses& misses, std::optional<PassedOver>& passed)
{
    if (!folder.valid())
        return std::nullopt;
    for (const QString& match : spellings) {
        if (!isBareName(match))
            continue;
        std::shared_ptr<const HeldFile> held;
        if (misses.take(inspectAt(folder, encodeName(match), held, passed))) {
            ProgramLookup found{joinPath(folder.path, match), std::nullopt, std::move(held)};
            found.passedOver = passed;
            found.script = found.held->script;
            return found;
        }
    }
    return std::nullopt;
}

} // namespace

ProgramLookup findProgram(const QString& name, const QString& workingDir, Search search)
{
    if (!isBareName(name))
        return {{}, makeError(err::ProgramNotFound)};

    Misses misses;

    // The working directory, any spelling; the exact one first, then the
    // others in a fixed order.
    std::optional<PassedOver> passed;
    if (search != Search::PathOnly && !workingDir.isEmpty()) {
        const Folder folder = openFolder(workingDir);
        if (folder.valid()) {
            if (auto found = programAmong(folder, entriesNoCase(workingDir, name), misses, passed))
                return std::move(*found);
        }
    }
    ProgramLookup missing{{}, misses.error()};
    missing.passedOver = passed;
    if (search == Search::WorkingDirOnly)
        return missing;

    if (std::optional<ProgramLookup> found =
            SearchFolders(searchPath()).find(name, misses, passed)) {
        found->passedOver = passed;
        return std::move(*found);
    }
    missing.error = misses.error();
    missing.passedOver = passed;
    return missing;
}

ProgramLookup findFirstOnPath(const QStringList& names)
{
    SearchFolders folders(searchPath());
    Misses misses;
    std::optional<PassedOver> passed;
    for (const QString& name : names) {
        if (!isBareName(name))
            continue;
        if (std::optional<ProgramLookup> found = folders.find(name, misses, passed)) {
            found->passedOver = passed;
            return std::move(*found);
        }
    }
    ProgramLookup missing{{}, misses.error()};
    missing.passedOver = passed;
    return missing;
}

ProgramLookup findProgramAmong(const QString& dir, const QStringList& spellings)
{
    Misses misses;
    std::optional<PassedOver> passed;
    if (!dir.isEmpty() && !spellings.isEmpty()) {
        if (auto found = programAmong(openFolder(dir), spellings, misses, passed))
            return std::move(*found);
    }
    ProgramLookup missing{{}, misses.error()};
    missing.passedOver = passed;
    return missing;
}

ProgramLookup findDosBox()
{
    return findProgram(QStringLiteral("dosbox"), {}, Search::PathOnly);
}

QList<ProgramLookup> findDosBoxes()
{
    QList<ProgramLookup> found;
    for (const QString& name : {QStringLiteral("dosbox"), QStringLiteral("dosbox-x")}) {
        ProgramLookup program = findProgram(name, {}, Search::PathOnly);
        if (!program.error)
            found.append(std::move(program));
    }
    return found;
}
QString dosBoxSource()
{
    return QStringLiteral("Paket dosbox");
}

QString programFileName(const QString& name)
{
    return name;
}

QString programProductName(const QString&)
{
    return {};
}

} // namespace platform
