#pragma once

#include <QString>
#include <QStringList>

// Drives, as the lists show them. On Linux a drive is a mounted volume, shown
// by its mount point; the kernel's pseudo file systems are left out.
namespace platform {

// The mount points of the machine's mounted volumes, "/" first. The mount
// table is read again only after a volume has been mounted or unmounted.
QStringList mountedVolumes();
// Parses mountinfo text (as /proc/self/mountinfo holds it) into mount points.
QStringList volumesFromMountInfo(const QByteArray& mountInfo);
// The mount point among `volumes` that holds `path` (the longest prefix on
// whole path components); "/" when none does.
QString volumeOf(const QString& path, const QStringList& volumes);

// Each volume's current directory for this run: the directory last opened on
// it, at first its root.
void rememberDirectory(const QString& path);
QString currentDirectoryOf(const QString& volume);

} // namespace platform
