#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "common/unprivileged.h"
#include "maps/mapcopy.h"
#include "platform/paths.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using maps::CopyOutcome;
using platform::decodeName;
using platform::encodeName;
namespace err = platform::err;

namespace {

// File access by the exact bytes of a name, which QFile cannot do for non-UTF-8 names.
bool writeNative(const QString& path, const QByteArray& bytes)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(
        std::fopen(encodeName(path).constData(), "wb"), &std::fclose);
    return f && std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f.get()) ==
                    std::size_t(bytes.size());
}

QByteArray readNative(const QString& path)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(
        std::fopen(encodeName(path).constData(), "rb"), &std::fclose);
    if (!f)
        return QByteArray("<missing>");
    QByteArray out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0)
        out.append(buffer, qsizetype(n));
    return out;
}

bool existsNative(const QString& path)
{
    struct stat st {};
    return ::lstat(encodeName(path).constData(), &st) == 0;
}

// Every entry of a directory, hidden ones included, sorted.
QStringList entries(const QString& dir)
{
    QStringList names;
    struct Closer {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, Closer> d(::opendir(encodeName(dir).constData()));
    if (!d)
        return {QStringLiteral("<unreadable>")};
    while (const dirent* e = ::readdir(d.get())) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(decodeName(name));
    }
    names.sort();
    return names;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size + 1);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// The folder as a list has read it.
platform::ListedDirectory listed(const QString& dir)
{
    platform::ListedDirectory held;
    (void)platform::holdDirectory(dir, held); // a failure is the action's answer
    return held;
}

maps::TrashOutcome trashAt(const QString& path)
{
    return maps::trashMap(path.mid(path.lastIndexOf(u'/') + 1), listed(platform::parentPath(path)));
}

std::optional<platform::RunTimeError> removeAt(const QString& path)
{
    return maps::removeMap(path.mid(path.lastIndexOf(u'/') + 1), listed(platform::parentPath(path)));
}

const QString nonUtf8Name = decodeName(QByteArrayLiteral("karte-\xff\xfe-\xe4.map"));

// While set, fsync fails with EIO for regular files, as on a disk that lost
// the written pages; directories and everything else reach the system's fsync.
std::atomic<bool> failFileSync{false};

} // namespace

// Linked into this test program, this fsync stands before the C library's for
// the code under test.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto systemFsync = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (failFileSync && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return systemFsync(fd);
}

class TestMapCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiesByteForByte_data();
    void copiesByteForByte();
    void refusesExistingName_data();
    void refusesExistingName();
    void failsWithoutLeavingAFile_data();
    void failsWithoutLeavingAFile();
    void diskFullLeavesNothing();
    void failedFlushLeavesNothing();
    void hostileNames_data();
    void hostileNames();
    void removeMapReportsErrors();
    void trashAndBack_data();
    void trashAndBack();
    void trashOnOtherFileSystem();
    void keptWhereNoTrash_data();
    void keptWhereNoTrash();
    void copyKeepsTimeAndMode();
    void moveOnOneFileSystemIsARename();
    void moveAcrossFileSystems();
    void moveRefusesExistingName();
    void moveAcrossFileSystemsMeetsExistingName();
    void nameAppearingDuringCopyIsKept();
    void trashCreatesMissingFolders();
    void trashLongNames_data();
    void trashLongNames();
    void trashAsAnotherUser_data();
    void trashAsAnotherUser();
    void actsOnTheFoldersAsListed_data();
    void actsOnTheFoldersAsListed();
};

void TestMapCopy::copiesByteForByte_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("1023 bytes") << qsizetype(1023);
    QTest::newRow("1024 bytes") << qsizetype(1024);
    QTest::newRow("1025 bytes") << qsizetype(1025);
    QTest::newRow("1 MiB") << qsizetype(1024 * 1024);
    QTest::newRow("1 MiB + 1") << qsizetype(1024 * 1024 + 1);
}

void TestMapCopy::copiesByteForByte()
{
    QFETCH(qsizetype, size);
    TestGame game;
    const QByteArray bytes = randomBytes(size);
    game.write(QStringLiteral("game/maps/arena.map"), bytes);
    game.mkdir(QStringLiteral("game/target"));
    const QString source = game.path(QStringLiteral("game/maps/arena.map"));
    QVERIFY(::chmod(encodeName(source).constData(), 0640) == 0);

    const CopyOutcome outcome = maps::copyMap(QStringLiteral("arena.map"), listed(game.path("game/maps")), listed(game.path("game/target")));

    QCOMPARE(outcome.result, CopyOutcome::Copied);
    QCOMPARE(entries(game.path("game/target")), QStringList{QStringLiteral("arena.map")});
    const QByteArray copied = game.read(QStringLiteral("game/target/arena.map"));
    QCOMPARE(copied.size(), size);
    QVERIFY(copied == bytes);
    QVERIFY(game.read(QStringLiteral("game/maps/arena.map")) == bytes);
    struct stat st {};
    QVERIFY(::stat(encodeName(game.path("game/target/arena.map")).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
}

void TestMapCopy::refusesExistingName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("existingIsDirectory");
    QTest::newRow("same spelling") << "arena.map"
                                   << "arena.map" << false;
    QTest::newRow("upper case in target") << "arena.map"
                                          << "ARENA.MAP" << false;
    QTest::newRow("lower case in target") << "ARENA.MAP"
                                          << "arena.map" << false;
    QTest::newRow("mixed case") << "Arena.Map"
                                << "aRENA.mAP" << false;
    QTest::newRow("umlaut in other case") << "ärena.map"
                                          << "ÄRENA.MAP" << false;
    QTest::newRow("directory of that name") << "arena.map"
                                            << "Arena.map" << true;
}

void TestMapCopy::refusesExistingName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, existing);
    QFETCH(bool, existingIsDirectory);
    TestGame game;
    game.write("game/maps/" + fileName, "new map");
    if (existingIsDirectory)
        game.mkdir("game/target/" + existing);
    else
        game.write("game/target/" + existing, "old map");

    const CopyOutcome outcome =
        maps::copyMap(fileName, listed(game.path("game/maps")), listed(game.path("game/target")));

    QCOMPARE(outcome.result, CopyOutcome::Exists);
    QCOMPARE(entries(game.path("game/target")), QStringList{existing});
    if (!existingIsDirectory)
        QCOMPARE(game.read("game/target/" + existing), QByteArray("old map"));
    QCOMPARE(game.read("game/maps/" + fileName), QByteArray("new map"));
}

void TestMapCopy::failsWithoutLeavingAFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code");
    // Root writes through permission bits, so for root the unwritable target
    // is a read-only file system instead of a read-only directory.
    QTest::newRow("target not writable") << "readonly" << err::PermissionDenied;
    QTest::newRow("target is a file") << "file" << err::PathNotFound;
    QTest::newRow("target missing") << "missing" << err::PathNotFound;
    QTest::newRow("source missing") << "nosource" << err::FileNotFound;
    QTest::newRow("source is a directory") << "dirsource" << err::PathFileAccess;
}

void TestMapCopy::failsWithoutLeavingAFile()
{
    QFETCH(QString, setup);
    QFETCH(int, code);
    TestGame game;
    const QString sourceDir = game.path("game/maps");
    QString targetDir = game.path("game/target");
    game.mkdir("game/target");
    game.mkdir("game/maps"); // listed, whatever it holds
    if (setup != "nosource" && setup != "dirsource")
        game.write("game/maps/arena.map", "map bytes");
    if (setup == "dirsource")
        game.mkdir("game/maps/arena.map");
    if (setup == "file") {
        game.write("game/plain", "not a directory");
        targetDir = game.path("game/plain");
    }
    if (setup == "missing")
        targetDir = game.path("game/nowhere");

    std::unique_ptr<TmpfsMount> mount;
    if (setup == "readonly") {
        if (::geteuid() == 0) {
            mount = std::make_unique<TmpfsMount>(targetDir, QStringLiteral("ro,size=64k"));
            if (!mount->mounted())
                QSKIP("running as root and no read-only tmpfs could be mounted here, so no "
                      "unwritable target directory can be made");
        } else {
            QVERIFY(::chmod(encodeName(targetDir).constData(), 0555) == 0);
        }
    }

    const CopyOutcome outcome = maps::copyMap("arena.map", listed(sourceDir), listed(targetDir));

    QCOMPARE(outcome.result, CopyOutcome::Failed);
    QCOMPARE(outcome.error.code, code);
    QCOMPARE(outcome.error.message, platform::makeError(code).message);
    if (platform::isDirectory(targetDir))
        QCOMPARE(entries(targetDir), QStringList());
    if (setup != "nosource" && setup != "dirsource")
        QCOMPARE(game.read("game/maps/arena.map"), QByteArray("map bytes"));
}

void TestMapCopy::diskFullLeavesNothing()
{
    TestGame game;
    game.mkdir("game/small");
    const QByteArray bytes = randomBytes(512 * 1024);
    game.write("game/maps/big.map", bytes);
    TmpfsMount mount(game.path("game/small"), QStringLiteral("size=64k"));
    if (!mount.mounted())
        QSKIP("no 64 KiB tmpfs could be mounted (needs root and a machine that allows mounts)");

    const CopyOutcome outcome =
        maps::copyMap("big.map", listed(game.path("game/maps")), listed(game.path("game/small")));

    QCOMPARE(outcome.result, CopyOutcome::Failed);
    QCOMPARE(outcome.error.code, err::DiskFull);
    QCOMPARE(outcome.error.message, platform::makeError(err::DiskFull).message);
    QCOMPARE(entries(game.path("game/small")), QStringList());
    QVERIFY(game.read("game/maps/big.map") == bytes);

    // The space is free again: a map that fits goes through.
    game.write("game/maps/small.map", randomBytes(16 * 1024));
    QCOMPARE(maps::copyMap("small.map", listed(game.path("game/maps")), listed(game.path("game/small"))).result,
             CopyOutcome::Copied);
}

// A copy counts only once it is on the disk: when flushing it fails, the copy
// fails and its temporary file goes.
void TestMapCopy::failedFlushLeavesNothing()
{
    TestGame game;
    game.write("game/maps/arena.map", "map bytes");
    game.mkdir("game/target");

    failFileSync = true;
    const CopyOutcome outcome =
        maps::copyMap("arena.map", listed(game.path("game/maps")), listed(game.path("game/target")));
    failFileSync = false;

    QCOMPARE(outcome.result, CopyOutcome::Failed);
    QCOMPARE(outcome.error.code, err::DeviceIO);
    QCOMPARE(entries(game.path("game/target")), QStringList());
    QCOMPARE(game.read("game/maps/arena.map"), QByteArray("map bytes"));
}

void TestMapCopy::hostileNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("spaces") << "my best map.map";
    QTest::newRow("quotes") << "it's \"the\" map.map";
    QTest::newRow("shell characters") << "$HOME;rm -rf `x` & |.map";
    QTest::newRow("leading dash") << "-rf.map";
    QTest::newRow("backslash and star") << "a\\b*?.map";
    QTest::newRow("newline") << "two\nlines.map";
    QTest::newRow("non-UTF-8 bytes") << nonUtf8Name;
}

void TestMapCopy::hostileNames()
{
    QFETCH(QString, fileName);
    TestGame game;
    game.mkdir("game/maps");
    game.mkdir("game/target sub $dir");
    const QString sourceDir = game.path("game/maps");
    const QString targetDir = game.path("game/target sub $dir");
    const QByteArray bytes = randomBytes(3000);
    QVERIFY(writeNative(platform::joinPath(sourceDir, fileName), bytes));

    const CopyOutcome outcome = maps::copyMap(fileName, listed(sourceDir), listed(targetDir));

    QCOMPARE(outcome.result, CopyOutcome::Copied);
    QCOMPARE(entries(targetDir), QStringList{fileName});
    QVERIFY(readNative(platform::joinPath(targetDir, fileName)) == bytes);
    // A second copy meets the first.
    QCOMPARE(maps::copyMap(fileName, listed(sourceDir), listed(targetDir)).result, CopyOutcome::Exists);
}

void TestMapCopy::removeMapReportsErrors()
{
    TestGame game;
    game.write("game/maps/arena.map", "x");
    QCOMPARE(removeAt(game.path("game/maps/arena.map")), std::nullopt);
    QVERIFY(!existsNative(game.path("game/maps/arena.map")));

    const auto error = removeAt(game.path("game/maps/arena.map"));
    QVERIFY(error);
    QCOMPARE(error->code, err::FileNotFound);
}

void TestMapCopy::trashAndBack_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain name") << "arena.map";
    QTest::newRow("spaces and percent") << "100% my map.map";
    QTest::newRow("escape lookalike") << "100%20sure.map";
    QTest::newRow("umlaut") << "ärger.map";
    QTest::newRow("non-UTF-8 bytes") << nonUtf8Name;
}

// Two maps of the same name from two directories go to the trash; both stand
// there with an info file, and each can be put back from what its info file says.
void TestMapCopy::trashAndBack()
{
    QFETCH(QString, fileName);
    TestGame game;
    game.mkdir("game/a");
    game.mkdir("game/b");
    const QString first = platform::joinPath(game.path("game/a"), fileName);
    const QString second = platform::joinPath(game.path("game/b"), fileName);
    const QByteArray firstBytes = randomBytes(2000);
    const QByteArray secondBytes = randomBytes(3000);
    QVERIFY(writeNative(first, firstBytes));
    QVERIFY(writeNative(second, secondBytes));

    QCOMPARE(trashAt(first).result, maps::TrashOutcome::Trashed);
    QCOMPARE(trashAt(second).result, maps::TrashOutcome::Trashed);
    QVERIFY(!existsNative(first));
    QVERIFY(!existsNative(second));

    const QString trash = game.path("data/Trash");
    const QStringList trashed = entries(trash + "/files");
    QCOMPARE(trashed.size(), 2);
    QHash<QByteArray, QByteArray> restored;
    for (const QString& name : trashed) {
        const QByteArray info = readNative(trash + "/info/" + name + ".trashinfo");
        QVERIFY2(info.startsWith("[Trash Info]\n"), info.constData());
        QVERIFY2(info.contains("\nDeletionDate="), info.constData());
        const qsizetype at = info.indexOf("\nPath=") + 6;
        QVERIFY(at > 6);
        const QByteArray original =
            QByteArray::fromPercentEncoding(info.mid(at, info.indexOf('\n', at) - at));
        // Put back as a file manager would.
        QVERIFY(::rename(encodeName(trash + "/files/" + name).constData(), original.constData()) ==
                0);
        restored.insert(original, readNative(decodeName(original)));
    }
    QCOMPARE(restored.size(), 2);
    QVERIFY(restored.value(encodeName(first)) == firstBytes);
    QVERIFY(restored.value(encodeName(second)) == secondBytes);
}

// A map on another file system goes to that file system's own trash, named
// relative to its top, as a file manager expects for a USB stick.
void TestMapCopy::trashOnOtherFileSystem()
{
    TestGame game;
    game.mkdir("stick");
    TmpfsMount stick(game.path("stick"), QStringLiteral("size=1m"));
    if (!stick.mounted())
        QSKIP("no tmpfs could be mounted to stand for another file system (needs root and a "
              "machine that allows mounts)");
    game.write("stick/maps/arena.map", "map on the stick");

    QCOMPARE(trashAt(game.path("stick/maps/arena.map")).result, maps::TrashOutcome::Trashed);

    QVERIFY(!existsNative(game.path("stick/maps/arena.map")));
    const QString trash = game.path("stick/.Trash-" + QString::number(::getuid()));
    QCOMPARE(entries(trash + "/files"), QStringList{"arena.map"});
    const QByteArray info = readNative(trash + "/info/arena.map.trashinfo");
    QVERIFY2(info.contains("\nPath=maps/arena.map\n"), info.constData());
    QCOMPARE(entries(game.path("data")), QStringList());
    QVERIFY(::rename(encodeName(trash + "/files/arena.map").constData(),
                     encodeName(game.path("stick/maps/arena.map")).constData()) == 0);
    QCOMPARE(game.read("stick/maps/arena.map"), QByteArray("map on the stick"));
}

void TestMapCopy::keptWhereNoTrash_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain name") << "arena.map";
    QTest::newRow("non-UTF-8 bytes") << nonUtf8Name;
}

// With nowhere to put a trash (the data directory is a file), the map stays
// where it is: only the user may decide to remove it for good.
void TestMapCopy::keptWhereNoTrash()
{
    QFETCH(QString, fileName);
    TestGame game;
    game.write("blocked", "a file where the data directory should be");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", encodeName(game.path("blocked")));
    game.mkdir("game/maps");
    const QString path = platform::joinPath(game.path("game/maps"), fileName);
    QVERIFY(writeNative(path, "bytes"));

    const maps::TrashOutcome outcome = trashAt(path);
    qputenv("XDG_DATA_HOME", oldData);

    QCOMPARE(outcome.result, maps::TrashOutcome::NoTrash);
    QCOMPARE(readNative(path), QByteArray("bytes"));
}

namespace {

const timespec OldTime{1'000'000'000, 123'456'789}; // 2001-09-09

void setTimeAndMode(const QString& path, mode_t mode)
{
    const timespec times[2] = {OldTime, OldTime};
    QVERIFY(::utimensat(AT_FDCWD, encodeName(path).constData(), times, 0) == 0);
    QVERIFY(::chmod(encodeName(path).constData(), mode) == 0);
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    ::stat(encodeName(path).constData(), &st);
    return st;
}

} // namespace

// A copy is the same file to look at: bytes, modification time and mode,
// whatever the umask says.
void TestMapCopy::copyKeepsTimeAndMode()
{
    TestGame game;
    game.write("game/maps/arena.map", "map bytes");
    game.mkdir("game/target");
    setTimeAndMode(game.path("game/maps/arena.map"), 0664);
    const mode_t mask = ::umask(0077);

    const CopyOutcome outcome =
        maps::copyMap("arena.map", listed(game.path("game/maps")), listed(game.path("game/target")));
    ::umask(mask);

    QCOMPARE(outcome.result, CopyOutcome::Copied);
    const struct stat st = statOf(game.path("game/target/arena.map"));
    QCOMPARE(st.st_mode & 07777, mode_t(0664));
    QCOMPARE(st.st_mtim.tv_sec, OldTime.tv_sec);
    QCOMPARE(st.st_mtim.tv_nsec, OldTime.tv_nsec);
}

// Within one file system the map itself moves: the same file (inode), time
// and mode, and nothing is left at the old place.
void TestMapCopy::moveOnOneFileSystemIsARename()
{
    TestGame game;
    game.write("game/maps/arena.map", "map bytes");
    game.mkdir("game/target");
    setTimeAndMode(game.path("game/maps/arena.map"), 0600);
    const ino_t inode = statOf(game.path("game/maps/arena.map")).st_ino;

    const maps::MoveOutcome outcome =
        maps::moveMap("arena.map", listed(game.path("game/maps")), listed(game.path("game/target")));

    QCOMPARE(outcome.result, maps::MoveOutcome::Moved);
    QVERIFY(!outcome.sourceKept);
    QCOMPARE(entries(game.path("game/maps")), QStringList());
    const struct stat st = statOf(game.path("game/target/arena.map"));
    QCOMPARE(st.st_ino, inode);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(st.st_mtim.tv_sec, OldTime.tv_sec);
    QCOMPARE(game.read("game/target/arena.map"), QByteArray("map bytes"));
}

void TestMapCopy::moveAcrossFileSystems()
{
    TestGame game;
    game.mkdir("stick");
    TmpfsMount stick(game.path("stick"), QStringLiteral("size=1m"));
    if (!stick.mounted())
        QSKIP("no tmpfs could be mounted to stand for another file system (needs root and a "
              "machine that allows mounts)");
    game.write("game/maps/arena.map", "map bytes");
    setTimeAndMode(game.path("game/maps/arena.map"), 0640);

    const maps::MoveOutcome outcome =
        maps::moveMap("arena.map", listed(game.path("game/maps")), listed(game.path("stick")));

    QCOMPARE(outcome.result, maps::MoveOutcome::Moved);
    QVERIFY(!outcome.sourceKept);
    QCOMPARE(entries(game.path("game/maps")), QStringList());
    QCOMPARE(entries(game.path("stick")), QStringList{"arena.map"});
    const struct stat st = statOf(game.path("stick/arena.map"));
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(st.st_mtim.tv_sec, OldTime.tv_sec);
    QCOMPARE(game.read("stick/arena.map"), QByteArray("map bytes"));
}

// A name taken in any letter case stops the move; both files stay as they were.
void TestMapCopy::moveRefusesExistingName()
{
    TestGame game;
    game.write("game/maps/arena.map", "new map");
    game.write("game/target/ARENA.MAP", "old map");

    const maps::MoveOutcome outcome =
        maps::moveMap("arena.map", listed(game.path("game/maps")), listed(game.path("game/target")));

    QCOMPARE(outcome.result, maps::MoveOutcome::Exists);
    QCOMPARE(game.read("game/maps/arena.map"), QByteArray("new map"));
    QCOMPARE(entries(game.path("game/target")), QStringList{"ARENA.MAP"});
    QCOMPARE(game.read("game/target/ARENA.MAP"), QByteArray("old map"));
}

// Across file systems the move is a copy; when the name is taken by the time
// the copy would get it (after the map handler's own look-up), the copy's
// "exists" must keep the source as well.
void TestMapCopy::moveAcrossFileSystemsMeetsExistingName()
{
    TestGame game;
    game.mkdir("stick");
    TmpfsMount stick(game.path("stick"), QStringLiteral("size=1m"));
    if (!stick.mounted())
        QSKIP("no tmpfs could be mounted to stand for another file system (needs root and a "
              "machine that allows mounts)");
    game.write("game/maps/arena.map", "new map");
    game.write("stick/arena.map", "old map");

    const maps::MoveOutcome outcome = platform::moveFileNoReplace(game.path("game/maps/arena.map"),
                                                                  game.path("stick"), "arena.map");

    QCOMPARE(outcome.result, maps::MoveOutcome::Exists);
    QCOMPARE(game.read("game/maps/arena.map"), QByteArray("new map"));
    QCOMPARE(entries(game.path("stick")), QStringList{"arena.map"});
    QCOMPARE(game.read("stick/arena.map"), QByteArray("old map"));
}

// Another program puts a file under the map's name while a large copy is
// still being written: the copy must not replace it, and leaves nothing behind.
// The copy runs in a child, stopped while the name is planted, so that the
// plant always falls between the start of the copy and its end.
void TestMapCopy::nameAppearingDuringCopyIsKept()
{
    TestGame game;
    game.mkdir("game/target");
    game.write("game/maps/big.map", QByteArray(32 * 1024 * 1024, 'm'));
    const QString sourceDir = game.path("game/maps");
    const QString targetDir = game.path("game/target");
    const QByteArray temporary = encodeName(targetDir + "/.big.map.marvolt-tmp");

    const pid_t child = ::fork();
    if (child == 0) {
        const CopyOutcome outcome = maps::copyMap("big.map", listed(sourceDir), listed(targetDir));
        ::_exit(outcome.result == CopyOutcome::Exists ? 0 : 1 + int(outcome.result));
    }
    QVERIFY(child > 0);
    // Wait for the copy to have begun, then hold it still.
    struct stat st {};
    while (::lstat(temporary.constData(), &st) != 0) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            QFAIL("the copy ended before its temporary file was seen");
    }
    QVERIFY(::kill(child, SIGSTOP) == 0);
    game.write("game/target/big.map", "planted");
    QVERIFY(::kill(child, SIGCONT) == 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);

    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // Exists
    QCOMPARE(game.read("game/target/big.map"), QByteArray("planted"));
    QCOMPARE(entries(targetDir), QStringList{"big.map"});
}

// A new account has no ~/.local yet: the trash makes its whole path.
void TestMapCopy::trashCreatesMissingFolders()
{
    TestGame game;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", encodeName(game.path("newhome")));
    game.mkdir("newhome");
    game.write("game/maps/arena.map", "map bytes");

    const maps::TrashOutcome outcome = trashAt(game.path("game/maps/arena.map"));
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("HOME", oldHome);

    QCOMPARE(outcome.result, maps::TrashOutcome::Trashed);
    QCOMPARE(game.read("newhome/.local/share/Trash/files/arena.map"), QByteArray("map bytes"));
    QVERIFY(existsNative(game.path("newhome/.local/share/Trash/info/arena.map.trashinfo")));
}

void TestMapCopy::trashLongNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("copies"); // maps of that name trashed one after the other
    QTest::newRow("245 bytes") << QString(241, 'a') + ".map" << 2;
    QTest::newRow("246 bytes") << QString(242, 'b') + ".map" << 2;
    QTest::newRow("255 bytes") << QString(251, 'c') + ".map" << 3;
    // 2-byte letters: the cut must not split one.
    QTest::newRow("255 bytes of umlauts") << QString(125, u'ä') + "x.map" << 2;
}

// Names near the limit are stored shortened where the info file's name would
// pass it; every map can still be put back under its own name.
void TestMapCopy::trashLongNames()
{
    QFETCH(QString, fileName);
    QFETCH(int, copies);
    TestGame game;
    QByteArrayList contents;
    for (int i = 0; i < copies; ++i) {
        const QString dir = "game/d" + QString::number(i);
        game.mkdir(dir);
        const QString path = platform::joinPath(game.path(dir), fileName);
        contents.append("map " + QByteArray::number(i));
        QVERIFY(writeNative(path, contents.last()));
        QCOMPARE(trashAt(path).result, maps::TrashOutcome::Trashed);
        QVERIFY(!existsNative(path));
    }

    const QString trash = game.path("data/Trash");
    const QStringList stored = entries(trash + "/files");
    QCOMPARE(stored.size(), copies);
    QByteArrayList restored;
    for (const QString& name : stored) {
        const QByteArray infoName = encodeName(name) + ".trashinfo";
        QVERIFY(infoName.size() <= 255);
        QVERIFY(platform::decodeName(encodeName(name)) == name); // whole UTF-8 letters
        const QByteArray info = readNative(trash + "/info/" + decodeName(infoName));
        const qsizetype at = info.indexOf("\nPath=") + 6;
        const QByteArray original =
            QByteArray::fromPercentEncoding(info.mid(at, info.indexOf('\n', at) - at));
        QVERIFY(original.endsWith('/' + encodeName(fileName)));
        QVERIFY(::rename(encodeName(trash + "/files/" + name).constData(), original.constData()) ==
                0);
        restored.append(readNative(decodeName(original)));
    }
    std::sort(restored.begin(), restored.end());
    QCOMPARE(restored, contents);
}

void TestMapCopy::trashAsAnotherUser_data()
{
    QTest::addColumn<QString>("topMode");     // the stick's top directory, octal
    QTest::addColumn<bool>("plantedByOther"); // .Trash-<uid> made first by another user
    QTest::addColumn<bool>("trashed");
    QTest::newRow("shared stick") << "1777" << false << true;
    QTest::newRow("top not writable") << "0755" << false << false;
    QTest::newRow("another user's .Trash-<uid>") << "1777" << true << false;
}

// The map lies on a stick that belongs to the user 65534, who deletes it. The
// stick's trash must be a directory of that user's own; where none can be
// had, nothing is removed and the caller learns that no trash took it.
void TestMapCopy::trashAsAnotherUser()
{
    QFETCH(QString, topMode);
    QFETCH(bool, plantedByOther);
    QFETCH(bool, trashed);
    if (::geteuid() != 0)
        QSKIP("making another user's files needs root");
    TestGame game;
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    const QString userTrash = "stick/.Trash-" + QString::number(uid);
    game.mkdir("stick");
    QVERIFY(::chmod(encodeName(game.root()).constData(), 0755) == 0);
    TmpfsMount stick(game.path("stick"), "size=1m,mode=" + topMode);
    if (!stick.mounted())
        QSKIP("no tmpfs could be mounted here (needs a machine that allows mounts)");
    game.mkdir("stick/maps");
    game.write("stick/maps/arena.map", "map on the stick");
    for (const char* p : {"stick/maps", "stick/maps/arena.map"})
        QVERIFY(::chown(encodeName(game.path(p)).constData(), uid, gid) == 0);
    if (plantedByOther)
        game.mkdir(userTrash);
    const QString path = game.path("stick/maps/arena.map");

    QVERIFY(asUnprivilegedUser([&] {
        QCOMPARE(trashAt(path).result,
                 trashed ? maps::TrashOutcome::Trashed : maps::TrashOutcome::NoTrash);
    }));

    QCOMPARE(existsNative(path), !trashed);
    if (trashed)
        QCOMPARE(game.read(userTrash + "/files/arena.map"), QByteArray("map on the stick"));
    else if (plantedByOther)
        QCOMPARE(entries(game.path(userTrash)), QStringList());
}

void TestMapCopy::actsOnTheFoldersAsListed_data()
{
    QTest::addColumn<QString>("action");
    for (const char* action : {"copy", "move", "remove", "trash"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// Both folders are swapped for links to a private folder after they were
// listed, between the map handler's check and its action: the action still
// reaches the folders as listed, wherever they are now, and the private
// folder's map of the same name stays as it is.
void TestMapCopy::actsOnTheFoldersAsListed()
{
    QFETCH(QString, action);
    TestGame game;
    game.write("game/maps/arena.map", "shared map");
    game.mkdir("game/target");
    game.write("home/private/arena.map", "private map");
    const platform::ListedDirectory from = listed(game.path("game/maps"));
    const platform::ListedDirectory to = listed(game.path("game/target"));
    for (const char* dir : {"game/maps", "game/target"}) {
        const QByteArray path = encodeName(game.path(dir));
        QVERIFY(::rename(path.constData(), (path + "-listed").constData()) == 0);
        QVERIFY(::symlink(encodeName(game.path("home/private")).constData(), path.constData()) ==
                0);
    }

    bool done = false;
    if (action == "copy")
        done = platform::copyFileNoReplace(from, "arena.map", to).result == CopyOutcome::Copied;
    else if (action == "move")
        done = platform::moveFileNoReplace(from, "arena.map", to).result ==
               platform::MoveOutcome::Moved;
    else if (action == "remove")
        done = !platform::removeFile(from, "arena.map");
    else
        done = platform::moveToDesktopTrash(from, "arena.map").result == maps::TrashOutcome::Trashed;

    QVERIFY(done);
    QCOMPARE(entries(game.path("home/private")), QStringList{"arena.map"});
    QCOMPARE(game.read("home/private/arena.map"), QByteArray("private map"));
    const bool sourceStays = action == "copy";
    QCOMPARE(entries(game.path("game/maps-listed")),
             sourceStays ? QStringList{"arena.map"} : QStringList());
    const bool targetGets = action == "copy" || action == "move";
    QCOMPARE(entries(game.path("game/target-listed")),
             targetGets ? QStringList{"arena.map"} : QStringList());
    if (targetGets)
        QCOMPARE(game.read("game/target-listed/arena.map"), QByteArray("shared map"));
    QCOMPARE(entries(game.path("data/Trash/files")),
             action == "trash" ? QStringList{"arena.map"} : QStringList{"<unreadable>"});
    // The map handler looks first and says so.
    QVERIFY(!platform::isUnchanged(from));
    QCOMPARE(maps::copyMap("arena.map", from, to).error,
             maps::folderChanged(from));
}

QTEST_MAIN(TestMapCopy)
#include "tst_mapcopy.moc"
