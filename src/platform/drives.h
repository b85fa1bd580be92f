#pragma once

#include <QString>
#include <QStringList>

// Drives, as the lists show them. On Linux a drive is a mounted volume, shown
// by its mount point; the kernel's pseudo file systems are left out. On
// Windows a drive is a drive letter, shown with its volume's label.
namespace platform {

// The mount points of the machine's mounted volumes, "/" first; on Windows
// the roots of the drive letters ("C:\"). The mount table is read again only
// after a volume has been mounted or unmounted.
QStringList mountedVolumes();
// How the drive list shows the volume: its mount point; on Windows its
// letter with the label ("c: [System]").
QString volumeDisplayName(const QString& volume);
// Parses mountinfo text (as /proc/self/mountinfo holds it) into mount points.
QStringList volumesFromMountInfo(const QByteArray& mountInfo);
// The mount point among `volumes` that holds `path` (the longest prefix on
// whole path components); "/" when none does (on Windows: the drive root).
QString volumeOf(const QString& path, const QStringList& volumes);

// Each volume's current directory for this run: the directory last opened on
// it, at first its root.
void rememberDirectory(const QString& path);
QString currentDirectoryOf(const QString& volume);

} // namespace platform
