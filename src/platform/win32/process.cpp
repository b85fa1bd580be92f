#include "platform/process.h"

#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/regularfile.h"
#include "platform/win32/commandline.h"
#include "platform/win32/trust.h"
#include "platform/win32/winio.h"

#include <QRegularExpression>

#include <algorithm>
#include <io.h>
#include <vector>

// Program start on Windows: CreateProcessW with a command line quoted by the
// rules the programs' start-up code reads it with, the program found by us
// (the game directory, then PATH) rather than by CreateProcess's own search.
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

RunTimeError startError(DWORD error)
{
    switch (error) {
    case ERROR_DIRECTORY:
        return makeError(err::WorkingDirMissing);
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_BAD_FORMAT:
        return makeError(err::NotAProgram);
    case ERROR_ACCESS_DENIED:
        return makeError(err::NotExecutable);
    case ERROR_FILE_NOT_FOUND:
        return makeError(err::ProgramNotFound);
    default:
        return fromErrno(win::errnoFor(error));
    }
}

} // namespace

QString quoteArgument(const QString& argument)
{
    if (!argument.isEmpty() &&
        !argument.contains(QRegularExpression(QStringLiteral("[ \t\n\v\"]"))))
        return argument;
    QString quoted = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each is doubled, and
        // the quote itself gets one more.
        if (c == QLatin1Char('"'))
            quoted += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            quoted += QString(backslashes, QLatin1Char('\\'));
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote as well.
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

QString commandLine(const QString& program, const QStringList& arguments)
{
    QStringList parts{quoteArgument(QString(program).replace(QLatin1Char('/'), separator()))};
    for (const QString& argument : arguments)
        parts.append(quoteArgument(argument));
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> sdlArgument(const QString& argument)
{
    // What SDL 1.2 takes for a blank: the C library's isspace.
    static const QRegularExpression blankOrQuote(QStringLiteral("[ \\t\\n\\v\\f\\r\"]"));
    if (!argument.isEmpty() && !argument.contains(blankOrQuote))
        return argument;
    if (argument.endsWith(QLatin1Char('\\')))
        return std::nullopt;
    QString quoted = argument;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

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

ProgramLookup findDosBox()
{
    const ProgramLookup onPath = findProgram(QStringLiteral("DOSBox.exe"), {}, Search::PathOnly);
    if (!onPath.error)
        return onPath;
    // Where the DOSBox installer puts it: a folder named after its version
    // in the (32-bit) program files.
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
        // The newest version last in the order of names.
        for (qsizetype i = folders.size() - 1; i >= 0; --i) {
            const QString path = joinPath(joinPath(cleanDirPath(programFiles), folders.at(i)),
                                          QStringLiteral("DOSBox.exe"));
            if (inspect(path) == Candidate::Executable)
                return {path, std::nullopt};
        }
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
        // The newest version first, in the order of names.
        for (qsizetype i = folders.size() - 1; i >= 0; --i)
            roots.append(joinPath(cleanDirPath(programFiles), folders.at(i)));
    }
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
    const std::wstring file = win::wide(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<char> info(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, info.data()))
        return {};
    // The first language the file names, as Explorer shows it.
    struct Translation {
        WORD language, codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                          reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
        return {};
    const QString key = QStringLiteral("\\StringFileInfo\\%1%2\\ProductName")
                            .arg(translations->language, 4, 16, QLatin1Char('0'))
                            .arg(translations->codePage, 4, 16, QLatin1Char('0'));
    wchar_t* value = nullptr;
    if (!::VerQueryValueW(info.data(), win::wide(key).c_str(), reinterpret_cast<void**>(&value),
                          &length) ||
        length == 0)
        return {};
    return QString::fromWCharArray(value, int(length) - 1).trimmed();
}

namespace {

// The file to start: a held file by the path its handle has (while the
// handle is open, nothing else can be put under that name).
std::wstring programFile(const ProgramLookup& found)
{
    return found.held ? found.held->path : win::wide(found.path);
}

// Starts `program` with the command line `line` (its program's name first).
std::optional<RunTimeError> startWithLine(const std::wstring& program, std::wstring line,
                                          const QString& workingDir, int inheritFd)
{
    const std::wstring dir = win::wide(workingDir);
    // The one handle handed on: inheritable, and the only one the program gets.
    HANDLE inherit = inheritFd >= 0 ? HANDLE(::_get_osfhandle(inheritFd)) : nullptr;
    if (inherit == INVALID_HANDLE_VALUE)
        inherit = nullptr;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_SHOWNORMAL;
    std::vector<char> attributes;
    DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT;
    if (inherit) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size) ||
            !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherit,
                                         sizeof inherit, nullptr, nullptr) ||
            !::SetHandleInformation(inherit, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
            return win::lastError();
        startup.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION started{};
    const BOOL ok =
        ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inherit ? TRUE : FALSE,
                         flags, nullptr, dir.c_str(), &startup.StartupInfo, &started);
    const DWORD error = ::GetLastError();
    if (inherit) {
        ::SetHandleInformation(inherit, HANDLE_FLAG_INHERIT, 0);
        ::DeleteProcThreadAttributeList(startup.lpAttributeList);
    }
    if (!ok)
        return startError(error);
    // The program may take the foreground for its window; nothing waits for it.
    ::AllowSetForegroundWindow(started.dwProcessId);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return std::nullopt;
}

// An argument with a NUL in it could not be passed whole.
bool holdsNul(const QStringList& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const QString& argument) { return argument.contains(QChar(u'\0')); });
}

} // namespace

std::optional<RunTimeError> startProgramFile(const ProgramLookup& program,
                                             const QStringList& arguments,
                                             const QString& workingDir, int inheritFd)
{
    if (workingDir.isEmpty() || !isDirectory(workingDir))
        return makeError(err::WorkingDirMissing);
    if (holdsNul(arguments))
        return makeError(err::BadFileName);
    return startWithLine(programFile(program), commandLine(program.path, arguments).toStdWString(),
                         workingDir, inheritFd);
}

std::optional<RunTimeError> startProgramFile(const QString& path, const QStringList& arguments,
                                             const QString& workingDir, int inheritFd)
{
    return startProgramFile(ProgramLookup{path, std::nullopt, nullptr}, arguments, workingDir,
                            inheritFd);
}

std::optional<RunTimeError> startDosBox(const ProgramLookup& program, const QStringList& arguments,
                                        const QString& workingDir, int inheritFd)
{
    const QString& path = program.path;
    if (workingDir.isEmpty() || !isDirectory(workingDir))
        return makeError(err::WorkingDirMissing);
    if (holdsNul(arguments))
        return makeError(err::BadFileName);
    QStringList parts{quoteArgument(QString(path).replace(QLatin1Char('/'), separator()))};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        // DOSBox's shell trims each command line it runs: a blank after a
        // final backslash lets the closing quote count and changes nothing.
        if (i > 0 && arguments.at(i - 1).compare(QStringLiteral("-c"), Qt::CaseInsensitive) == 0 &&
            argument.endsWith(QLatin1Char('\\')))
            argument += QLatin1Char(' ');
        const std::optional<QString> quoted = sdlArgument(argument);
        if (!quoted)
            return makeError(err::BadFileName);
        parts.append(*quoted);
    }
    return startWithLine(programFile(program), parts.join(QLatin1Char(' ')).toStdWString(),
                         workingDir, inheritFd);
}

} // namespace platform
