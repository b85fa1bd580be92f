#include "common/testgame.h"
#include "common/unprivileged.h"
#include "dirs/verzeichnis.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUuid>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using dirs::RemovalResult;
Q_DECLARE_METATYPE(RemovalResult::Kind)

namespace {

const QString Outside = QStringLiteral("Nur im Duke-Verzeichnis !");
const QString NotDuke = QStringLiteral("Wir wollen doch nicht Duke löschen... oder!");
const QString HoldsFiles =
    QStringLiteral("Verzeichnis kann nicht gelöscht werden!\r\nWahrscheinlich enthät es Dateien.");

#ifdef _WIN32
// The root of the drive Windows runs from ("C:\").
QString driveRoot()
{
    return qEnvironmentVariable("SystemDrive", QStringLiteral("C:")) + QLatin1Char('\\');
}
#else
// A name with the raw byte 0xE4 (Latin-1 "ä"), as a disk of an old system holds it.
const QString RawByteName = QStringLiteral("k") + QChar(char16_t(0xDCE4)) + QStringLiteral("rte");
#endif

// Paths in the tables: absolute as they are, otherwise below the test's
// temporary directory ("" is that directory itself).
QString resolve(const TestGame& game, const QString& path)
{
    if (platform::isAbsolutePath(path))
        return path;
    return path.isEmpty() ? game.root() : game.path(path);
}

#ifdef _WIN32
// Names there are UTF-16 and hold no raw bytes, and the tables name no links.
void makeDirs(const QString& path)
{
    QDir().mkpath(path);
    QVERIFY2(platform::isDirectory(path), qPrintable(path));
}

void makeFile(const QString& path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly) && f.write("MAP") == 3, qPrintable(path));
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}
#else

// Creates the directory and its parents byte-exactly (the name may hold raw bytes).
void makeDirs(const QString& path)
{
    QString done;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        done += QLatin1Char('/') + part;
        ::mkdir(platform::encodeName(done).constData(), 0777);
    }
    QVERIFY2(platform::isDirectory(path), qPrintable(path));
}

void makeFile(const QString& path)
{
    FILE* f = ::fopen(platform::encodeName(path).constData(), "wb");
    QVERIFY2(f, qPrintable(path));
    ::fputs("MAP", f);
    ::fclose(f);
}

bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(platform::encodeName(path).constData(), &st) == 0;
}
#endif

} // namespace

class tst_Verzeichnis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void create_data();
    void create();
    void pathAtRoot();
    void createAtRoot();
    void remove_data();
    void remove();
    void removeWithoutPermission();
    void removeThroughLinks_data();
    void removeThroughLinks();
};

void tst_Verzeichnis::create_data()
{
    QTest::addColumn<QStringList>("setupDirs");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");           // 0: created
    QTest::addColumn<QStringList>("absent"); // must not exist afterwards

    const QStringList none;
    QTest::newRow("in the game directory") << none << "game"
                                           << "MAPS" << 0 << none;
    QTest::newRow("in a sub-directory") << QStringList{"game/maps"} << "game/maps"
                                        << "alt" << 0 << none;
    QTest::newRow("outside the game directory") << QStringList{"elsewhere"} << "elsewhere"
                                                << "neu" << 0 << none;
    QTest::newRow("nine characters (the limit is the box's)") << none << "game"
                                                              << "NEUNZEICH" << 0 << none;
#ifdef _WIN32
    // A double quote is no character of a name there.
    QTest::newRow("spaces, quote, $ and ;") << none << "game"
                                            << "a b'$;x" << 0 << none;
    QTest::newRow("double quote") << none << "game"
                                  << "a\"b" << 52 << QStringList{"game/a\"b"};
#else
    QTest::newRow("spaces, quotes, $ and ;") << none << "game"
                                             << "a b'\"$;x" << 0 << none;
    QTest::newRow("raw non-UTF-8 byte") << none << "game" << RawByteName << 0 << none;
#endif
    QTest::newRow("leading blank kept") << none << "game"
                                        << " maps" << 0 << QStringList{"game/maps"};

    QTest::newRow("existing name") << QStringList{"game/MAPS"} << "game"
                                   << "MAPS" << 58 << none;
#ifdef _WIN32
    // Names there match without regard to letter case.
    QTest::newRow("existing name in other letter case") << QStringList{"game/MAPS"} << "game"
                                                        << "maps" << 58 << none;
    QTest::newRow("backslash inside") << QStringList{"game/a"} << "game"
                                      << "a\\b" << 52 << QStringList{"game/a/b"};
#endif
    QTest::newRow("empty name") << none << "game"
                                << "" << 52 << none;
    QTest::newRow("dot") << none << "game"
                         << "." << 52 << none;
    QTest::newRow("dot dot") << none << "game"
                             << ".." << 52 << none;
    QTest::newRow("separator inside") << QStringList{"game/a"} << "game"
                                      << "a/b" << 52 << QStringList{"game/a/b"};
    QTest::newRow("climbing out") << none << "game"
                                  << "../x" << 52 << QStringList{"x"};
    QTest::newRow("absolute name") << QStringList{"y"} << "game"
                                   << "/y/z" << 52 << QStringList{"y/z", "game/y"};
    QTest::newRow("NUL inside") << none << "game" << QStringLiteral("ab") + QChar(u'\0') + "cd"
                                << 52 << QStringList{"game/ab"};
    QTest::newRow("parent missing") << none << "gone"
                                    << "x" << 76 << QStringList{"gone"};
}

void tst_Verzeichnis::create()
{
    QFETCH(QStringList, setupDirs);
    QFETCH(QString, parent);
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QStringList, absent);

    TestGame game;
    for (const QString& dir : std::as_const(setupDirs))
        makeDirs(game.path(dir));
    const QString parentPath = game.path(parent);

    const auto error = dirs::VerzeichnisErstellen(parentPath, name);
    if (code == 0) {
        QVERIFY2(!error, error ? qPrintable(error->message) : "");
        QVERIFY(platform::isDirectory(parentPath + QLatin1Char('/') + name));
    } else {
        QVERIFY(error);
        QCOMPARE(error->code, code);
        QCOMPARE(error->message, platform::makeError(code).message);
    }
    for (const QString& path : std::as_const(absent))
        QVERIFY2(!exists(game.path(path)), qPrintable(path));
}

void tst_Verzeichnis::pathAtRoot()
{
#ifdef _WIN32
    // A drive's root as the parent: the separator doubled, as on Linux.
    QCOMPARE(dirs::neuerVerzeichnisPfad(QStringLiteral("C:\\"), QStringLiteral("MAPS")),
             QStringLiteral("C:\\\\MAPS"));
    QCOMPARE(dirs::neuerVerzeichnisPfad(QStringLiteral("C:\\games"), QStringLiteral("MAPS")),
             QStringLiteral("C:\\games\\MAPS"));
#else
    QCOMPARE(dirs::neuerVerzeichnisPfad(QStringLiteral("/"), QStringLiteral("MAPS")),
             QStringLiteral("//MAPS"));
    QCOMPARE(dirs::neuerVerzeichnisPfad(QStringLiteral("/games"), QStringLiteral("MAPS")),
             QStringLiteral("/games/MAPS"));
#endif
}

// A test must not write into "/". These calls reach the system with two
// separators in a row but cannot create anything.
void tst_Verzeichnis::createAtRoot()
{
#ifdef _WIN32
    // "C:\\Windows" exists on every system: the system took the doubled path and said so.
    const QString root = driveRoot();
    const auto existing = dirs::VerzeichnisErstellen(root, QStringLiteral("windows"));
#else
    // "//tmp" exists on every system: the system took the doubled path and said so.
    const QString root = QStringLiteral("/");
    const auto existing = dirs::VerzeichnisErstellen(root, QStringLiteral("tmp"));
#endif
    QVERIFY(existing);
    QCOMPARE(existing->code, 58);
    // Refused before the system sees "//", which would name the root itself.
    const auto empty = dirs::VerzeichnisErstellen(root, QString());
    QVERIFY(empty);
    QCOMPARE(empty->code, 52);

    // A parent ending in a separator, as a root does: created through "<dir>//neu".
    TestGame game;
    QVERIFY(!dirs::VerzeichnisErstellen(game.root() + QLatin1Char('/'), QStringLiteral("neu")));
    QVERIFY(platform::isDirectory(game.path(QStringLiteral("neu"))));
}

void tst_Verzeichnis::remove_data()
{
    QTest::addColumn<QStringList>("setupDirs");
    QTest::addColumn<QStringList>("setupFiles");
    QTest::addColumn<QString>("dukeVerz"); // "-": none chosen
    QTest::addColumn<QString>("path");
    QTest::addColumn<RemovalResult::Kind>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("gone");

    const QStringList none;
    const QString game = QStringLiteral("game/");
#ifdef _WIN32
    const QString rootDir = driveRoot();
#else
    const QString rootDir = QStringLiteral("/");
#endif
    const QString missingAtRoot = rootDir + QStringLiteral("marvolt-missing-") +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces);

    QTest::newRow("empty sub-directory")
        << QStringList{"game/maps"} << none << game << "game/maps" << RemovalResult::Removed << ""
        << QStringList{"game"} << QStringList{"game/maps"};
    QTest::newRow("empty sub-sub-directory")
        << QStringList{"game/a/b"} << none << game << "game/a/b" << RemovalResult::Removed << ""
        << QStringList{"game/a"} << QStringList{"game/a/b"};
#ifndef _WIN32
    QTest::newRow("raw non-UTF-8 byte in the name")
        << QStringList{"game/" + RawByteName} << none << game << "game/" + RawByteName
        << RemovalResult::Removed << "" << none << QStringList{"game/" + RawByteName};
#endif
    QTest::newRow("holding a file")
        << QStringList{"game/maps"} << QStringList{"game/maps/E1L1.MAP"} << game << "game/maps"
        << RemovalResult::Failed << HoldsFiles << QStringList{"game/maps/E1L1.MAP"} << none;
    QTest::newRow("holding a directory")
        << QStringList{"game/maps/sub"} << none << game << "game/maps" << RemovalResult::Failed
        << HoldsFiles << QStringList{"game/maps/sub"} << none;
    QTest::newRow("not there: silent")
        << none << none << game << "game/gone" << RemovalResult::Failed << "" << none << none;
    QTest::newRow("a file, not a directory: silent")
        << none << QStringList{"game/x.map"} << game << "game/x.map" << RemovalResult::Failed << ""
        << QStringList{"game/x.map"} << none;

    QTest::newRow("the game directory")
        << none << none << game << "game" << RemovalResult::IsGameDir << NotDuke
        << QStringList{"game"} << none;
    QTest::newRow("the game directory, trailing separator")
        << none << none << game << "game/" << RemovalResult::IsGameDir << NotDuke
        << QStringList{"game"} << none;
    QTest::newRow("the game directory through ..")
        << QStringList{"game/maps"} << none << game << "game/maps/.." << RemovalResult::IsGameDir
        << NotDuke << QStringList{"game", "game/maps"} << none;

    QTest::newRow("outside") << QStringList{"other"} << none << game << "other"
                             << RemovalResult::NotInGameDir << Outside << QStringList{"other"}
                             << none;
    QTest::newRow("above the game directory")
        << none << none << game << "" << RemovalResult::NotInGameDir << Outside
        << QStringList{"game"} << none;
    QTest::newRow("look-alike beside it")
        << QStringList{"game2"} << none << game << "game2" << RemovalResult::NotInGameDir << Outside
        << QStringList{"game2"} << none;
    QTest::newRow("look-alike's sub-directory")
        << QStringList{"gamex/maps"} << none << game << "gamex/maps" << RemovalResult::NotInGameDir
        << Outside << QStringList{"gamex/maps"} << none;
    QTest::newRow("climbing out through ..")
        << QStringList{"other"} << none << game << "game/../other" << RemovalResult::NotInGameDir
        << Outside << QStringList{"other"} << none;
#ifdef _WIN32
    // Names there match without regard to letter case: duke3d is the game
    // directory DUKE3D.
    QTest::newRow("other letter case is the same directory")
        << QStringList{"DUKE3D/maps"} << none << "DUKE3D/"
        << "duke3d/maps" << RemovalResult::Removed << "" << QStringList{"DUKE3D"}
        << QStringList{"DUKE3D/maps"};
    QTest::newRow("other letter case of the game directory")
        << QStringList{"DUKE3D"} << none << "DUKE3D/"
        << "duke3d" << RemovalResult::IsGameDir << NotDuke << QStringList{"DUKE3D"} << none;
#else
    QTest::newRow("other letter case is another directory")
        << QStringList{"DUKE3D", "duke3d/maps"} << none << "DUKE3D/"
        << "duke3d/maps" << RemovalResult::NotInGameDir << Outside << QStringList{"duke3d/maps"}
        << none;
    QTest::newRow("other letter case of the game directory")
        << QStringList{"DUKE3D", "duke3d"} << none << "DUKE3D/"
        << "duke3d" << RemovalResult::NotInGameDir << Outside << QStringList{"duke3d"} << none;
#endif
    QTest::newRow("same letter case") << QStringList{"DUKE3D/Maps"} << none << "DUKE3D/"
                                      << "DUKE3D/Maps" << RemovalResult::Removed << ""
                                      << QStringList{"DUKE3D"} << QStringList{"DUKE3D/Maps"};
    QTest::newRow("no game directory") << QStringList{"game/maps"} << none << "-"
                                       << "game/maps" << RemovalResult::NotInGameDir << Outside
                                       << QStringList{"game/maps"} << none;

    // A root game directory: everything below it is inside (a missing one
    // reaches the system and fails silently), the root itself is the game.
#ifdef _WIN32
    const QString rootGame = rootDir; // a drive's root
#else
    const QString rootGame = QStringLiteral("//");
#endif
    QTest::newRow("root game directory, sub-directory")
        << none << none << rootGame << missingAtRoot << RemovalResult::Failed << "" << none << none;
    QTest::newRow("root game directory itself")
        << none << none << rootGame << rootDir << RemovalResult::IsGameDir << NotDuke << none
        << none;
}

void tst_Verzeichnis::remove()
{
    QFETCH(QStringList, setupDirs);
    QFETCH(QStringList, setupFiles);
    QFETCH(QString, dukeVerz);
    QFETCH(QString, path);
    QFETCH(RemovalResult::Kind, kind);
    QFETCH(QString, message);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, gone);

    TestGame game;
    for (const QString& dir : std::as_const(setupDirs))
        makeDirs(game.path(dir));
    for (const QString& file : std::as_const(setupFiles))
        makeFile(game.path(file));

    QString verz;
    if (platform::isAbsolutePath(dukeVerz))
        verz = dukeVerz;
    else if (dukeVerz != QStringLiteral("-"))
        verz = game.path(dukeVerz);

    const RemovalResult result = dirs::VerzeichnisEntfernen(verz, resolve(game, path));
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.message, message);
    for (const QString& p : std::as_const(kept))
        QVERIFY2(exists(game.path(p)), qPrintable(p));
    for (const QString& p : std::as_const(gone))
        QVERIFY2(!exists(game.path(p)), qPrintable(p));
}

// A directory whose parent may not be written cannot be removed: the access
// error and its two-line message. On Windows, where access lists rather than
// mode bits close a directory, the refusal comes from another program that
// holds the directory open without letting it be deleted.
void tst_Verzeichnis::removeWithoutPermission()
{
#ifdef _WIN32
    TestGame game;
    const QString maps = game.path(QStringLiteral("game/maps"));
    makeDirs(maps);
    const HANDLE held = ::CreateFileW(reinterpret_cast<const wchar_t*>(maps.utf16()),
                                      FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const RemovalResult result = dirs::VerzeichnisEntfernen(game.dukeVerz(), maps);
    ::CloseHandle(held);
    QCOMPARE(result.kind, RemovalResult::Failed);
    QCOMPARE(result.message, HoldsFiles);
    QVERIFY(platform::isDirectory(maps));
#else
    QVERIFY(asUnprivilegedUser([] {
        TestGame game;
        makeDirs(game.path(QStringLiteral("game/locked/maps")));
        ::chmod(platform::encodeName(game.path(QStringLiteral("game/locked"))).constData(), 0555);
        const RemovalResult result = dirs::VerzeichnisEntfernen(
            game.dukeVerz(), game.path(QStringLiteral("game/locked/maps")));
        ::chmod(platform::encodeName(game.path(QStringLiteral("game/locked"))).constData(), 0755);
        QCOMPARE(result.kind, RemovalResult::Failed);
        QCOMPARE(result.message, HoldsFiles);
        QVERIFY(platform::isDirectory(game.path(QStringLiteral("game/locked/maps"))));
    }));
#endif
}

void tst_Verzeichnis::removeThroughLinks_data()
{
#ifdef _WIN32
    QSKIP("directory links there are junctions, which Wine does not make; the rows make "
          "symbolic links");
#endif
    QTest::addColumn<QString>("dukeVerz"); // relative to the test's root
    QTest::addColumn<QString>("path");
    QTest::addColumn<RemovalResult::Kind>("kind");
    QTest::addColumn<QString>("gone"); // empty: nothing removed
    // game/out -> ../outside, gamelink -> game
    QTest::newRow("a link inside leading out")
        << "game/"
        << "game/out/keepme" << RemovalResult::NotInGameDir << "";
    QTest::newRow("game directory named through a link")
        << "gamelink/"
        << "game/maps" << RemovalResult::Removed << "game/maps";
    QTest::newRow("game directory itself through a link")
        << "gamelink/"
        << "game" << RemovalResult::IsGameDir << "";
}

// "Inside the game directory" is decided on the real places, not on the
// text of the paths.
void tst_Verzeichnis::removeThroughLinks()
{
#ifndef _WIN32
    QFETCH(QString, dukeVerz);
    QFETCH(QString, path);
    QFETCH(RemovalResult::Kind, kind);
    QFETCH(QString, gone);
    TestGame game;
    makeDirs(game.path("game/maps"));
    makeDirs(game.path("outside/keepme"));
    QVERIFY(::symlink("../outside", platform::encodeName(game.path("game/out")).constData()) == 0);
    QVERIFY(::symlink("game", platform::encodeName(game.path("gamelink")).constData()) == 0);

    const RemovalResult result = dirs::VerzeichnisEntfernen(game.path(dukeVerz), game.path(path));

    QCOMPARE(result.kind, kind);
    for (const char* p : {"game", "game/maps", "outside/keepme", "game/out"}) {
        if (p == gone)
            QVERIFY2(!exists(game.path(p)), qPrintable(p));
        else
            QVERIFY2(exists(game.path(p)), qPrintable(p));
    }
#endif
}

QTEST_MAIN(tst_Verzeichnis)
#include "tst_verzeichnis.moc"
