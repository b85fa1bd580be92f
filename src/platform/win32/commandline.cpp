#include "platform/win32/commandline.h"

#include "platform/paths.h"

#include <QRegularExpression>

namespace platform {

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

} // namespace platform
