#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line a Windows program gets is one string, which its start-up
// code splits into arguments again (CommandLineToArgvW's rules). Quoting each
// argument by those rules keeps a path with blanks or quotes one argument.
namespace platform {

// `argument` as it must stand in a command line to arrive unchanged.
QString quoteArgument(const QString& argument);
// The program's path and the arguments, each quoted.
QString commandLine(const QString& program, const QStringList& arguments);

// A program built with SDL 1.2 (DOSBox) splits its command line otherwise:
// a quoted argument ends at the first quote without a backslash before it,
// and \" stands for a quote; backslashes count for nothing else. So a quoted
// argument cannot end in a backslash. `argument` as it must stand there to
// arrive unchanged; nothing when those rules cannot carry it.
std::optional<QString> sdlArgument(const QString& argument);

} // namespace platform
