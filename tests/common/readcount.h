#pragma once

#include <QFile>
#include <QtGlobal>

#ifdef _WIN32
#include <windows.h>
#endif

// Bytes this process has read from files so far (read() and its kin on Linux,
// ReadFile on Windows), or -1 when the system does not tell.
inline qint64 bytesReadSoFar()
{
#ifdef _WIN32
    IO_COUNTERS counters{};
    if (!::GetProcessIoCounters(::GetCurrentProcess(), &counters))
        return -1;
    return qint64(counters.ReadTransferCount);
#else
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray& line : lines)
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
#endif
}
