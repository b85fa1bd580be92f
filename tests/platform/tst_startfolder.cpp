// The private start folders: where they are made, which bases are refused,
// and that the lock the started program inherits really is handed on.
#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "launch/dosboxstart.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/regularfile.h"
#include "platform/startfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool anyBase(const QString&)
{
    return true;
}

QStringList startFoldersIn(const QString& base)
{
    return QDir(base).entryList({QStringLiteral("start-*")}, QDir::Dirs | QDir::Hidden);
}

// Standard input closed for one test, as a program started without it has it.
class StandardInputClosed {
public:
    StandardInputClosed() : m_saved(::fcntl(0, F_DUPFD_CLOEXEC, 10)) { ::close(0); }
    ~StandardInputClosed()
    {
        ::dup2(m_saved, 0);
        ::close(m_saved);
    }
    StandardInputClosed(const StandardInputClosed&) = delete;
    StandardInputClosed& operator=(const StandardInputClosed&) = delete;

private:
    int m_saved;
};

} // namespace

class TestStartFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainHostPath_data();
    void plainHostPath();
    void baseThatIsNoPlainPath();
    void baseOfAnotherOwnerIsRefused();
    void lockHandedOnWithStandardInputClosed();
    void folderRemovedBeforeItsLockIsNotUsed();
    void fileFromItsHandle_data();
    void fileFromItsHandle();
};

void TestStartFolder::plainHostPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plain");
    QTest::newRow("runtime folder") << "/run/user/1000/marvolt" << true;
    QTest::newRow("dots, dashes, underscores") << "/home/a_b/.cache/mar-volt" << true;
    QTest::newRow("relative") << "run/user" << false;
    QTest::newRow("space") << "/home/a b" << false;
    QTest::newRow("semicolon") << "/tmp/a;b" << false;
    QTest::newRow("umlaut") << "/home/jörg" << false;
    QTest::newRow("line break at the end") << "/run/user/1000\n" << false;
    QTest::newRow("line break inside") << "/run\n/user" << false;
}

void TestStartFolder::plainHostPath()
{
    QFETCH(QString, path);
    QFETCH(bool, plain);
    QCOMPARE(launch::isPlainHostPath(path), plain);
}

// A runtime folder DOSBox's shell could not take as one word is passed over
// for the cache folder.
void TestStartFolder::baseThatIsNoPlainPath()
{
    TestGame game;
    game.mkdir(QStringLiteral("run time"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(game.path(QStringLiteral("run time"))));
    platform::StartFolder folder;
    QVERIFY(!folder.create(&launch::isPlainHostPath));
    QCOMPARE(platform::parentPath(folder.path()), game.path(QStringLiteral("cache/marvolt")));
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("run time/marvolt"))));
}

// A base that belongs to someone else (or is a link) may be theirs to empty
// or to swap: no folder of ours goes there.
void TestStartFolder::baseOfAnotherOwnerIsRefused()
{
    TestGame game;
    game.mkdir(QStringLiteral("elsewhere"));
    QVERIFY(QFile::link(game.path(QStringLiteral("elsewhere")),
                        game.path(QStringLiteral("runtime/marvolt"))));
    game.mkdir(QStringLiteral("cache/marvolt"));
    const QByteArray cacheBase = QFile::encodeName(game.path(QStringLiteral("cache/marvolt")));
    if (::geteuid() == 0)
        QCOMPARE(::chown(cacheBase.constData(), 65534, 65534), 0);
    else
        qputenv("XDG_CACHE_HOME", "/"); // "/marvolt" is no folder of ours either

    platform::StartFolder folder;
    QVERIFY(folder.create(&anyBase).has_value());
    QVERIFY(folder.path().isEmpty());
    QCOMPARE(startFoldersIn(game.path(QStringLiteral("elsewhere"))), QStringList());
    QCOMPARE(startFoldersIn(game.path(QStringLiteral("cache/marvolt"))), QStringList());
}

// With standard input closed the next descriptor opened is 0. The folder's
// lock must still reach the started program, so that the folder of a running
// program is not taken away by the next start.
void TestStartFolder::lockHandedOnWithStandardInputClosed()
{
    TestGame game;
    const QString pidFile = game.path(QStringLiteral("pid"));
    game.write(QStringLiteral("waiter"),
               "#!/bin/sh\necho $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 60\n");
    QVERIFY(QFile::setPermissions(game.path(QStringLiteral("waiter")),
                                  QFile::ReadOwner | QFile::ExeOwner));
    std::optional<platform::RunTimeError> started;
    QString folderPath;
    {
        const StandardInputClosed closed;
        platform::StartFolder folder;
        QVERIFY(!folder.create(&anyBase));
        folderPath = folder.path();
        QVERIFY2(folder.lockFd() > 2, qPrintable(QString::number(folder.lockFd())));
        // A descriptor that would become one of the program's standard three is refused.
        for (int fd = 0; fd <= 2; ++fd)
            QVERIFY(platform::startProgramFile(QStringLiteral("/bin/true"), {}, game.root(), fd)
                        .has_value());
        started = platform::startProgramFile(game.path(QStringLiteral("waiter")), {pidFile},
                                             game.root(), folder.lockFd());
        if (!started)
            folder.handOver();
    }
    QVERIFY(!started);
    QTRY_VERIFY(QFile::exists(pidFile));
    const pid_t pid = pid_t(game.read(QStringLiteral("pid")).trimmed().toLongLong());
    QVERIFY(pid > 0);

    platform::removeEndedStartFolders();
    const bool stayed = QFileInfo(folderPath).isDir();
    ::kill(pid, SIGKILL);
    QVERIFY(stayed);
    // Once the program has gone, the folder goes with the next start.
    QTRY_VERIFY((platform::removeEndedStartFolders(), !QFileInfo::exists(folderPath)));
}

// A removal of ended folders that runs while a folder is being made can take
// the new folder before it is locked; the folder handed out must be one that
// is still there. A watcher holds the program's opening of the new folder
// until it has removed that folder, so the removal lands in exactly that gap.
void TestStartFolder::folderRemovedBeforeItsLockIsNotUsed()
{
    TestGame game;
    const QString base = game.path(QStringLiteral("runtime/marvolt"));
    game.mkdir(QStringLiteral("runtime/marvolt"));
    qputenv("XDG_CACHE_HOME", "relative"); // only the runtime base
    qputenv("HOME", "relative");
    const int watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (watch < 0)
        QSKIP("opens cannot be held here (fanotify needs root)");
    const QByteArray baseBytes = QFile::encodeName(base);
    if (::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD | FAN_ONDIR,
                        AT_FDCWD, baseBytes.constData()) != 0) {
        ::close(watch);
        QSKIP("opens of folders cannot be held on this system");
    }

    // Every open below the base waits here; a new start folder is removed first.
    std::atomic<int> taken{0};
    std::atomic<bool> stop{false};
    std::thread remover([&] {
        alignas(fanotify_event_metadata) char buffer[4096];
        pollfd p{watch, POLLIN, 0};
        while (!stop) {
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            auto* e = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(e, left); e = FAN_EVENT_NEXT(e, left)) {
                char path[PATH_MAX] = {};
                const QByteArray link = "/proc/self/fd/" + QByteArray::number(e->fd);
                const ssize_t len = ::readlink(link.constData(), path, sizeof path - 1);
                const QByteArray opened(path, len > 0 ? len : 0);
                if (opened.startsWith(baseBytes + "/start-") && ::rmdir(opened.constData()) == 0)
                    ++taken;
                const fanotify_response allow{e->fd, FAN_ALLOW};
                (void)!::write(watch, &allow, sizeof allow);
                ::close(e->fd);
            }
        }
    });

    platform::StartFolder folder;
    const std::optional<platform::RunTimeError> error = folder.create(&anyBase);
    stop = true;
    remover.join();
    ::close(watch);

    QCOMPARE(taken.load(), 1);
    QVERIFY2(error.has_value() || QFileInfo(folder.path()).isDir(),
             qPrintable(folder.path() + " was handed out, but it is gone"));
    QCOMPARE(startFoldersIn(base), QStringList());
}

// A file held open goes into the folder as that very file: a hard link
// where only the player can write it on the same file system, else a copy
// of its bytes. Either way a new file put under its old name later, or new
// bytes written into a file others may write, leave what the folder holds.
void TestStartFolder::fileFromItsHandle_data()
{
    QTest::addColumn<bool>("othersMayWrite");
    QTest::addColumn<bool>("runtimeInMemory"); // the start folder on a tmpfs of its own
    QTest::addColumn<bool>("linked");
    QTest::newRow("the player's alone: a link") << false << false << true;
    QTest::newRow("the group may write it: a copy") << true << false << false;
    QTest::newRow("another file system: a copy") << false << true << false;
}

void TestStartFolder::fileFromItsHandle()
{
    QFETCH(bool, othersMayWrite);
    QFETCH(bool, runtimeInMemory);
    QFETCH(bool, linked);
    TestGame game;
    std::optional<TmpfsMount> memory;
    if (runtimeInMemory) {
        memory.emplace(game.path(QStringLiteral("runtime")), QStringLiteral("mode=0700"));
        if (!memory->mounted())
            QSKIP("no tmpfs can be mounted here");
    }
    const QByteArray bytes = QByteArray(3 * 1024 * 1024, 'z') + "end";
    game.write(QStringLiteral("maps/sewer.zip"), bytes);
    const QString path = game.path(QStringLiteral("maps/sewer.zip"));
    QVERIFY(QFile::setPermissions(path,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      (othersMayWrite ? QFile::WriteGroup : QFile::Permissions())));
    QFile source;
    qint64 size = 0;
    QVERIFY(platform::openRegularFile(path, source, size));
    platform::StartFolder folder;
    QVERIFY(!folder.create(&anyBase));
    QFile added;
    bool wasLinked = !linked;
    QVERIFY(!folder.addFileFrom(QStringLiteral("sewer.zip"), source, added, &wasLinked));
    QCOMPARE(wasLinked, linked);
    struct stat original {
    }, inFolder{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &original), 0);
    QCOMPARE(::fstat(added.handle(), &inFolder), 0);
    QCOMPARE(inFolder.st_ino == original.st_ino && inFolder.st_dev == original.st_dev, linked);

    if (othersMayWrite) {
        QFile inPlace(path);
        QVERIFY(inPlace.open(QIODevice::WriteOnly));
        QVERIFY(inPlace.write("exchanged") > 0);
    } else {
        game.write(QStringLiteral("other.zip"), "exchanged");
        QCOMPARE(::rename(QFile::encodeName(game.path(QStringLiteral("other.zip"))).constData(),
                          QFile::encodeName(path).constData()),
                 0);
    }
    QCOMPARE(added.readAll(), bytes);
    QFile byPath(folder.path() + QStringLiteral("/sewer.zip"));
    QVERIFY(byPath.open(QIODevice::ReadOnly));
    QCOMPARE(byPath.readAll(), bytes);
    QFile again;
    QVERIFY(folder.addFileFrom(QStringLiteral("sewer.zip"), source, again)); // never replaces
}

QTEST_MAIN(TestStartFolder)
#include "tst_startfolder.moc"
