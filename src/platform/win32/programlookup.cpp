#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/programanswer.h"
#include "platform/regularfile.h"
#include "platform/win32/trust.h"
#include "platform/win32/winio.h"

#include <vector>

// Finding a program on Windows: the game directory by the trust rule, then
// PATH, and DOSBox where its installer puts it; a program chosen by its path
// held, and what its version information names it.
namespace platform {

namespace {

enum class Candidate { None, Foreign, Executable };

Candidate inspect(const QString& path)
{
    if (!isRegularFile(path))
        return Candidate::None;
    // 64-bit Windows runs no DOS program; a file without "MZ" is none at all.
    QFile file;
    qint64 size = 0;
    char head[2] = {};
    if (!openRegularFile(path, file, size) || file.read(head, 2) != 2 || head[0] != 'M' ||
        head[1] != 'Z')
        return Candidate::Foreign;
    return isDosProgram(path) ? Candidate::Foreign : Candidate::Executable;
}

// A file of the working directory, which others may share: judged through
// the handle it is held by.
Candidate inspectHeld(const HeldFile& held)
{
    QFile file;
    char head[2] = {};
    if (!win::readHeld(held, file))
        return Candidate::None;
    if (file.read(head, 2) != 2 || head[0] != 'M' || head[1] != 'Z')
        return Candidate::Foreign;
    return isDosProgram(file) ? Candidate::Foreign : Candidate::Executable;
}

// The directories of PATH in list form, each once: a directory named again
// finds nothing the first time did not.
QStringList searchPath()
{
    QStringList dirs;
    for (const QString& dir : qEnvironmentVariable("PATH").split(QLatin1Char(';'))) {
        QString clean = dir.trimmed();
        if (clean.size() >= 2 && clean.startsWith(QLatin1Char('"')) &&
            clean.endsWith(QLatin1Char('"')))
            clean = clean.mid(1, clean.size() - 2);
        if (!isAbsolutePath(clean))
            continue;
        clean = cleanDirPath(clean);
        if (!dirs.contains(clean))
            dirs.append(clean);
    }
    return dirs;
}

// Why no program was found, as findProgram tells it.
RunTimeError missError(bool foreign)
{
    return makeError(foreign ? err::NotAProgram : err::ProgramNotFound);
}

// The first directory of `dirs` (searchPath()) that holds the program
// `name`, its full path; nothing when none does. `foreign` is set when one
// was a DOS program or no program at all.
std::optional<QString> onSearchPath(const QStringList& dirs, const QString& name, bool& foreign)
{
    for (const QString& dir : dirs) {
        const QString path = joinPath(dir, name);
        switch (inspect(path)) {
        case Candidate::Executable:
            return path;
        case Candidate::Foreign:
            foreign = true;
            break;
        case Candidate::None:
            break;
        }
    }
    return std::nullopt;
}

// The first of `spellings` in `dir` that is a program by the trust rule
// (holdTrustedFile); what it passed over is noted in `passed`.
std::optional<ProgramLookup> programAmong(const QString& dir, const QStringList& spellings,
                                          bool& foreign, std::optional<PassedOver>& passed)
{
    for (const QString& match : spellings) {
        if (!isBareName(match))
            continue;
        std::unique_ptr<HeldFile> held = win::holdTrustedFile(dir, match, &passed);
        if (!held)
            continue;
        switch (inspectHeld(*held)) {
        case Candidate::Executable: {
            ProgramLookup found{joinPath(cleanDirPath(dir), match), std::nullopt, std::move(held)};
            found.passedOver = passed;
            return found;
        }
        case Candidate::Foreign:
            foreign = true;
            break;
        case Candidate::None:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

ProgramLookup findProgram(const QString& name, const QString& workingDir, Search search)
{
    if (!isBareName(name))
        return {{}, makeError(err::ProgramNotFound)};
    bool foreign = false;
    // The working directory, any spelling: only a trusted file, the entry
    // itself, held from here to the start; anything else counts as not there.
    std::optional<PassedOver> passed;
    if (search != Search::PathOnly && !workingDir.isEmpty()) {
        if (auto found = programAmong(workingDir, entriesNoCase(workingDir, name), foreign, passed))
            return std::move(*found);
    }
    ProgramLookup missing{{}, std::nullopt};
    missing.passedOver = passed;
    if (search == Search::WorkingDirOnly) {
        missing.error = missError(foreign);
        return missing;
    }
    if (std::optional<QString> path = onSearchPath(searchPath(), name, foreign)) {
        ProgramLookup found{std::move(*path), std::nullopt};
        found.passedOver = passed;
        return found;
    }
    missing.error = missError(foreign);
    return missing;
}

ProgramLookup findFirstOnPath(const QStringList& names)
{
    const QStringList dirs = searchPath();
    bool foreign = false;
    for (const QString& name : names) {
        if (!isBareName(name))
            continue;
        if (std::optional<QString> path = onSearchPath(dirs, name, foreign))
            return {std::move(*path), std::nullopt};
    }
    return {{}, missError(foreign)};
}

ProgramLookup findProgramAmong(const QString& dir, const QStringList& spellings)
{
    bool foreign = false;
    std::optional<PassedOver> passed;
    if (!dir.isEmpty()) {
        if (auto found = programAmong(dir, spellings, foreign, passed))
            return std::move(*found);
    }
    ProgramLookup missing{{}, missError(foreign)};
    missing.passedOver = passed;
    return missing;
}

namespace {

// Where DOSBox installers put it: the folders of the (32-bit and 64-bit)
// program files whose names begin with "DOSBox", named after their version,
// so the newest first in the order of names.
QStringList installerFolders()
{
    QStringList roots;
    for (const char* variable : {"ProgramFiles(x86)", "ProgramFiles"}) {
        const QString programFiles = qEnvironmentVariable(variable);
        if (!isAbsolutePath(programFiles))
            continue;
        NameList folders;
        const auto isDosBoxFolder = [](QByteArrayView name) {
            return QString::fromUtf8(name).startsWith(QStringLiteral("DOSBox"),
                                                      Qt::CaseInsensitive);
        };
        if (readDirectory(programFiles, {isDosBoxFolder, nullptr}, &folders, nullptr))
            continue;
        folders.sort();
        for (qsizetype i = folders.size() - 1; i >= 0; --i)
            roots.append(joinPath(cleanDirPath(programFiles), folders.at(i)));
    }
    return roots;
}

} // namespace

ProgramLookup findDosBox()
{
    const ProgramLookup onPath = findProgram(QStringLiteral("DOSBox.exe"), {}, Search::PathOnly);
    if (!onPath.error)
        return onPath;
    for (const QString& root : installerFolders()) {
        const QString path = joinPath(root, QStringLiteral("DOSBox.exe"));
        if (inspect(path) == Candidate::Executable)
            return {path, std::nullopt};
    }
    return onPath;
}

QList<ProgramLookup> findDosBoxes()
{
    QList<ProgramLookup> found;
    const auto add = [&found](ProgramLookup program) {
        if (program.error)
            return;
        for (const ProgramLookup& known : std::as_const(found))
            if (known.path.compare(program.path, Qt::CaseInsensitive) == 0)
                return;
        found.append(std::move(program));
    };
    for (const QString& name : {QStringLiteral("DOSBox.exe"), QStringLiteral("dosbox-x.exe")})
        add(findProgram(name, {}, Search::PathOnly));
    QStringList roots = installerFolders();
    // DOSBox-X's installer offers the drive's root.
    const QString drive = qEnvironmentVariable("SystemDrive");
    if (drive.size() == 2 && drive.at(1) == u':')
        roots.append(drive + QStringLiteral("\\DOSBox-X"));
    for (const QString& root : std::as_const(roots)) {
        for (const QString& name : {QStringLiteral("DOSBox.exe"), QStringLiteral("dosbox-x.exe")}) {
            const QString path = joinPath(root, name);
            if (inspect(path) == Candidate::Executable)
                add({path, std::nullopt});
        }
    }
    return found;
}
QString dosBoxSource()
{
    return QStringLiteral("DOSBox für Windows von dosbox.com, installiert oder auf PATH");
}

QString programFileName(const QString& name)
{
    return name + QStringLiteral(".exe");
}

std::optional<QByteArray> readTrustedFile(const QString& dir, const QString& name, qint64 maxSize,
                                          PassedOver* passedOver)
{
    std::optional<PassedOver> passed;
    const std::unique_ptr<HeldFile> held = win::holdTrustedFile(dir, name, &passed);
    if (passed && passedOver)
        *passedOver = *passed;
    QFile file;
    if (!held || !win::readHeld(*held, file) || file.size() > maxSize)
        return std::nullopt;
    QByteArray bytes = file.read(maxSize);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

ProgramLookup findDosProgram(const QString& name, const QString& dir)
{
    if (!isBareName(name) || dir.isEmpty())
        return {{}, makeError(err::ProgramNotFound)};
    return findDosProgramAmong(dir, entriesNoCase(dir, name));
}

ProgramLookup findDosProgramAmong(const QString& dir, const QStringList& spellings)
{
    ProgramLookup found{{}, makeError(err::ProgramNotFound)};
    if (dir.isEmpty())
        return found;
    for (const QString& match : spellings) {
        if (!isBareName(match))
            continue;
        std::unique_ptr<HeldFile> held = win::holdTrustedFile(dir, match, &found.passedOver);
        QFile file;
        if (!held || !win::readHeld(*held, file))
            continue;
        if (!isDosProgram(file)) {
            found.error = makeError(err::NotAProgram);
            continue;
        }
        found.path = joinPath(cleanDirPath(dir), match);
        found.held = std::move(held);
        found.error.reset();
        return found;
    }
    return found;
}

ProgramLookup holdChosenProgram(const QString& path)
{
    ProgramLookup found{path, std::nullopt};
    const auto fail = [&found](int code) {
        found.error = makeError(code);
        return found;
    };
    if (!isAbsolutePath(path))
        return fail(err::ProgramNotFound);
    // Followed where it is a link; shared for reading only, so that nobody
    // writes, renames or deletes it while it is held.
    win::Handle file(::CreateFileW(win::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(err::ProgramNotFound);
    if (!win::ownedByTrusted(file.get()))
        return fail(err::ForeignProgram);
    auto held = std::make_unique<HeldFile>();
    held->path = win::finalPath(file.get());
    held->handle = std::move(file);
    if (held->path.empty())
        return fail(err::ProgramNotFound);
    if (inspectHeld(*held) != Candidate::Executable)
        return fail(err::NotAProgram);
    found.exposed = win::distrustOf(held->handle.get(), false);
    if (found.exposed == Distrust::FileOwner)
        return fail(err::ForeignProgram);
    if (!found.exposed) {
        const win::Handle folder(
            ::CreateFileW(win::parentOf(held->path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        found.exposed = folder.valid() ? win::distrustOf(folder.get(), true)
                                       : std::optional<Distrust>(Distrust::FolderOwner);
    }
    if (!found.exposed) {
        if (const auto way = win::wayDistrust(win::parentOf(held->path))) {
            found.exposed = way->second;
            found.exposedFolder = way->first;
        }
    }
    found.held = std::move(held);
    return found;
}

QString programProductName(const QString& path)
{
    const std::optional<ProgramVersionInfo> info = programVersionInfo(path);
    return info ? info->product : QString();
}

} // namespace platform
