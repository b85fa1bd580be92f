#pragma once

#include <QString>
#include <QStringList>

// The command line a Windows program gets is one string, which its start-up
// code splits into arguments again (CommandLineToArgvW's rules). Quoting each
// argument by those rules keeps a path with blanks or quotes one argument.
namespace platform {

// `argument` as it must stand in a command line to arrive unchanged.
QString quoteArgument(const QString& argument);
// The program's path and the arguments, each quoted.
QString commandLine(const QString& program, const QStringList& arguments);

} // namespace platform
