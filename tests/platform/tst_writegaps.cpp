// The moments of a settings write that no file shows afterwards on its own:
// a file renamed onto the game file between its look-up and its open, and the
// directory sync after the rename that makes a reported write survive a power
// cut. This program's own openat, renameat and fsync stand before the C
// library's, so the code under test meets the swap and shows its syncs.
#include "common/testgame.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The swap: when armed, the next read-only open of `swapName` that refuses
// links first has `plantedName` of the same directory renamed onto it.
std::atomic<bool> swapArmed{false};
const char* swapName = "";
const char* plantedName = "";

// What was done, in order: "rename NAME" for each rename into a name, "sync
// dir DEV:INO" or "sync file" for each fsync, while recording.
std::atomic<bool> recording{false};
std::vector<std::string> events;

std::string identity(const struct stat& st)
{
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
}

template <class Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int openat(int dirFd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (swapArmed && std::strcmp(path, swapName) == 0 && (flags & O_NOFOLLOW) &&
        (flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT)) {
        swapArmed = false;
        using Renameat = int (*)(int, const char*, int, const char*);
        static const auto systemRenameat = next<Renameat>("renameat");
        systemRenameat(dirFd, plantedName, dirFd, swapName);
    }
    using Openat = int (*)(int, const char*, int, ...);
    static const auto systemOpenat = next<Openat>("openat");
    return systemOpenat(dirFd, path, flags, mode);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    using Renameat = int (*)(int, const char*, int, const char*);
    static const auto systemRenameat = next<Renameat>("renameat");
    const int result = systemRenameat(fromDir, from, toDir, to);
    if (recording && result == 0)
        events.push_back(std::string("rename ") + to);
    return result;
}

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto systemFsync = next<Fsync>("fsync");
    struct stat st {};
    if (recording && ::fstat(fd, &st) == 0)
        events.push_back(S_ISDIR(st.st_mode) ? "sync dir " + identity(st) : "sync file");
    return systemFsync(fd);
}

class TestWriteGaps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileRenamedOntoTheGameFile();
    void directorySyncedAfterTheRename_data();
    void directorySyncedAfterTheRename();
    void cleanup()
    {
        swapArmed = false;
        recording = false;
        events.clear();
    }
};

// Another user renames a file of theirs onto Duke3d.cfg after Marvolt looked
// the name up and before it opens it. The file opened is then not the one
// looked at: the write is refused, and the planted file is neither read into
// the game's settings nor written back as the player's.
void TestWriteGaps::fileRenamedOntoTheGameFile()
{
    TestGame game;
    game.write("game/Duke3d.cfg", "[Comm Setup]\r\nPlayerName=\"Anna\"\r\n");
    const QByteArray planted = "[Comm Setup]\r\nPlayerName=\"X\"\r\n[Other]\r\nplanted=1\r\n";
    game.write("game/planted.cfg", planted);
    const QByteArray cfg = platform::encodeName(game.path("game/Duke3d.cfg"));
    swapName = "Duke3d.cfg";
    plantedName = "planted.cfg";
    swapArmed = true;

    const bool written =
        platform::WritePrivateProfileStringA("Comm Setup", "PlayerName", "\"Duke\"", cfg.constData());

    QVERIFY(!swapArmed); // the swap came between the look-up and the open
    QVERIFY(!written);
    QCOMPARE(game.read("game/Duke3d.cfg"), planted);
}

void TestWriteGaps::directorySyncedAfterTheRename_data()
{
    QTest::addColumn<bool>("gameFile");
    QTest::newRow("the game's Duke3d.cfg") << true;
    QTest::newRow("the user's profile.ini") << false;
}

// A write is reported done only once the rename is on the disk: the
// directory holding the file is synced after the rename (else a power cut
// soon after can bring the old file back).
void TestWriteGaps::directorySyncedAfterTheRename()
{
    QFETCH(bool, gameFile);
    TestGame game;
    game.write("game/Duke3d.cfg", "[Comm Setup]\r\nPlayerName=\"Anna\"\r\n");
    game.setProfileNamingGame();
    const QString file = gameFile ? game.path("game/Duke3d.cfg") : game.profilePath();
    const QByteArray name = platform::encodeName(file.mid(file.lastIndexOf(u'/') + 1));
    struct stat dir {};
    QVERIFY(::stat(platform::encodeName(platform::parentPath(file)).constData(), &dir) == 0);

    recording = true;
    const bool written =
        gameFile ? platform::WritePrivateProfileStringA("Comm Setup", "PlayerName", "\"Duke\"",
                                                        platform::encodeName(file).constData())
                 : platform::WriteProfileStringA("Marvolt", "Netzwerk", "1");
    recording = false;

    QVERIFY(written);
    const std::string renamed = "rename " + name.toStdString();
    const auto rename = std::find(events.begin(), events.end(), renamed);
    QVERIFY2(rename != events.end(), "the file was not renamed into place");
    QVERIFY2(std::find(events.begin(), rename, "sync file") != rename,
             "the new file was not synced before its rename");
    QVERIFY2(std::find(rename, events.end(), "sync dir " + identity(dir)) != events.end(),
             "the directory was not synced after the rename");
}

QTEST_MAIN(TestWriteGaps)
#include "tst_writegaps.moc"
