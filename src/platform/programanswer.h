#pragma once

#include "platform/process.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Asking a program found by findProgram (or held by holdChosenProgram) what
// it is, the way its --version answers: a process of its own that is always
// ended and reaped, whatever it does.
namespace platform {

// What makes a program file the same file as before: device, inode, size and
// time of change, read from the held file (or its path where none is held).
// Nothing when the file cannot be read.
[[nodiscard]] std::optional<QByteArray> programStamp(const ProgramLookup& program);

// Runs the program with `arguments` (no shell between), standard input from
// /dev/null, in the root folder, and returns its standard output and error as
// one stream. Nothing when it could not be started, did not end within
// `timeoutMs`, or wrote more than `maxBytes`: then it is killed with whatever
// it started in its process group. The process is reaped in every case.
// Only on systems whose programs answer that way (not on Windows, where a
// program's version information says what it is).
[[nodiscard]] std::optional<QByteArray> programAnswer(const ProgramLookup& program,
                                                      const QStringList& arguments, int timeoutMs,
                                                      qint64 maxBytes);

// What a Windows program's version information says, read without starting
// it: the strings of the first language it names, as Explorer shows them.
// Each is outside input: the caller keeps only what it can check.
struct ProgramVersionInfo {
    QString product;        // ProductName
    QString productVersion; // ProductVersion
    QString fileVersion;    // FileVersion
};
// Nothing where there is none (and on systems that run no Windows program).
[[nodiscard]] std::optional<ProgramVersionInfo> programVersionInfo(const QString& path);

} // namespace platform
