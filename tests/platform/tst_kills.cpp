// Writers killed with SIGKILL at random moments: the game's configuration and
// a copied map are whole after every kill, and interrupted writes leave at
// most one temporary file, which the next write takes away.
#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "maps/mapcopy.h"
#include "platform/paths.h"
#include "platform/posix/posixio.h"
#include "platform/profile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using platform::encodeName;

namespace {

constexpr int Kills = 200;

// The names in a directory other than `keep`: what interrupted writes left.
QStringList leftovers(const QString& dir, const QString& keep)
{
    QStringList names;
    platform::DirHandle d(encodeName(dir).constData());
    while (const dirent* e = d.next()) {
        const QString name = platform::decodeName(e->d_name);
        if (name != keep)
            names.append(name);
    }
    return names;
}

// How long one run of `work` takes here, in microseconds (at least 200), so
// that the kills fall anywhere in a few runs whatever the disk's speed.
template <class Work> int measure(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work(0u);
    return std::max(200, int(timer.nsecsElapsed() / 1000));
}

// Starts `work` in a child that repeats it until killed, lets it run for a
// random moment of up to `maxMicros`, and kills it with SIGKILL. False when
// the child ended on its own (its work failed).
template <class Work> bool runAndKill(Work work, int maxMicros, QRandomGenerator& random)
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (unsigned i = 1;; ++i)
            work(i);
    }
    if (child < 0)
        return false;
    ::usleep(useconds_t(random.bounded(maxMicros)));
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A 200-line game configuration whose player name is `name`.
QByteArray configWithName(const QByteArray& name)
{
    QByteArray text = "[Setup]\r\n";
    for (int i = 1; i < 199; ++i) {
        if (i == 100)
            text += "[Comm Setup]\r\nPlayerName = \"" + name + "\"\r\n";
        else
            text +=
                "Key" + QByteArray::number(i) + " = " + QByteArray(40, char('a' + i % 26)) + "\r\n";
    }
    return text;
}

// Where root may mount, the files lie on a tmpfs, where a write is quick and
// the kills fall into every part of it many times.
std::unique_ptr<TmpfsMount> quickDisk(const TestGame& game, const QString& dir)
{
    game.mkdir(dir);
    return std::make_unique<TmpfsMount>(game.path(dir), QStringLiteral("size=64m"));
}

} // namespace

class TestKills : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void profileWriteKilled();
    void mapCopyKilled();
};

// A writer stores the player's name again and again and is killed at random
// moments. Each time the file is one whole version and at most one temporary
// stands beside it; one more write leaves nothing else.
void TestKills::profileWriteKilled()
{
    TestGame game;
    const auto disk = quickDisk(game, "game");
    game.write("game/DUKE3D.CFG", configWithName("Duke"));
    const QByteArray file = encodeName(game.path("game/DUKE3D.CFG"));
    const auto write = [&](unsigned i) {
        const QByteArray name = "\"Player" + QByteArray::number(i) + "\"";
        if (!platform::WritePrivateProfileStringA("Comm Setup", "PlayerName", name.constData(),
                                                  file.constData()))
            ::_exit(3);
    };
    const int window = 4 * measure(write);
    QRandomGenerator random(20261216);
    int leftBehind = 0;
    QSet<QByteArray> versions;

    for (int kill = 0; kill < Kills; ++kill) {
        QVERIFY2(runAndKill(write, window, random), "the writer failed on its own");
        const QByteArray text = game.read("game/DUKE3D.CFG");
        const qsizetype at = text.indexOf("PlayerName = \"") + 14;
        const QByteArray name = text.mid(at, text.indexOf('"', at) - at);
        QVERIFY2(text == configWithName(name), qPrintable("after kill " + QString::number(kill)));
        versions.insert(name);
        const QStringList left = leftovers(game.gameDir(), "DUKE3D.CFG");
        QVERIFY2(left.size() <= 1, qPrintable(left.join(", ")));
        leftBehind += int(left.size());
    }
    qInfo("%d kills in windows of %d us: %lld versions seen, %d kills left a temporary", Kills,
          window, qsizetype(versions.size()), leftBehind);

    QVERIFY(platform::WritePrivateProfileStringA("Comm Setup", "PlayerName", "\"Last\"",
                                                 file.constData()));
    QCOMPARE(game.read("game/DUKE3D.CFG"), configWithName("Last"));
    QCOMPARE(leftovers(game.gameDir(), "DUKE3D.CFG"), QStringList());
}

// The same for a 2 MB map copy: the target name holds the whole map or
// nothing, and killed copies leave at most one temporary, which the next copy
// takes over.
void TestKills::mapCopyKilled()
{
    TestGame game;
    const auto disk = quickDisk(game, "game");
    game.mkdir("game/target");
    QByteArray map(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < map.size(); ++i)
        map[i] = char(i * 7 + i / 4096);
    game.write("game/maps/big.map", map);
    const QString targetDir = game.path("game/target");
    platform::ListedDirectory sourceDir, targetHeld;
    QVERIFY(!platform::holdDirectory(game.path("game/maps"), sourceDir));
    QVERIFY(!platform::holdDirectory(targetDir, targetHeld));
    const QByteArray target = encodeName(targetDir + "/big.map");
    const auto copy = [&](unsigned) {
        if (maps::copyMap("big.map", sourceDir, targetHeld).result != maps::CopyOutcome::Copied)
            ::_exit(3);
        if (::unlink(target.constData()) != 0)
            ::_exit(4);
    };
    const int window = 4 * measure(copy);
    QRandomGenerator random(20261217);
    int leftBehind = 0, whole = 0;

    for (int kill = 0; kill < Kills; ++kill) {
        QVERIFY2(runAndKill(copy, window, random), "the copy failed on its own");
        if (::access(target.constData(), F_OK) == 0) {
            QVERIFY2(game.read("game/target/big.map") == map,
                     qPrintable("after kill " + QString::number(kill)));
            QVERIFY(::unlink(target.constData()) == 0);
            ++whole;
        }
        const QStringList left = leftovers(targetDir, "big.map");
        QVERIFY2(left.size() <= 1, qPrintable(left.join(", ")));
        leftBehind += int(left.size());
    }
    qInfo("%d kills in windows of %d us: %d left the whole map, %d left a temporary", Kills, window,
          whole, leftBehind);

    QCOMPARE(maps::copyMap("big.map", sourceDir, targetHeld).result, maps::CopyOutcome::Copied);
    QVERIFY(game.read("game/target/big.map") == map);
    QCOMPARE(leftovers(targetDir, "big.map"), QStringList());
}

QTEST_GUILESS_MAIN(TestKills)
#include "tst_kills.moc"
