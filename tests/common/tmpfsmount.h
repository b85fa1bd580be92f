#pragma once

#include <QProcess>
#include <QString>

#ifndef _WIN32
#include <unistd.h>
#endif

// A small tmpfs mounted for one test where the machine allows it (root, and
// mounts permitted): another volume, a full disk or a read-only target.
class TmpfsMount {
public:
    TmpfsMount(const QString& dir, const QString& options) : m_dir(dir)
    {
#ifdef _WIN32
        Q_UNUSED(options); // no tmpfs there
#else
        m_mounted =
            ::geteuid() == 0 &&
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               options, QStringLiteral("tmpfs"), dir}) == 0;
#endif
    }
    ~TmpfsMount()
    {
        if (m_mounted && QProcess::execute(QStringLiteral("umount"), {m_dir}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir});
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return m_mounted; }

private:
    QString m_dir;
    bool m_mounted = false;
};
