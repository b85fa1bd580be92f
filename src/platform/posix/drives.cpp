#include "platform/drives.h"

#include "platform/paths.h"
#include "platform/posix/posixio.h"

#include <QHash>

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {
// Kernel and virtual file systems that hold no user files.
bool isPseudoFileSystem(const QByteArray& type)
{
    static const QByteArrayList pseudo{
        "proc",       "sysfs",      "devtmpfs",  "devpts",  "cgroup",          "cgroup2",
        "securityfs", "pstore",     "bpf",       "debugfs", "tracefs",         "configfs",
        "fusectl",    "mqueue",     "hugetlbfs", "autofs",  "binfmt_misc",     "efivarfs",
        "nsfs",       "rpc_pipefs", "selinuxfs", "ramfs",   "fuse.gvfsd-fuse", "fuse.portal",
        "nfsd",       "squashfs"};
    return pseudo.contains(type);
}

// Mount points below these hold the system's own run-time state, not drives,
// except the removable media that desktops mount under /run/media.
bool isSystemMountPoint(const QString& mountPoint)
{
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run"}) {
        const QString p = QLatin1String(prefix);
        if (mountPoint == p || mountPoint.startsWith(p + QLatin1Char('/')))
            return !mountPoint.startsWith(QStringLiteral("/run/media/"));
    }
    return false;
}

// mountinfo escapes blanks and backslashes in paths as \ooo.
QByteArray unescapeOctal(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QHash<QString, QString>& currentDirectories()
{
    static QHash<QString, QString> dirs;
    return dirs;
}
} // namespace

QStringList volumesFromMountInfo(const QByteArray& mountInfo)
{
    QStringList volumes;
    for (const QByteArray& line : mountInfo.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        const QByteArrayList fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QString mountPoint = decodeName(unescapeOctal(fields.at(4)));
        if (!mountPoint.startsWith(QLatin1Char('/')) || isPseudoFileSystem(fields.at(dash + 1)) ||
            isSystemMountPoint(mountPoint))
            continue;
        if (!volumes.contains(mountPoint))
            volumes.append(mountPoint);
    }
    std::sort(volumes.begin(), volumes.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    if (!volumes.contains(QStringLiteral("/")))
        volumes.prepend(QStringLiteral("/"));
    return volumes;
}

QStringList mountedVolumes()
{
    // The table is kept open and read again only when the kernel has marked
    // it (POLLPRI), which it does at every mount and unmount: one read serves
    // all the changes of directory, and the list of drives, until then.
    struct Table {
        UnixFd file;
        QStringList volumes;
        bool read = false;
    };
    static std::mutex guard;
    static Table table;
    const std::lock_guard lock(guard);
    if (!table.file.valid()) {
        table.file = openFile("/proc/self/mountinfo", O_RDONLY);
        table.read = false;
    }
    if (table.read) {
        pollfd marked{table.file.get(), POLLPRI, 0};
        if (retryOnInterrupt([&] { return ::poll(&marked, 1, 0); }) == 0 ||
            !(marked.revents & (POLLPRI | POLLERR)))
            return table.volumes;
    }
    QByteArray text;
    if (table.file.valid() && ::lseek(table.file.get(), 0, SEEK_SET) == 0) {
        char chunk[16384];
        for (;;) {
            const ssize_t n =
                retryOnInterrupt([&] { return ::read(table.file.get(), chunk, sizeof chunk); });
            if (n <= 0) {
                if (n < 0)
                    text.clear();
                break;
            }
            text.append(chunk, n);
        }
    }
    if (text.isEmpty()) {
        table.file.reset(); // tried again at the next call
        return {QStringLiteral("/")};
    }
    table.volumes = volumesFromMountInfo(text);
    table.read = true;
    return table.volumes;
}

QString volumeDisplayName(const QString& volume)
{
    return volume;
}

QString volumeOf(const QString& path, const QStringList& volumes)
{
    const QString clean = cleanDirPath(path);
    QString best = QStringLiteral("/");
    for (const QString& volume : volumes) {
        const bool inside =
            clean == volume || (clean.startsWith(volume) &&
                                (isRootPath(volume) || clean.at(volume.size()) == separator()));
        if (inside && volume.size() > best.size())
            best = volume;
    }
    return best;
}

void rememberDirectory(const QString& path)
{
    // The volumes as they are now: a stick may have been mounted since the last change.
    currentDirectories().insert(volumeOf(path, mountedVolumes()), cleanDirPath(path));
}

QString currentDirectoryOf(const QString& volume)
{
    return currentDirectories().value(volume, volume);
}

} // namespace platform
