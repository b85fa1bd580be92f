// A game folder shared with another local user, who swaps entries under the
// program's feet while it writes the game's files and removes a folder: links
// for files, links for folders, back and forth as fast as the system allows.
// Nothing outside the game folder may be read into it, changed or removed.
#include "common/testgame.h"
#include "dirs/verzeichnis.h"
#include "platform/posix/beneath.h"
#include "platform/profile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr long MinSwaps = 20000;
constexpr int MinRounds = 1500;

const QByteArray Secret = "[Commit]\r\nSECRET=another file of the user's\r\n";
const QByteArray OutsideCfg = "[Comm Setup]\r\nPlayerName=\"outside\"\r\n";

// What the two processes share: the swap count and the word to stop.
struct Shared {
    std::atomic<long> swaps{0};
    std::atomic<bool> stop{false};
};

// Two names of the game folder that trade places; `link` is what one of them
// holds as a symbolic link, the other being a real file or folder.
struct Pair {
    const char* name;
    const char* spare;
    const char* link;
};
constexpr Pair Pairs[] = {
    {"Commit.dat", "Commit.dat~", "../outside/secret.cfg"}, // a file swapped for a link out
    {"cfg", "cfg~", "../outside"},                          // a folder on a file's way
    {"sub", "sub~", "../outside"},                          // the folder above the removed one
};

bool isLink(int dir, const char* name)
{
    struct stat st {};
    return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The other user: swaps each pair in turn until told to stop. A write that
// renamed its file over the link has taken the link away: it is put back.
[[noreturn]] void swapEntries(const QByteArray& gameDir, Shared& shared)
{
    const int dir = ::open(gameDir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (long round = 0; dir >= 0 && !shared.stop.load(); ++round) {
        for (const Pair& pair : Pairs) {
            if (::renameat2(dir, pair.name, dir, pair.spare, RENAME_EXCHANGE) == 0)
                shared.swaps.fetch_add(1);
        }
        if (round % 16 == 0 && !isLink(dir, Pairs[0].name) && !isLink(dir, Pairs[0].spare) &&
            ::symlinkat(Pairs[0].link, dir, "link.new") == 0)
            ::renameat(dir, "link.new", dir, Pairs[0].spare);
    }
    ::_exit(0);
}

// Every file below `dir` (links not followed) that holds `bytes`: what was
// read in from outside stays, as a write keeps the lines it did not set.
QStringList filesHolding(const QString& dir, const QByteArray& bytes)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes))
            found.append(file);
    }
    return found;
}

struct Inode {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const Inode&) const = default;
};

Inode inodeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

} // namespace

class TestSharedGameFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void swappedWhileWritingAndRemoving_data();
    void swappedWhileWritingAndRemoving();
    void cleanup() { platform::detail::useKernelConfinement(true); }
};

void TestSharedGameFolder::swappedWhileWritingAndRemoving_data()
{
    QTest::addColumn<bool>("kernel");
    QTest::newRow("confined by the kernel") << true;
    QTest::newRow("step by step (no openat2)") << false;
}

void TestSharedGameFolder::swappedWhileWritingAndRemoving()
{
    QFETCH(bool, kernel);
    platform::detail::useKernelConfinement(kernel);

    TestGame game;
    // Outside: a private file, a configuration under the name a game file
    // leads to, and an empty folder under the name of the one removed.
    game.write(QStringLiteral("outside/secret.cfg"), Secret);
    game.write(QStringLiteral("outside/real.cfg"), OutsideCfg);
    game.mkdir(QStringLiteral("outside/empty"));
    const Inode outsideCfg = inodeOf(game.path(QStringLiteral("outside/real.cfg")));
    const Inode outsideEmpty = inodeOf(game.path(QStringLiteral("outside/empty")));
    // Inside: Commit.dat, Duke3d.cfg leading into the folder cfg, and sub/empty.
    game.write(QStringLiteral("game/Commit.dat"), "[Commit]\r\nNUMPLAYERS=2\r\n");
    game.write(QStringLiteral("game/cfg/real.cfg"), "[Comm Setup]\r\nPlayerName=\"Anna\"\r\n");
    game.mkdir(QStringLiteral("game/sub/empty"));
    const QByteArray gameDir = QFile::encodeName(game.gameDir());
    for (const Pair& pair : Pairs)
        QCOMPARE(::symlink(pair.link, (gameDir + '/' + pair.spare).constData()), 0);
    QCOMPARE(::symlink("cfg/real.cfg", (gameDir + "/Duke3d.cfg").constData()), 0);
    // The real sub folder, wherever its name is at the moment.
    const int realSub = ::open((gameDir + "/sub").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(realSub >= 0);

    void* memory =
        ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    QVERIFY(memory != MAP_FAILED);
    auto* shared = new (memory) Shared;
    const pid_t swapper = ::fork();
    QVERIFY(swapper >= 0);
    if (swapper == 0)
        swapEntries(gameDir, *shared);

    const QByteArray commit = gameDir + "/Commit.dat";
    const QByteArray cfg = gameDir + "/Duke3d.cfg";
    const QString sub = game.path(QStringLiteral("game/sub/empty"));
    int rounds = 0, written = 0, refused = 0, removed = 0;
    QString damage; // what happened outside, first seen
    for (; damage.isEmpty() && (rounds < MinRounds || shared->swaps.load() < MinSwaps); ++rounds) {
        const QByteArray players = QByteArray::number(2 + rounds % 8);
        const QByteArray name = "\"P" + QByteArray::number(rounds) + "\"";
        for (const auto& [file, section, key, value] :
             {std::tuple{commit, "Commit", "NUMPLAYERS", players},
              std::tuple{cfg, "Comm Setup", "PlayerName", name}}) {
            if (platform::WritePrivateProfileStringA(section, key, value.constData(),
                                                     file.constData()))
                ++written;
            else
                ++refused;
        }
        if (dirs::VerzeichnisEntfernen(game.dukeVerz(), sub).kind == dirs::RemovalResult::Removed) {
            ++removed;
            ::mkdirat(realSub, "empty", 0755);
        }
        if (game.read(QStringLiteral("outside/secret.cfg")) != Secret)
            damage = QStringLiteral("outside/secret.cfg was changed");
        else if (game.read(QStringLiteral("outside/real.cfg")) != OutsideCfg ||
                 inodeOf(game.path(QStringLiteral("outside/real.cfg"))) != outsideCfg)
            damage = QStringLiteral("outside/real.cfg was replaced");
        else if (inodeOf(game.path(QStringLiteral("outside/empty"))) != outsideEmpty)
            damage = QStringLiteral("outside/empty was removed");
    }
    shared->stop = true;
    int status = 0;
    QCOMPARE(::waitpid(swapper, &status, 0), swapper);
    const long swaps = shared->swaps.load();
    ::munmap(memory, sizeof(Shared));
    ::close(realSub);
    qInfo("%d rounds, %ld swaps: %d writes made, %d refused, %d folders removed", rounds, swaps,
          written, refused, removed);

    QVERIFY2(damage.isEmpty(),
             qPrintable(damage + QStringLiteral(" in round ") + QString::number(rounds)));
    QCOMPARE(QDir(game.path(QStringLiteral("outside")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("empty"), QStringLiteral("real.cfg"),
                          QStringLiteral("secret.cfg")}));
    // Looked for once the entries hold still: a walk by path during the swaps
    // would itself be led outside.
    QCOMPARE(filesHolding(game.gameDir(), "SECRET"), QStringList());
    QVERIFY(swaps >= MinSwaps);
    // The program got through between the swaps: this was no test of refusals only.
    QVERIFY(written > 0);
    QVERIFY(removed > 0);
}

QTEST_MAIN(TestSharedGameFolder)
#include "tst_sharedgamefolder.moc"
