// The private start folders: where they are made, which bases are refused,
// and that the lock the started program inherits really is handed on.
#include "common/testgame.h"
#include "launch/dosboxstart.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/startfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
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
// is still there.
void TestStartFolder::folderRemovedBeforeItsLockIsNotUsed()
{
    TestGame game;
    const QString base = game.path(QStringLiteral("runtime/marvolt"));
    game.mkdir(QStringLiteral("runtime/marvolt"));
    qputenv("XDG_CACHE_HOME", "relative"); // only the runtime base: every try lands there
    const int watch = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(base).constData(), IN_CREATE) >= 0);

    // A second remover that wakes at every new folder and removes it when its
    // lock is free, as removeEndedStartFolders() does.
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::thread remover([&] {
        const int baseFd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY);
        alignas(inotify_event) char buffer[4096];
        while (!stop) {
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0)
                    continue;
                const int fd = ::openat(baseFd, e->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                if (fd < 0)
                    continue;
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                    ::unlinkat(baseFd, e->name, AT_REMOVEDIR) == 0)
                    ++taken;
                ::close(fd);
            }
        }
        ::close(baseFd);
    });

    int handedOut = 0;
    for (int i = 0; i < 3000 && taken < 200; ++i) {
        platform::StartFolder folder;
        if (folder.create(&anyBase))
            continue; // taken before it could be opened: no folder, said so
        ++handedOut;
        struct stat st {};
        QVERIFY2(::stat(QFile::encodeName(folder.path()).constData(), &st) == 0,
                 qPrintable(folder.path() + " was handed out, but it is gone"));
    }
    stop = true;
    // Wakes the remover for the last time.
    QVERIFY(QDir().mkdir(base + QStringLiteral("/start-end")));
    remover.join();
    ::close(watch);
    QVERIFY(handedOut > 0);
}

QTEST_MAIN(TestStartFolder)
#include "tst_startfolder.moc"
