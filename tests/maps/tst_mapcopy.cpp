#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "maps/mapcopy.h"
#include "platform/paths.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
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

const QString nonUtf8Name = decodeName(QByteArrayLiteral("karte-\xff\xfe-\xe4.map"));

} // namespace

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
    void hostileNames_data();
    void hostileNames();
    void removeMapReportsErrors();
    void trashAndBack_data();
    void trashAndBack();
    void trashOnOtherFileSystem();
    void removedWhereNoTrash_data();
    void removedWhereNoTrash();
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

    const CopyOutcome outcome = maps::copyMap(QStringLiteral("arena.map"), game.path("game/maps"),
                                              game.path("game/target"));

    QCOMPARE(outcome.result, CopyOutcome::Copied);
    QCOMPARE(entries(game.path("game/target")), QStringList{QStringLiteral("arena.map")});
    const QByteArray copied = game.read(QStringLiteral("game/target/arena.map"));
    QCOMPARE(copied.size(), size);
    QVERIFY(copied == bytes);
    QVERIFY(game.read(QStringLiteral("game/maps/arena.map")) == bytes);
    struct stat st {};
    QVERIFY(::stat(encodeName(game.path("game/target/arena.map")).constData(), &st) == 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0640 & ~mask);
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
        maps::copyMap(fileName, game.path("game/maps"), game.path("game/target"));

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

    const CopyOutcome outcome = maps::copyMap("arena.map", sourceDir, targetDir);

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
        maps::copyMap("big.map", game.path("game/maps"), game.path("game/small"));

    QCOMPARE(outcome.result, CopyOutcome::Failed);
    QCOMPARE(outcome.error.code, err::DiskFull);
    QCOMPARE(outcome.error.message, platform::makeError(err::DiskFull).message);
    QCOMPARE(entries(game.path("game/small")), QStringList());
    QVERIFY(game.read("game/maps/big.map") == bytes);

    // The space is free again: a map that fits goes through.
    game.write("game/maps/small.map", randomBytes(16 * 1024));
    QCOMPARE(maps::copyMap("small.map", game.path("game/maps"), game.path("game/small")).result,
             CopyOutcome::Copied);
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

    const CopyOutcome outcome = maps::copyMap(fileName, sourceDir, targetDir);

    QCOMPARE(outcome.result, CopyOutcome::Copied);
    QCOMPARE(entries(targetDir), QStringList{fileName});
    QVERIFY(readNative(platform::joinPath(targetDir, fileName)) == bytes);
    // A second copy meets the first.
    QCOMPARE(maps::copyMap(fileName, sourceDir, targetDir).result, CopyOutcome::Exists);
}

void TestMapCopy::removeMapReportsErrors()
{
    TestGame game;
    game.write("game/maps/arena.map", "x");
    QCOMPARE(maps::removeMap(game.path("game/maps/arena.map")), std::nullopt);
    QVERIFY(!existsNative(game.path("game/maps/arena.map")));

    const auto error = maps::removeMap(game.path("game/maps/arena.map"));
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

    QCOMPARE(maps::trashMap(first), std::nullopt);
    QCOMPARE(maps::trashMap(second), std::nullopt);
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

    QCOMPARE(maps::trashMap(game.path("stick/maps/arena.map")), std::nullopt);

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

void TestMapCopy::removedWhereNoTrash_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain name") << "arena.map";
    QTest::newRow("non-UTF-8 bytes") << nonUtf8Name;
}

// With nowhere to put a trash (the data directory is a file), delete removes.
void TestMapCopy::removedWhereNoTrash()
{
    QFETCH(QString, fileName);
    TestGame game;
    game.write("blocked", "a file where the data directory should be");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", encodeName(game.path("blocked")));
    game.mkdir("game/maps");
    const QString path = platform::joinPath(game.path("game/maps"), fileName);
    QVERIFY(writeNative(path, "bytes"));

    const auto error = maps::trashMap(path);
    qputenv("XDG_DATA_HOME", oldData);

    QCOMPARE(error, std::nullopt);
    QVERIFY(!existsNative(path));
}

QTEST_MAIN(TestMapCopy)
#include "tst_mapcopy.moc"
