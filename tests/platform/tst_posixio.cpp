#include "common/testgame.h"
#include "platform/paths.h"
#include "platform/posix/posixio.h"
#include "platform/profile.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using platform::encodeName;

namespace {

QStringList entries(const QString& dir)
{
    QStringList names;
    platform::DirHandle d(encodeName(dir).constData());
    while (const dirent* e = d.next())
        names.append(platform::decodeName(e->d_name));
    names.sort();
    return names;
}

} // namespace

class TestPosixIo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renameNeverReplaces();
    void leftoverTemporaryIsTakenOver();
    void longTargetNameGetsAShortTemporary();
};

void TestPosixIo::renameNeverReplaces()
{
    TestGame game;
    game.write("game/new.map", "new");
    game.write("game/old.map", "old");
    const QByteArray from = encodeName(game.path("game/new.map"));
    const QByteArray to = encodeName(game.path("game/old.map"));

    QVERIFY(!platform::renameNoReplace(AT_FDCWD, from.constData(), AT_FDCWD, to.constData()));
    QCOMPARE(errno, EEXIST);
    QCOMPARE(game.read("game/old.map"), QByteArray("old"));
    QCOMPARE(game.read("game/new.map"), QByteArray("new"));

    const QByteArray free = encodeName(game.path("game/free.map"));
    QVERIFY(platform::renameNoReplace(AT_FDCWD, from.constData(), AT_FDCWD, free.constData()));
    QCOMPARE(entries(game.gameDir()), (QStringList{"free.map", "old.map"}));
    QCOMPARE(game.read("game/free.map"), QByteArray("new"));
}

// A writer stopped halfway leaves its temporary: the next write takes it over,
// and the new file has a new file's mode, not the leftover's.
void TestPosixIo::leftoverTemporaryIsTakenOver()
{
    TestGame game;
    game.write("game/.Duke3d.cfg.marvolt-tmp", "[Comm Setup]\nPlayerName=\"half");
    QVERIFY(::chmod(encodeName(game.path("game/.Duke3d.cfg.marvolt-tmp")).constData(), 0600) == 0);
    const QByteArray file = encodeName(game.path("game/Duke3d.cfg"));

    QVERIFY(platform::WritePrivateProfileStringA("Comm Setup", "PlayerName", "\"Duke\"",
                                                 file.constData()));

    QCOMPARE(entries(game.gameDir()), QStringList{"Duke3d.cfg"});
    QCOMPARE(game.read("game/Duke3d.cfg"), QByteArray("[Comm Setup]\r\nPlayerName=\"Duke\"\r\n"));
    struct stat st {};
    QVERIFY(::stat(file.constData(), &st) == 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
}

// A target name near the 255-byte limit still has a temporary of its own.
void TestPosixIo::longTargetNameGetsAShortTemporary()
{
    TestGame game;
    const QString name = QString(250, QLatin1Char('n')) + ".cfg";
    game.mkdir("game");
    const QByteArray file = encodeName(game.path("game/" + name));

    QVERIFY(platform::WritePrivateProfileStringA("A", "k", "1", file.constData()));
    QVERIFY(platform::WritePrivateProfileStringA("A", "k", "2", file.constData()));

    QCOMPARE(entries(game.gameDir()), QStringList{name});
    QCOMPARE(game.read("game/" + name), QByteArray("[A]\r\nk=2\r\n"));
}

QTEST_MAIN(TestPosixIo)
#include "tst_posixio.moc"
