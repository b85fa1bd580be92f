// Drives as the lists show them: mounted volumes, and each one's current directory.
#include "platform/drives.h"

#include <QDir>
#include <QTest>

class tst_Drives : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void volumesFromMountInfo();
    void volumeOf_data();
    void volumeOf();
    void currentDirectoryPerVolume();
};

void tst_Drives::volumesFromMountInfo()
{
    const QByteArray info = "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                            "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
                            "24 22 0:22 / /sys rw - sysfs sysfs rw\n"
                            "25 22 0:5 / /dev rw - devtmpfs udev rw\n"
                            "26 22 0:23 / /run rw - tmpfs tmpfs rw\n"
                            "27 22 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
                            "28 22 8:17 / /media/usb\\040stick rw shared:5 - vfat /dev/sdb1 rw\n"
                            "29 22 8:18 / /run/media/anna/SPIELE rw - ntfs3 /dev/sdb2 rw\n"
                            "30 22 0:40 / /home rw - btrfs /dev/vda2 rw\n"
                            "31 22 0:41 / /tmp rw - tmpfs tmpfs rw\n"
                            "32 24 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                            "garbage line without fields\n"
                            "34 22 0:43 / - rw - ext4 /dev/vdb rw\n"
                            "35 22 0:44 / /devel rw - ext4 /dev/vdc rw\n"
                            "36 22 0:45 / /runner rw - ext4 /dev/vdd rw\n"
                            "33 22 0:42 / /mnt/x rw - autofs systemd-1 rw\n";
    QCOMPARE(platform::volumesFromMountInfo(info),
             (QStringList{"/", "/devel", "/home", "/media/usb stick", "/run/media/anna/SPIELE",
                          "/runner", "/tmp"}));
    QCOMPARE(platform::volumesFromMountInfo(""), QStringList{"/"});
}

void tst_Drives::volumeOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("volume");
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("on root") << "/usr/share"
                             << "/";
    QTest::newRow("mount point") << "/home"
                                 << "/home";
    QTest::newRow("below") << "/home/anna/duke"
                           << "/home";
    QTest::newRow("look-alike") << "/homework"
                                << "/";
    QTest::newRow("nested") << "/home/anna/stick/maps"
                            << "/home/anna/stick";
}

void tst_Drives::volumeOf()
{
    QFETCH(QString, path);
    QFETCH(QString, volume);
    QCOMPARE(platform::volumeOf(path, {"/", "/home", "/home/anna/stick"}), volume);
}

void tst_Drives::currentDirectoryPerVolume()
{
    const QString volume = platform::volumeOf(QDir::tempPath(), platform::mountedVolumes());
    QCOMPARE(platform::currentDirectoryOf(QStringLiteral("/no/such/volume")),
             QStringLiteral("/no/such/volume"));
    platform::rememberDirectory(QDir::tempPath());
    QCOMPARE(platform::currentDirectoryOf(volume), QDir::tempPath());
}

QTEST_GUILESS_MAIN(tst_Drives)
#include "tst_drives.moc"
