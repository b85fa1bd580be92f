#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <functional>
#include <utility>

#ifndef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

// A DOSBox a test started, as its failures name it: the UDP port it hosts or
// joins on, the line or file the test waited for, and the last lines DOSBox
// wrote. Without them a time-out after two minutes reads "returned FALSE",
// and a port taken by another program looks like a broken tunnel.
//
// On Linux DOSBox writes its lines to the standard output and error it is
// handed; a start made through start() hands it the log file, with its output
// flushed at every line break (coreutils' stdbuf library, so that the lines
// of a DOSBox still running are there to read). On Windows DOSBox started
// with -noconsole writes them to stdout.txt in its start folder, read from
// there while that folder is left.
class DosBoxLog {
public:
    // `where`: a file of the test's for DOSBox's lines (Linux), or the
    // LOCALAPPDATA below which its start folders lie (Windows). `port` 0: a
    // DOSBox without a network game.
    DosBoxLog(QString where, int port) : m_where(std::move(where)), m_port(port) {}

    // Runs `start` (which starts DOSBox) with the log as its output.
    template <class Start>
    auto start(Start&& start) const
    {
#ifdef _WIN32
        return start();
#else
        const Redirect redirect(m_where);
        return start();
#endif
    }

    // Everything DOSBox has written so far.
    QByteArray text() const
    {
#ifdef _WIN32
        QByteArray all;
        const QDir base(m_where + QStringLiteral("/Marvolt"));
        for (const QString& folder :
             base.entryList({QStringLiteral("start-*")}, QDir::Dirs | QDir::Hidden)) {
            QFile in(base.filePath(folder + QStringLiteral("/stdout.txt")));
            if (in.open(QIODevice::ReadOnly))
                all += in.readAll();
        }
        return all;
#else
        QFile in(m_where);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
#endif
    }

    // Its last `count` lines, on one line.
    QByteArray lastLines(int count = 12) const
    {
        QByteArrayList lines = text().trimmed().split('\n');
        if (lines.size() > count)
            lines = lines.mid(lines.size() - count);
        for (QByteArray& line : lines)
            line = line.trimmed(); // Windows' line ends
        const QByteArray joined = lines.join(QByteArrayLiteral(" | ")).trimmed();
        return joined.isEmpty() ? QByteArrayLiteral("(nothing)") : joined;
    }

    bool wrote(const QByteArray& line) const { return text().contains(line); }

    // Empty once DOSBox has written `line`; otherwise, after `ms`, the failure.
    [[nodiscard]] QString waitForLine(const QByteArray& line, int ms) const
    {
        return waitFor([&] { return wrote(line); },
                       QStringLiteral("no line '%1'").arg(QString::fromUtf8(line)), ms);
    }

    // Empty once `done` holds; otherwise, after `ms`, the failure, `missing`
    // saying what did not come ("no NODE.TXT from the launcher").
    [[nodiscard]] QString waitFor(const std::function<bool()>& done, const QString& missing,
                                  int ms) const
    {
        if (QTest::qWaitFor(done, ms))
            return {};
        return QStringLiteral("%1: %2 within %3 s; DOSBox wrote: %4")
            .arg(who(), missing)
            .arg(ms / 1000)
            .arg(QString::fromUtf8(lastLines()));
    }

    QString who() const
    {
        return m_port ? QStringLiteral("DOSBox on UDP port %1").arg(m_port)
                      : QStringLiteral("DOSBox");
    }

private:
#ifndef _WIN32
    // Standard output and error going to `file`, put back at the end. Only a
    // program started meanwhile keeps the file: DOSBox inherits both.
    class Redirect {
    public:
        explicit Redirect(const QString& file)
            : m_preload(qgetenv("LD_PRELOAD")), m_hadPreload(qEnvironmentVariableIsSet("LD_PRELOAD"))
        {
            std::fflush(stdout);
            std::fflush(stderr);
            const int fd = ::open(QFile::encodeName(file).constData(),
                                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (fd < 0)
                qFatal("cannot write %s", qPrintable(file));
            m_out = ::dup(1);
            m_err = ::dup(2);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
            const QByteArray stdbuf = QByteArrayLiteral("/usr/libexec/coreutils/libstdbuf.so");
            if (QFile::exists(QString::fromLatin1(stdbuf))) {
                qputenv("LD_PRELOAD", stdbuf);
                qputenv("_STDBUF_O", "L");
            }
        }
        ~Redirect()
        {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(m_out, 1);
            ::dup2(m_err, 2);
            ::close(m_out);
            ::close(m_err);
            if (m_hadPreload)
                qputenv("LD_PRELOAD", m_preload);
            else
                qunsetenv("LD_PRELOAD");
            qunsetenv("_STDBUF_O");
        }
        Redirect(const Redirect&) = delete;
        Redirect& operator=(const Redirect&) = delete;

    private:
        QByteArray m_preload;
        bool m_hadPreload;
        int m_out = -1;
        int m_err = -1;
    };
#endif

    QString m_where;
    int m_port;
};

// Fails the test with the wait's failure, if it has one.
#define QVERIFY_DOSBOX(wait)                                                                       \
    do {                                                                                           \
        const QString dosboxFailure = (wait);                                                      \
        QVERIFY2(dosboxFailure.isEmpty(), qPrintable(dosboxFailure));                              \
    } while (false)
