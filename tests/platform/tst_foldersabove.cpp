// The folders above a game folder: where another user may exchange one of
// them (a /srv/games that a group may write), the whole game folder can be
// swapped for another one between the check and the start. What is checked
// is the whole way from the root, and what runs is what was checked.
#include "common/testgame.h"
#include "launch/fakeprogram.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::Distrust;

void chmodPath(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(platform::encodeName(path).constData(), mode), 0);
}

// A script that adds `word` to `record`.
QByteArray recorder(const QString& record, const QByteArray& word)
{
    return "#!/bin/sh\necho " + word + " >> " + fake::shellQuoted(platform::encodeName(record)) +
           "\n";
}

struct Shared {
    std::atomic<long> swaps{0};
    std::atomic<bool> stop{false};
};

// The other user (nobody, where the suite runs as root): trades the two
// folders of `parent` as fast as the system allows.
[[noreturn]] void exchangeFolders(const QByteArray& parent, Shared& shared)
{
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
    }
    const int dir = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        ::_exit(3);
    while (!shared.stop.load()) {
        if (::syscall(SYS_renameat2, dir, "game", dir, "evil", 2 /* RENAME_EXCHANGE */) == 0)
            shared.swaps.fetch_add(1);
    }
    ::_exit(0);
}

} // namespace

class TestFoldersAbove : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wayFromTheRoot_data();
    void wayFromTheRoot();
    void linkOnTheWay();
    void chosenProgramBelowSharedFolder();
    void onPath_data();
    void onPath();
    void exchangedWhileStarting();
};

// Each thing the rule covers, with the folder above the game folder open to
// others, open but sticky (as /tmp), or the player's alone.
void TestFoldersAbove::wayFromTheRoot_data()
{
    QTest::addColumn<int>("aboveMode");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("others may write the folder above") << 0777 << false;
    QTest::newRow("the group may write it") << 0775 << false;
    QTest::newRow("sticky, as /tmp") << 01777 << true;
    QTest::newRow("the player's alone") << 0755 << true;
}

void TestFoldersAbove::wayFromTheRoot()
{
    QFETCH(int, aboveMode);
    QFETCH(bool, trusted);
    TestGame game;
    const QString dir = game.path(QStringLiteral("srv/duke"));
    game.mkdir(QStringLiteral("srv/duke"));
    fake::writeProgram(dir + QStringLiteral("/eduke32"), game.path(QStringLiteral("rec")));
    game.write(QStringLiteral("srv/duke/DUKE3D.EXE"), QByteArray("MZ") + QByteArray(510, '\0'));
    game.write(QStringLiteral("srv/duke/dosbox.conf"), "[autoexec]\r\n");
    chmodPath(game.path(QStringLiteral("srv")), mode_t(aboveMode));
    const QString srv = game.path(QStringLiteral("srv"));

    const auto checkPassedOver = [&](const std::optional<platform::PassedOver>& passed,
                                     const QString& file) {
        if (trusted) {
            QVERIFY2(!passed, passed ? qPrintable(platform::passedOverText(*passed)) : "");
            return;
        }
        QVERIFY(passed);
        QCOMPARE(passed->path, dir + '/' + file);
        QCOMPARE(passed->why, Distrust::PathWritable);
        QCOMPARE(passed->folder, srv);
        const QString text = platform::passedOverText(*passed);
        QVERIFY2(text.contains(QStringLiteral("\"%1\"").arg(srv)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("chmod +t")), qPrintable(text));
    };

    const platform::ProgramLookup port =
        platform::findProgram(QStringLiteral("eduke32"), dir, platform::Search::WorkingDirOnly);
    QCOMPARE(!port.error, trusted);
    checkPassedOver(port.passedOver, QStringLiteral("eduke32"));

    const platform::ProgramLookup dos = platform::findDosProgram(QStringLiteral("DUKE3D.EXE"), dir);
    QCOMPARE(!dos.error, trusted);
    checkPassedOver(dos.passedOver, QStringLiteral("DUKE3D.EXE"));

    platform::PassedOver confPassed;
    const std::optional<QByteArray> conf =
        platform::readTrustedFile(dir, QStringLiteral("dosbox.conf"), 4096, &confPassed);
    QCOMPARE(conf.has_value(), trusted);
    checkPassedOver(trusted ? std::nullopt : std::optional(confPassed),
                    QStringLiteral("dosbox.conf"));
}

// A link on the way counts by its own folder and owner, and the way goes on
// where it leads: to a folder others may exchange, or to one of the player's.
void TestFoldersAbove::linkOnTheWay()
{
    TestGame game;
    game.mkdir(QStringLiteral("real/duke"));
    game.mkdir(QStringLiteral("open/duke"));
    fake::writeProgram(game.path(QStringLiteral("real/duke/eduke32")),
                       game.path(QStringLiteral("rec")));
    fake::writeProgram(game.path(QStringLiteral("open/duke/eduke32")),
                       game.path(QStringLiteral("rec")));
    chmodPath(game.path(QStringLiteral("open")), 0777);
    QCOMPARE(::symlink("real/duke", platform::encodeName(game.path("good")).constData()), 0);
    QCOMPARE(::symlink("open/duke", platform::encodeName(game.path("bad")).constData()), 0);
    // A link into a folder of the player's, but lying in a folder others may write.
    game.mkdir(QStringLiteral("open/links"));
    QCOMPARE(::symlink("../../real/duke",
                       platform::encodeName(game.path("open/links/duke")).constData()),
             0);

    const auto lookup = [&](const char* dir) {
        return platform::findProgram(QStringLiteral("eduke32"), game.path(dir),
                                     platform::Search::WorkingDirOnly);
    };
    const platform::ProgramLookup good = lookup("good");
    QVERIFY(!good.error);
    QCOMPARE(good.path, game.path(QStringLiteral("good/eduke32")));
    for (const char* dir : {"bad", "open/links/duke"}) {
        const platform::ProgramLookup bad = lookup(dir);
        QVERIFY2(bad.error, dir);
        QVERIFY2(bad.passedOver, dir);
        QCOMPARE(bad.passedOver->why, Distrust::PathWritable);
        QCOMPARE(bad.passedOver->folder, game.path(QStringLiteral("open")));
    }
}

// A program chosen by its path below a folder others may exchange is the
// player's choice, but started through its open file, and the window warns.
void TestFoldersAbove::chosenProgramBelowSharedFolder()
{
    TestGame game;
    const QString program = game.path(QStringLiteral("srv/duke/eduke32"));
    game.mkdir(QStringLiteral("srv/duke"));
    fake::writeProgram(program, game.path(QStringLiteral("rec")));
    chmodPath(game.path(QStringLiteral("srv")), 0777);
    const platform::ProgramLookup held = platform::holdChosenProgram(program);
    QVERIFY(!held.error);
    QCOMPARE(held.exposed, std::optional(Distrust::PathWritable));
    const QString text = platform::exposedProgramText(held);
    QVERIFY2(text.contains(game.path(QStringLiteral("srv"))), qPrintable(text));
}

// A program on PATH counts by the same rule, and a link there (an installed
// program's usual name) by its own folder and the folder of the file it
// leads to, which is where it then runs from. PATH's relative entries name
// no folder: after a start the current one is the game directory.
void TestFoldersAbove::onPath_data()
{
    QTest::addColumn<QString>("path"); // PATH, the test's root as "@"
    QTest::addColumn<QString>("link"); // bin/eduke32 leads there; empty: a file
    QTest::addColumn<int>("binMode");
    QTest::addColumn<QString>("expected"); // below the root; empty: none
    QTest::addColumn<int>("why");          // what was passed over; -1: nothing
    QTest::newRow("in a folder of the player's")
        << QStringLiteral("@/bin") << QString() << 0755 << QStringLiteral("bin/eduke32") << -1;
    QTest::newRow("in a folder others may write") << QStringLiteral("@/bin") << QString() << 0777
                                                  << QString() << int(Distrust::FolderWritable);
    QTest::newRow("a link to the player's own file")
        << QStringLiteral("@/bin") << QStringLiteral("../opt/eduke32") << 0755
        << QStringLiteral("opt/eduke32") << -1;
    QTest::newRow("a link into a folder others may write")
        << QStringLiteral("@/bin") << QStringLiteral("../open/eduke32") << 0755 << QString()
        << int(Distrust::FolderWritable);
    QTest::newRow("a link in a folder others may write")
        << QStringLiteral("@/bin") << QStringLiteral("../opt/eduke32") << 0777 << QString()
        << int(Distrust::FolderWritable);
    QTest::newRow("relative entries")
        << QStringLiteral(".:bin:open") << QString() << 0755 << QString() << -1;
}

void TestFoldersAbove::onPath()
{
    QFETCH(QString, path);
    QFETCH(QString, link);
    QFETCH(int, binMode);
    QFETCH(QString, expected);
    QFETCH(int, why);
    TestGame game;
    for (const char* dir : {"bin", "opt", "open"})
        game.mkdir(QString::fromLatin1(dir));
    const QString record = game.path(QStringLiteral("rec"));
    for (const char* file : {"opt/eduke32", "open/eduke32", "eduke32"})
        fake::writeProgram(game.path(QString::fromLatin1(file)), record);
    if (link.isEmpty())
        fake::writeProgram(game.path(QStringLiteral("bin/eduke32")), record);
    else
        QCOMPARE(::symlink(platform::encodeName(link).constData(),
                           platform::encodeName(game.path("bin/eduke32")).constData()),
                 0);
    chmodPath(game.path(QStringLiteral("open")), 0777);
    chmodPath(game.path(QStringLiteral("bin")), mode_t(binMode));
    QVERIFY(QDir::setCurrent(game.root()));
    fake::PathGuard guard(QString(path).replace('@', game.root()));

    const platform::ProgramLookup found =
        platform::findProgram(QStringLiteral("eduke32"), {}, platform::Search::PathOnly);
    if (expected.isEmpty()) {
        QVERIFY(found.error);
    } else {
        QVERIFY2(!found.error, qPrintable(found.error ? found.error->message : QString()));
        QCOMPARE(found.path, game.path(expected));
        QVERIFY(found.held);
        QVERIFY(!platform::startProgramFile(found, {}, game.root()));
        QTRY_VERIFY(fake::hasRecord(record));
    }
    QCOMPARE(found.passedOver ? int(found.passedOver->why) : -1, why);
}

// The demonstrated attack: the other user trades the player's game folder for
// one of theirs, over and over, while the player starts the game. The
// player's program runs, or nothing does; the other one never.
void TestFoldersAbove::exchangedWhileStarting()
{
    TestGame game;
    chmodPath(game.root(), 0755); // the other user reaches the shared folder
    const QString record = game.path(QStringLiteral("record"));
    game.write(QStringLiteral("record"), {});
    chmodPath(record, 0666);
    const QString mine = game.path(QStringLiteral("srv/game/eduke32"));
    const QString theirs = game.path(QStringLiteral("srv/evil/eduke32"));
    game.write(QStringLiteral("srv/game/eduke32"), recorder(record, "mine"));
    game.write(QStringLiteral("srv/evil/eduke32"), recorder(record, "theirs"));
    chmodPath(mine, 0755);
    chmodPath(theirs, 0755);
    chmodPath(game.path(QStringLiteral("srv")), 0777);
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        for (const QString& path : {game.path(QStringLiteral("srv/evil")), theirs})
            QCOMPARE(
                ::chown(platform::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // The game is started from the player's own folder, as the start does.
    const QString workingDir = game.root();
    const QString gameDir = game.path(QStringLiteral("srv/game"));

    void* memory =
        ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    QVERIFY(memory != MAP_FAILED);
    auto* shared = new (memory) Shared;
    const pid_t swapper = ::fork();
    QVERIFY(swapper >= 0);
    if (swapper == 0)
        exchangeFolders(platform::encodeName(game.path(QStringLiteral("srv"))), *shared);

    QTRY_VERIFY(shared->swaps.load() > 0); // the other user is at work
    constexpr int Starts = 40;
    int started = 0;
    for (int i = 0; i < Starts; ++i) {
        const platform::ProgramLookup found = platform::findProgram(
            QStringLiteral("eduke32"), gameDir, platform::Search::WorkingDirOnly);
        if (found.error)
            continue;
        if (!platform::startProgramFile(found, {}, workingDir))
            ++started;
    }
    shared->stop = true;
    int status = 0;
    QCOMPARE(::waitpid(swapper, &status, 0), swapper);
    const long swaps = shared->swaps.load();
    ::munmap(memory, sizeof(Shared));
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the other user could not run");
    // Every started script has written its line once the record stops growing.
    QTRY_COMPARE(fake::readAll(record).count('\n'), started);
    const QByteArray lines = fake::readAll(record);
    qInfo("%d of %d starts made, %ld exchanges", started, Starts, swaps);
    QVERIFY2(!lines.contains("theirs"), "the other user's program ran as the player");
}

QTEST_MAIN(TestFoldersAbove)
#include "tst_foldersabove.moc"
