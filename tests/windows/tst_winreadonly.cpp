#include "common/testgame.h"
#include "platform/filecopy.h"
#include "platform/win32/winio.h"
#include "wine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Maps from a CD are read-only. A copy carries the attribute, as Windows'
// own copy does, and a move across drives takes the file away from where it
// was. Root writes past the attribute under Wine, so ctest runs this program
// as a user who is not root (wine-unprivileged.sh).
class TestWinReadOnly : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void copied_data();
    void copied();
    void movedAcrossDrives();
};

namespace {

DWORD attributes(const QString& path)
{
    return platform::win::attributesOf(platform::win::wide(path));
}

bool makeReadOnly(const QString& path)
{
    return ::SetFileAttributesW(platform::win::wide(path).c_str(), FILE_ATTRIBUTE_READONLY);
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

void TestWinReadOnly::initTestCase()
{
    // Shows that the attribute holds here: otherwise the tests below would
    // pass whatever the copy did.
    TestGame game;
    game.write("probe.map", "x");
    QVERIFY(makeReadOnly(game.path("probe.map")));
    const HANDLE file = ::CreateFileW(platform::win::wide(game.path("probe.map")).c_str(),
                                      GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool writable = file != INVALID_HANDLE_VALUE;
    if (writable)
        ::CloseHandle(file);
    ::SetFileAttributesW(platform::win::wide(game.path("probe.map")).c_str(), FILE_ATTRIBUTE_NORMAL);
    QVERIFY2(!writable, "a read-only file opens for writing: the test runs as root");
}

void TestWinReadOnly::copied_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("into another folder") << "game/maps";
    QTest::newRow("into the game directory") << "game";
}

void TestWinReadOnly::copied()
{
    QFETCH(QString, target);
    TestGame game;
    game.write("cd/ARENA.MAP", "map bytes");
    QVERIFY(makeReadOnly(game.path("cd/ARENA.MAP")));
    game.mkdir(target);
    const platform::CopyOutcome copy =
        platform::copyFileNoReplace(game.path("cd/ARENA.MAP"), game.path(target), "ARENA.MAP");
    QCOMPARE(copy.error.message, QString());
    QCOMPARE(copy.result, platform::CopyOutcome::Copied);
    QCOMPARE(game.read(target + "/ARENA.MAP"), "map bytes");
    QVERIFY(attributes(game.path(target + "/ARENA.MAP")) & FILE_ATTRIBUTE_READONLY);
    QVERIFY(attributes(game.path("cd/ARENA.MAP")) & FILE_ATTRIBUTE_READONLY);
    QCOMPARE(entries(game.path(target)), QStringList{"ARENA.MAP"});
}

// Another drive: under Wine a folder on another Unix file system (the
// shared-memory tmpfs), which no rename reaches.
void TestWinReadOnly::movedAcrossDrives()
{
    if (!underWine() || !QDir(QStringLiteral("Z:/dev/shm")).exists())
        QSKIP("needs a second drive; under Wine Z:\\dev\\shm is one");
    TestGame game;
    QTemporaryDir other(QStringLiteral("Z:/dev/shm/marvolt-XXXXXX"));
    QVERIFY(other.isValid());
    const QString source = QDir::toNativeSeparators(other.filePath("ARENA.MAP"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("map bytes");
    }
    QVERIFY(makeReadOnly(source));
    const platform::MoveOutcome move =
        platform::moveFileNoReplace(source, game.gameDir(), "ARENA.MAP");
    QCOMPARE(move.error.message, QString());
    QCOMPARE(move.result, platform::MoveOutcome::Moved);
    QVERIFY(!move.sourceKept);
    QCOMPARE(game.read("game/ARENA.MAP"), "map bytes");
    QVERIFY(attributes(game.path("game/ARENA.MAP")) & FILE_ATTRIBUTE_READONLY);
    QVERIFY(!QFile::exists(source));
    QCOMPARE(entries(game.gameDir()), QStringList{"ARENA.MAP"});
}

QTEST_GUILESS_MAIN(TestWinReadOnly)
#include "tst_winreadonly.moc"
