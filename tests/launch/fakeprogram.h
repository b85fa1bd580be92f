#pragma once

#include "platform/paths.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QString>

// A stand-in for the game or its launcher: a shell script that records how it
// was started into the directory `record` and exits. The record appears whole
// (written beside it, then renamed), so a test can wait for it; every start
// also adds a line to `record`.starts. On Windows it is a program
// (tests/windows/standin.cpp) that records the arguments, the working
// directory and its process id the same way; a program named without ".exe"
// gets it there, as Windows looks programs up by that name.
namespace fake {

inline QByteArray shellQuoted(const QByteArray& bytes)
{
    QByteArray quoted = bytes;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

inline constexpr QFile::Permissions Executable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Writes the script to `path` with `mode`. With a `gate`, the script waits
// (up to ten seconds) until that file exists before it records anything.
#ifdef _WIN32
// The Windows stand-in put at `path` (".exe" added unless there), with its
// orders; `port` names the source port it acts as, if any. `standIn` is the
// build copied: the plain one, or MARVOLT_STANDIN_JFDUKE3D with JFDuke3D's
// version information.
inline void writeStandIn(const QString& path, const QString& record, const QString& gate,
                         const QByteArray& port,
                         const QString& standIn = QStringLiteral(MARVOLT_STANDIN))
{
    const QString file =
        path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) ? path : path + ".exe";
    QFile::remove(file);
    if (!QFile::copy(standIn, file))
        qFatal("cannot copy the stand-in to %s", qPrintable(file));
    const QByteArray orders = record.toUtf8() + '\n' + gate.toUtf8() + '\n' + port;
    const quint32 size = quint32(orders.size());
    QFile out(file);
    if (!out.open(QIODevice::Append))
        qFatal("cannot write %s", qPrintable(file));
    out.write(orders);
    for (int shift = 0; shift < 32; shift += 8)
        out.putChar(char((size >> shift) & 0xff));
    out.write("MVSTANDN");
}
#endif

inline void writeProgram(const QString& path, const QString& record,
                         QFile::Permissions mode = Executable, const QString& gate = {})
{
#ifdef _WIN32
    Q_UNUSED(mode); // Windows runs any program file it may read
    writeStandIn(path, record, gate, {});
#else
    const QByteArray r = shellQuoted(platform::encodeName(record));
    QByteArray wait;
    if (!gate.isEmpty())
        wait = "i=0; while [ ! -e " + shellQuoted(platform::encodeName(gate)) +
               " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n";
    // Its own PATH: the tests set ours to a directory of fakes only. Asked
    // what it is (how a DOSBox is told apart, which is no start), it answers
    // as DOSBox 0.74 does and records nothing.
    const QByteArray script = "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                              "[ \"$*\" = '--noprimaryconf --version' ] && "
                              "{ echo 'DOSBox version 0.74-3, copyright'; exit 0; }\n" +
                              wait + "r=" + r +
                              "\n"
                              "echo $$ >> \"$r.starts\"\n"
                              "mkdir -p \"$r.tmp\"\n"
                              "printf '%s\\0' \"$@\" > \"$r.tmp/args\"\n"
                              "pwd -P > \"$r.tmp/cwd\"\n"
                              "echo $$ > \"$r.tmp/pid\"\n"
                              "cut -d' ' -f6 /proc/$$/stat > \"$r.tmp/sid\"\n"
                              "ls /proc/self/fd > \"$r.tmp/fds\"\n"
                              "readlink /proc/$$/fd/0 > \"$r.tmp/stdin\"\n"
                              "mv \"$r.tmp\" \"$r\"\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(script);
    file.close();
    file.setPermissions(mode);
#endif
}

struct Record {
    QByteArrayList args; // exactly as received, one entry per argument
    QByteArray cwd;      // the physical working directory
    qint64 pid = 0;
    qint64 sid = 0;
    QByteArrayList fds; // what `ls /proc/self/fd` saw (ls's own directory included)
    QByteArray stdinTarget;
};

inline bool hasRecord(const QString& record)
{
    return QDir(record).exists();
}

inline QByteArray readAll(const QString& path);

// How many times the program was started (each start notes itself first).
inline int starts(const QString& record)
{
    return int(readAll(record + QStringLiteral(".starts")).count('\n'));
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline Record readRecord(const QString& record)
{
    Record r;
    QByteArray args = readAll(record + QStringLiteral("/args"));
    if (args.endsWith('\0'))
        args.chop(1);
    r.args = args.split('\0');
    if (args.isEmpty())
        r.args.clear();
    r.cwd = readAll(record + QStringLiteral("/cwd")).trimmed();

    r.pid = readAll(record + QStringLiteral("/pid")).trimmed().toLongLong();
    r.sid = readAll(record + QStringLiteral("/sid")).trimmed().toLongLong();
    r.fds = readAll(record + QStringLiteral("/fds")).trimmed().split('\n');
    r.stdinTarget = readAll(record + QStringLiteral("/stdin")).trimmed();
    return r;
}

// PATH set for one test and put back afterwards.
class PathGuard {
public:
    explicit PathGuard(const QString& path)
        : m_old(qgetenv("PATH")), m_had(qEnvironmentVariableIsSet("PATH"))
    {
        qputenv("PATH", platform::encodeName(path));
    }
    ~PathGuard()
    {
        if (m_had)
            qputenv("PATH", m_old);
        else
            qunsetenv("PATH");
    }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace fake
