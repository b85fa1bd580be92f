// The mount-table parser on arbitrary text: "/" always first and listed once,
// no mount point twice, and nothing of the system's own trees (/proc, /sys,
// /dev, /run; removable media under /run/media excepted) offered as a drive.
#include "platform/drives.h"

#include <QByteArray>
#include <QSet>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& volume)
{
    std::fprintf(stderr, "mount table check failed: %s: %s\n", what, qPrintable(volume));
    std::abort();
}

bool underSystemTree(const QString& path)
{
    for (const char* top : {"/proc", "/sys", "/dev", "/run"}) {
        const QString t = QLatin1String(top);
        if ((path == t || path.startsWith(t + QLatin1Char('/'))) &&
            !path.startsWith(QStringLiteral("/run/media/")))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList volumes = platform::volumesFromMountInfo(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (volumes.isEmpty() || volumes.first() != QStringLiteral("/"))
        fail("the root is not the first drive", volumes.value(0));
    QSet<QString> seen;
    for (const QString& volume : volumes) {
        if (seen.contains(volume))
            fail("listed twice", volume);
        seen.insert(volume);
        if (underSystemTree(volume))
            fail("system tree offered as a drive", volume);
        if (platform::volumeOf(volume + QStringLiteral("/x"), volumes).isEmpty())
            fail("no volume for a path below a drive", volume);
    }
    return 0;
}
