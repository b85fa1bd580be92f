#include "platform/process.h"

#include "platform/paths.h"
#include "platform/win32/commandline.h"
#include "platform/win32/trust.h"
#include "platform/win32/winio.h"

#include <algorithm>
#include <io.h>
#include <vector>

// Program start on Windows: CreateProcessW with a command line quoted by the
// rules the programs' start-up code reads it with, the program found by us
// (the game directory, then PATH) rather than by CreateProcess's own search.
namespace platform {

namespace {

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

std::optional<RunTimeError> startDosBox(const ProgramLookup& program, DosBoxCommandLine rules,
                                        const QStringList& arguments, const QString& workingDir,
                                        int inheritFd)
{
    const QString& path = program.path;
    if (workingDir.isEmpty() || !isDirectory(workingDir))
        return makeError(err::WorkingDirMissing);
    if (holdsNul(arguments))
        return makeError(err::BadFileName);
    // SDL2 splits it as the C run-time does: every argument can be carried.
    if (rules == DosBoxCommandLine::Sdl2)
        return startWithLine(programFile(program), commandLine(path, arguments).toStdWString(),
                             workingDir, inheritFd);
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
