#include "common/testgame.h"
#include "common/testgrp.h"
#include "install/finder.h"
#include "install/grpfile.h"
#include "install/stores.h"
#include "install/vdf.h"
#include "launch/engines.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using install::Store;

namespace {

// A parsed VDF as one line: key=value for a pair, key{...} for a block.
QString flat(const install::VdfNode& node)
{
    QStringList parts;
    for (const install::VdfNode& c : node.children)
        parts.append(c.isBlock ? c.key + '{' + flat(c) + '}' : c.key + '=' + c.value);
    return parts.join(u';');
}

void writeGrp(const TestGame& game, const QString& folder, testgrp::Grp grp,
              const QString& name = QStringLiteral("DUKE3D.GRP"))
{
    game.mkdir(folder);
    QVERIFY(testgrp::writeGrp(game.path(folder + '/' + name), grp.bytes, grp.crc));
}

// A port in the folder, so that the folder can start a game.
void addPort(const TestGame& game, const QString& folder)
{
    game.write(folder + "/eduke32", "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(game.path(folder + "/eduke32"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void writeManifest(const TestGame& game, const QString& library, const QString& id,
                   const QByteArray& installDir)
{
    game.write(library + "/steamapps/appmanifest_" + id + ".acf",
               "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id.toUtf8() + "\"\n\t\"installdir\"\t\t\"" +
                   installDir + "\"\n}\n");
}

struct Found {
    QString folder;
    Store store;
    QString title;
};

// What was found below the test's own folder, relative to it (a package on
// the machine itself is no business of these tests).
QList<Found> foundBelow(const TestGame& game, const QList<install::Installation>& all)
{
    QList<Found> list;
    const QString root = game.root() + '/';
    for (const install::Installation& i : all)
        if (i.folder.startsWith(root))
            list.append({i.folder.mid(root.size()), i.store, i.title()});
    return list;
}

// PATH with no port on it, for the duration of a test.
class NoPortsOnPath {
public:
    explicit NoPortsOnPath(const TestGame& game) : m_old(qgetenv("PATH"))
    {
        game.mkdir("bin");
        qputenv("PATH", QFile::encodeName(game.path("bin")));
    }
    ~NoPortsOnPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

// Plants a record in a test's world.
using BrokenRecord = void (*)(const TestGame&);

// A Steam library that Steam's own folder lists in libraryfolders.vdf, with
// the World Tour's manifest naming `common/<installDir>`; that folder, made.
QString steamLibraryGame(const TestGame& game, const QString& library, const QByteArray& installDir)
{
    game.write("data/Steam/steamapps/libraryfolders.vdf",
               "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                   game.path(library).toUtf8() + "\"\n\t}\n}\n");
    writeManifest(game, library, "434050", installDir);
    const QString folder = library + "/steamapps/common/" + QString::fromUtf8(installDir);
    game.mkdir(folder);
    return folder;
}

// Runs `search` in a thread of its own until it ends, with `meanwhile` done
// here over and over as it runs. An open or a read of a pipe that blocks
// never ends: when the search stops coming on for a long while, `release`
// lets it go (a writer opened on the pipe), and the outcome is false.
bool endsOnItsOwn(const std::function<void(std::atomic<int>& progress)>& search,
                  const std::function<void()>& meanwhile, const std::function<void()>& release)
{
    std::atomic<int> progress{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        search(progress);
        done = true;
    });
    int seen = -1;
    QElapsedTimer still;
    bool blocked = false;
    while (!done) {
        if (progress != seen) {
            seen = progress;
            still.start();
        } else if (still.hasExpired(30'000)) { // a search of a few folders takes milliseconds
            blocked = true;
            break;
        }
        meanwhile();
    }
    while (blocked && !done) {
        release();
        QThread::msleep(10);
    }
    worker.join();
    return !blocked;
}

// Lets a reader blocked on the pipe `path` go on: a writer comes and goes.
void releasePipe(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// Makes `relative` a folder that another user owns (root only: nobody).
bool giveAway(const TestGame& game, const QString& relative)
{
    return ::geteuid() == 0 &&
           ::chown(QFile::encodeName(game.path(relative)).constData(), 65534, 65534) == 0;
}

// Makes the game folder `folder` (holding DUKE3D.GRP) one another user may
// change; false when this user cannot make it so.
using MakeForeign = bool (*)(const TestGame& game, const QString& folder);

} // namespace

Q_DECLARE_METATYPE(BrokenRecord)
Q_DECLARE_METATYPE(MakeForeign)

class tst_Finder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void vdf_data();
    void vdf();
    void heroic_data();
    void heroic();
    void desktopEntry_data();
    void desktopEntry();
    void editionByCrc_data();
    void editionByCrc();
    void crcIsKeptPerPathSizeAndTime();
    void storesAreFoundAndEachFolderOnce();
    void brokenRecordsFindNothingThere_data();
    void brokenRecordsFindNothingThere();
    void lutrisLibrary();
    void preferenceOrder();
    void startableAsTheStartSeesIt();
    void oldLibraryListInOtherLetterCase();
    void grpPipeIsNoGameAndBlocksNothing();
    void fileTurningIntoAPipeBlocksNothing_data();
    void fileTurningIntoAPipeBlocksNothing();
    void foreignFoldersComeAfterOwnOnes_data();
    void foreignFoldersComeAfterOwnOnes();
};

void tst_Finder::vdf_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("flat");
    QTest::newRow("libraryfolders")
        << QByteArray(
               "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/a b\"\n\t\t\"apps\"\n"
               "\t\t{\n\t\t\t\"225140\"\t\t\"123\"\n\t\t}\n\t}\n}\n")
        << true << "libraryfolders{0{path=/a b;apps{225140=123}}}";
    QTest::newRow("old form")
        << QByteArray("\"LibraryFolders\" { \"TimeNextStatsReport\" \"1\" \"1\" \"D:\\\\Games\" }")
        << true << "LibraryFolders{TimeNextStatsReport=1;1=D:\\Games}";
    QTest::newRow("escapes") << QByteArray("\"a\" \"x\\\"y\\\\z\\n\"") << true << "a=x\"y\\z\n";
    QTest::newRow("bare, comments, conditions")
        << QByteArray("// note\nkey value [$WIN32]\nb{c d}// end") << true << "key=value;b{c=d}";
    QTest::newRow("empty") << QByteArray() << true << "";
    QTest::newRow("unclosed block") << QByteArray("\"a\" { \"b\" \"c\"") << false << "";
    QTest::newRow("unclosed string") << QByteArray("\"a\" \"b") << false << "";
    QTest::newRow("stray brace") << QByteArray("\"a\" \"b\" }") << false << "";
    QTest::newRow("key without value") << QByteArray("\"a\" { \"b\" }") << false << "";
    QTest::newRow("block as key") << QByteArray("{ \"a\" \"b\" }") << false << "";
    QTest::newRow("unclosed condition") << QByteArray("a b [$WIN32") << false << "";
    QTest::newRow("too deep") << QByteArray("a{").repeated(100) + QByteArray("}").repeated(100)
                              << false << "";
}

void tst_Finder::vdf()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    const auto parsed = install::parseVdf(text);
    QCOMPARE(parsed.has_value(), ok);
    if (ok) {
        QFETCH(QString, flat);
        QCOMPARE(::flat(*parsed), flat);
    }
}

void tst_Finder::heroic_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");
    QTest::newRow("installed list")
        << QByteArray(R"({"installed":[{"appName":"1","install_path":"/x"},)"
                      R"({"appName":"1207658730","install_path":"/g/Duke Nukem 3D"}]})")
        << "/g/Duke Nukem 3D";
    QTest::newRow("bare list") << QByteArray(R"([{"appName":"1207658730","install_path":"/g/"}])")
                               << "/g";
    QTest::newRow("other games") << QByteArray(R"({"installed":[{"appName":"1"}]})") << "";
    QTest::newRow("malformed") << QByteArray(R"({"installed":[{"appName":"1207658730",)") << "";
    QTest::newRow("path no text")
        << QByteArray(R"({"installed":[{"appName":"1207658730","install_path":7}]})") << "";
    QTest::newRow("relative path")
        << QByteArray(R"({"installed":[{"appName":"1207658730","install_path":"g"}]})") << "";
    QTest::newRow("id as number")
        << QByteArray(R"({"installed":[{"appName":1207658730,"install_path":"/g"}]})") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void tst_Finder::heroic()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, path);
    QCOMPARE(install::heroicInstallPath(json), path);
}

void tst_Finder::desktopEntry_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("path");
    QTest::newRow("gog") << QByteArray("[Desktop Entry]\nType=Application\nPath=/home/a/GOG "
                                       "Games/Duke Nukem 3D Atomic Edition\nExec=x\n")
                         << "/home/a/GOG Games/Duke Nukem 3D Atomic Edition";
    QTest::newRow("escapes") << QByteArray("[Desktop Entry]\nPath = /a\\sb\\\\c\n") << "/a b\\c";
    QTest::newRow("other group") << QByteArray("[Desktop Action x]\nPath=/a\n") << "";
    QTest::newRow("localised key") << QByteArray("[Desktop Entry]\nPath[de]=/a\nPathX=/b\n") << "";
    QTest::newRow("relative") << QByteArray("[Desktop Entry]\nPath=games\n") << "";
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\0\0[Desktop",
                                          12)
                            << "";
}

void tst_Finder::desktopEntry()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, path);
    QCOMPARE(install::desktopEntryPath(entry), path);
}

void tst_Finder::editionByCrc_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("edition"); // empty: unknown
    QTest::newRow("atomic") << testgrp::Atomic.bytes << testgrp::Atomic.crc << "DUKE3D.GRP"
                            << "atomic";
    QTest::newRow("world tour, lower case")
        << testgrp::WorldTour.bytes << testgrp::WorldTour.crc << "duke3d.grp"
        << "worldtour";
    QTest::newRow("plutonium") << testgrp::Plutonium.bytes << testgrp::Plutonium.crc << "Duke3D.grp"
                               << "plutonium";
    QTest::newRow("1.3d") << testgrp::V13d.bytes << testgrp::V13d.crc << "DUKE3D.GRP"
                          << "v13d";
    QTest::newRow("shareware 1.3d")
        << testgrp::Shareware13.bytes << testgrp::Shareware13.crc << "DUKE3D.GRP"
        << "shareware13";
    QTest::newRow("shareware 1.1")
        << testgrp::Shareware11.bytes << testgrp::Shareware11.crc << "DUKE3D.GRP"
        << "shareware11";
    QTest::newRow("shareware 1.0")
        << testgrp::Shareware10.bytes << testgrp::Shareware10.crc << "DUKE3D.GRP"
        << "shareware10";
    QTest::newRow("known size, other crc")
        << testgrp::Atomic.bytes << quint32(0x12345678) << "DUKE3D.GRP"
        << "";
    QTest::newRow("other size") << qint64(1000) << quint32(0) << "DUKE3D.GRP"
                                << "";
}

void tst_Finder::editionByCrc()
{
    QFETCH(qint64, bytes);
    QFETCH(quint32, crc);
    QFETCH(QString, name);
    QFETCH(QString, edition);
    TestGame game;
    writeGrp(game, "g", {bytes, crc}, name);
    install::CrcCache cache(install::CrcCache::defaultFile());
    const auto facts = install::examineFolder(game.path("g"), cache);
    QVERIFY(facts);
    QCOMPARE(facts->grpPath, game.path("g/" + name));
    QCOMPARE(facts->bytes, bytes);
    QCOMPARE(facts->edition ? QString::fromLatin1(facts->edition->id) : QString(), edition);
    // No GRP, or a folder of that name: no game folder.
    game.mkdir("empty/DUKE3D.GRP");
    QVERIFY(!install::examineFolder(game.path("empty"), cache));
    QVERIFY(!install::examineFolder(game.path("gone"), cache));
}

void tst_Finder::crcIsKeptPerPathSizeAndTime()
{
    TestGame game;
    writeGrp(game, "g", testgrp::Atomic);
    const QString grp = game.path("g/DUKE3D.GRP");
    const QDateTime stamp = QFileInfo(grp).lastModified();
    auto examine = [&] {
        install::CrcCache cache(install::CrcCache::defaultFile());
        const auto facts = install::examineFolder(game.path("g"), cache);
        cache.save();
        return facts && facts->edition ? QString::fromLatin1(facts->edition->id) : QString();
    };
    QCOMPARE(examine(), QStringLiteral("atomic"));
    QVERIFY(QFile::exists(game.path("config/marvolt/grpcrc.txt")));

    // The same size and time: the kept CRC counts, the file is not read again.
    writeGrp(game, "g", testgrp::WorldTour);
    QFile file(grp);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(examine(), QStringLiteral("atomic"));

    // Another time: read again.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(stamp.addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(examine(), QStringLiteral("worldtour"));

    // A damaged cache file is an empty cache.
    game.write("config/marvolt/grpcrc.txt", "zz 1 2\n\xff\xfe garbage 1 2 3 4\n");
    QCOMPARE(examine(), QStringLiteral("worldtour"));
}

void tst_Finder::storesAreFoundAndEachFolderOnce()
{
    TestGame game;
    NoPortsOnPath path(game);
    // Steam where XDG_DATA_HOME puts it, with a second library and a gone one;
    // ~/.steam/steam links to it, as Steam makes it.
    const QString steam = "data/Steam";
    game.write(
        steam + "/steamapps/libraryfolders.vdf",
        "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\"1\"\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
            game.path(steam).toUtf8() + "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
            game.path("lib two").toUtf8() + "\"\n\t}\n\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" +
            game.path("gone").toUtf8() + "\"\n\t}\n}\n");
    writeManifest(game, steam, "225140", "Duke Nukem 3D");
    writeGrp(game, steam + "/steamapps/common/Duke Nukem 3D/gameroot", testgrp::Atomic);
    writeManifest(game, "lib two", "434050", "Duke Nukem 3D Twentieth Anniversary World Tour");
    writeGrp(game, "lib two/steamapps/common/Duke Nukem 3D Twentieth Anniversary World Tour",
             testgrp::WorldTour);
    game.mkdir("home/.steam");
    QVERIFY(QFile::link(game.path(steam), game.path("home/.steam/steam")));

    // Steam from Flathub, the Anthology.
    const QString flatpak = "home/.var/app/com.valvesoftware.Steam/.local/share/Steam";
    writeManifest(game, flatpak, "359850", "Duke Nukem 3D");
    writeGrp(game, flatpak + "/steamapps/common/Duke Nukem 3D/Duke Nukem 3D", testgrp::Plutonium);

    // GOG's installer: its desktop entry names the folder, the game is in data.
    game.write("data/applications/gog_com-Duke_Nukem_3D_Atomic_Edition_1.desktop",
               "[Desktop Entry]\nPath=" + game.path("Spiele/Duke 3D").toUtf8() + "\n");
    writeGrp(game, "Spiele/Duke 3D/data", testgrp::Shareware13, "duke3d.grp");

    // Heroic from Flathub, naming the folder Steam's record named already.
    game.write("home/.var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json",
               R"({"installed":[{"appName":"1207658730","install_path":")" +
                   game.path(steam + "/steamapps/common/Duke Nukem 3D/gameroot").toUtf8() +
                   R"("}]})");
    // Native Heroic with an unknown GRP.
    game.write("config/heroic/gog_store/installed.json",
               R"([{"appName":"1207658730","install_path":")" + game.path("heroic").toUtf8() +
                   R"("}])");
    writeGrp(game, "heroic", {1234, 0});

    const QList<Found> found = foundBelow(game, install::findInstallations());
    QStringList lines;
    for (const Found& f : found)
        lines.append(f.folder + " | " + f.title);
    QCOMPARE(lines,
             (QStringList{
                 "data/Steam/steamapps/common/Duke Nukem 3D/gameroot | Duke Nukem 3D: Atomic "
                 "Edition (Steam)",
                 "lib two/steamapps/common/Duke Nukem 3D Twentieth Anniversary World Tour | Duke "
                 "Nukem 3D: 20th Anniversary World Tour (Steam)",
                 flatpak + "/steamapps/common/Duke Nukem 3D/Duke Nukem 3D | Duke Nukem 3D: "
                           "Plutonium Pak (Steam als Flatpak)",
                 "heroic | Duke Nukem 3D, unbekannte Fassung (GOG über Heroic)",
                 "Spiele/Duke 3D/data | Duke Nukem 3D Shareware 1.3D (GOG) – Shareware: spielt "
                 "keine eigenen Karten",
             }));
}

void tst_Finder::brokenRecordsFindNothingThere_data()
{
    // Each row plants one broken record, with a DUKE3D.GRP where a reader
    // that took the record leniently would look; `found` is what must still
    // be found beside it.
    QTest::addColumn<BrokenRecord>("plant");
    QTest::addColumn<QStringList>("found");
    const QString megaton = "data/Steam/steamapps/common/Duke Nukem 3D/gameroot";

    QTest::newRow("libraryfolders.vdf malformed: its own library still counts")
        << BrokenRecord([](const TestGame& game) {
               game.write("data/Steam/steamapps/libraryfolders.vdf",
                          "\"libraryfolders\" { \"1\" { \"path\" \"" + game.path("lib").toUtf8() +
                              "\"");
               writeManifest(game, "lib", "434050", "World Tour");
               writeGrp(game, "lib/steamapps/common/World Tour", testgrp::WorldTour);
               writeManifest(game, "data/Steam", "225140", "Duke Nukem 3D");
               writeGrp(game, "data/Steam/steamapps/common/Duke Nukem 3D/gameroot",
                        testgrp::Atomic);
           })
        << QStringList{megaton};
    QTest::newRow("appmanifest malformed") << BrokenRecord([](const TestGame& game) {
        game.write("data/Steam/steamapps/appmanifest_225140.acf",
                   "\"AppState\" { \"installdir\" \"Duke Nukem 3D\"");
        writeGrp(game, "data/Steam/steamapps/common/Duke Nukem 3D/gameroot", testgrp::Atomic);
    }) << QStringList();
    QTest::newRow("installdir ..") << BrokenRecord([](const TestGame& game) {
        writeManifest(game, "data/Steam", "434050", "..");
        writeGrp(game, "data/Steam/steamapps", testgrp::WorldTour);
    }) << QStringList();
    QTest::newRow("installdir ../../x") << BrokenRecord([](const TestGame& game) {
        writeManifest(game, "data/Steam", "359850", "../../x");
        writeGrp(game, "data/Steam/x/Duke Nukem 3D", testgrp::Plutonium);
    }) << QStringList();
    QTest::newRow("installed.json malformed") << BrokenRecord([](const TestGame& game) {
        game.write("config/heroic/gog_store/installed.json",
                   R"({"installed":[{"appName":"1207658730","install_path":")" +
                       game.path("heroic").toUtf8() + R"("})");
        writeGrp(game, "heroic", testgrp::Atomic);
    }) << QStringList();
    QTest::newRow("desktop entry a folder") << BrokenRecord([](const TestGame& game) {
        writeGrp(game, "data/applications/gog_com-Duke_Nukem_3D_Atomic_Edition_1.desktop",
                 testgrp::Atomic);
    }) << QStringList();
    QTest::newRow("libraryfolders.vdf a link to nowhere") << BrokenRecord([](const TestGame& game) {
        const QString flatpak =
            "home/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps";
        game.mkdir(flatpak);
        QVERIFY(QFile::link(game.path("nowhere"), game.path(flatpak + "/libraryfolders.vdf")));
    }) << QStringList();
    // A pipe under a record's name would block an open for reading until
    // someone writes to it: the dialog would never appear.
    QTest::newRow("libraryfolders.vdf a pipe: its own library still counts")
        << BrokenRecord([](const TestGame& game) {
               game.mkdir("data/Steam/steamapps");
               QCOMPARE(
                   ::mkfifo(QFile::encodeName(game.path("data/Steam/steamapps/libraryfolders.vdf")),
                            0600),
                   0);
               writeManifest(game, "data/Steam", "225140", "Duke Nukem 3D");
               writeGrp(game, "data/Steam/steamapps/common/Duke Nukem 3D/gameroot",
                        testgrp::Atomic);
           })
        << QStringList{megaton};
    QTest::newRow("desktop entry a pipe") << BrokenRecord([](const TestGame& game) {
        game.mkdir("home/Desktop");
        QCOMPARE(::mkfifo(QFile::encodeName(game.path(
                              "home/Desktop/gog_com-Duke_Nukem_3D_Atomic_Edition_1.desktop")),
                          0600),
                 0);
    }) << QStringList();
}

void tst_Finder::brokenRecordsFindNothingThere()
{
    QFETCH(BrokenRecord, plant);
    QFETCH(QStringList, found);
    TestGame game;
    NoPortsOnPath path(game);
    plant(game);
    if (QTest::currentTestFailed())
        return;
    QStringList folders;
    for (const Found& f : foundBelow(game, install::findInstallations()))
        folders.append(f.folder);
    QCOMPARE(folders, found);
}

void tst_Finder::lutrisLibrary()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        QSKIP("Qt's SQLite driver is not installed (libqt6sql6-sqlite)");
    TestGame game;
    NoPortsOnPath path(game);
    game.mkdir("data/lutris");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "test");
        db.setDatabaseName(game.path("data/lutris/pga.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, "
                       "directory TEXT, installed INTEGER)"));
        QVERIFY(q.exec("INSERT INTO games (name, slug, directory, installed) VALUES "
                       "('Duke Nukem 3D: Atomic Edition', 'duke-nukem-3d-atomic-edition', '" +
                       game.path("lutris duke") + "', 1), ('Duke Nukem 3D', 'duke-nukem-3d', '" +
                       game.path("removed") + "', 0), ('Quake', 'quake', '" + game.path("quake") +
                       "', 1)"));
    }
    QSqlDatabase::removeDatabase("test");
    writeGrp(game, "lutris duke/data", testgrp::Atomic);
    writeGrp(game, "removed", testgrp::Atomic);
    writeGrp(game, "quake", testgrp::Atomic);
    const QList<Found> found = foundBelow(game, install::findInstallations());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].folder, QStringLiteral("lutris duke/data"));
    QCOMPARE(found[0].title, QStringLiteral("Duke Nukem 3D: Atomic Edition (Lutris)"));

    // Not a database: nothing, and the file is left as it was.
    game.write("data/lutris/pga.db", "not sqlite");
    QVERIFY(foundBelow(game, install::findInstallations()).isEmpty());
    QCOMPARE(game.read("data/lutris/pga.db"), QByteArray("not sqlite"));
}

// A full version before shareware, a folder that starts a game before one
// that does not, then the editions' order, then the order found.
void tst_Finder::preferenceOrder()
{
    TestGame game;
    NoPortsOnPath path(game);
    const struct {
        const char* folder;
        testgrp::Grp grp;
        bool port;
    } folders[] = {
        {"shareware startable", testgrp::Shareware10, true},
        {"unknown", {2000, 0}, false},
        {"atomic", testgrp::Atomic, false},
        {"1.3d startable", testgrp::V13d, true},
        {"plutonium", testgrp::Plutonium, false},
        {"shareware 1.3d", testgrp::Shareware13, false},
        {"atomic again", testgrp::Atomic, false},
    };
    QList<install::Place> places;
    for (const auto& f : folders) {
        writeGrp(game, f.folder, f.grp);
        if (f.port)
            addPort(game, f.folder);
        places.append({game.path(f.folder), Store::Gog});
    }
    places.append({QStringLiteral("relative"), Store::Gog});
    QStringList order;
    for (const Found& f : foundBelow(game, install::examinePlaces(places)))
        order.append(f.folder);
    QCOMPARE(order, (QStringList{"1.3d startable", "atomic", "atomic again", "plutonium", "unknown",
                                 "shareware startable", "shareware 1.3d"}));
}

// The finder's quick check answers as the start's full list does, folder by
// folder with one check for all (what it keeps is no folder's own), and for
// every folder once a port is on PATH.
void tst_Finder::startableAsTheStartSeesIt()
{
    TestGame game;
    NoPortsOnPath path(game);
    const auto program = [&game](const QString& file, QFile::Permissions extra = {}) {
        game.write(file, "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(game.path(file), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | extra));
    };
    const QByteArray dos = QByteArray("MZ") + QByteArray(62, '\0');
    const struct {
        const char* folder;
        bool startable;
    } folders[] = {{"empty", false},
                   {"own", true},
                   {"port", true},
                   {"foreign port", false},
                   {"shared folder", false},
                   {"dos alone", false},
                   {"dos with dosbox", true},
                   {"missing", false}};
    game.mkdir("empty");
    program("own/Duke3D.exe");
    program("port/JFDUKE3D");
    program("foreign port/eduke32", QFile::WriteOther);
    program("shared folder/eduke32");
    QVERIFY(QFile::setPermissions(game.path("shared folder"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    game.write("dos alone/DUKE3D.EXE", dos);
    game.write("dos with dosbox/DUKE3D.EXE", dos);
    program("dos with dosbox/DOSBox/dosbox");

    launch::StartableCheck check;
    for (const auto& f : folders) {
        const QString folder = game.path(f.folder);
        QCOMPARE(!launch::availableEngines(folder, false).isEmpty(), f.startable);
        QVERIFY2(check.canStart(folder) == f.startable, f.folder);
    }
    program("bin/raze");
    launch::StartableCheck withPort;
    for (const auto& f : folders)
        QVERIFY2(withPort.canStart(game.path(f.folder)), f.folder);
}

// Steam wrote libraryfolders.vdf before 2021 as "LibraryFolders" with each
// library's path as the value of its number, and keys in other letter
// cases; Steam reads keys without regard to case, and so do we.
void tst_Finder::oldLibraryListInOtherLetterCase()
{
    TestGame game;
    NoPortsOnPath path(game);
    game.write("data/Steam/steamapps/libraryfolders.vdf",
               "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1613000000\"\n"
               "\t\"ContentStatsID\"\t\t\"-1234\"\n\t\"1\"\t\t\"" +
                   game.path("old lib").toUtf8() + "\"\n}\n");
    game.write("old lib/steamapps/appmanifest_225140.acf",
               "\"appState\"\n{\n\t\"AppID\"\t\t\"225140\"\n\t\"InstallDir\"\t\t\"Duke "
               "Nukem 3D\"\n}\n");
    writeGrp(game, "old lib/steamapps/common/Duke Nukem 3D/gameroot", testgrp::Atomic);
    const QList<Found> found = foundBelow(game, install::findInstallations());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].folder, QStringLiteral("old lib/steamapps/common/Duke Nukem 3D/gameroot"));
    QCOMPARE(found[0].title, QStringLiteral("Duke Nukem 3D: Atomic Edition (Steam)"));
}

// A pipe under DUKE3D.GRP in a folder a Steam library names (anyone who may
// write there can make one) is no game, and the search does not wait for a
// writer on it: the dialog that shows what was found opens all the same.
void tst_Finder::grpPipeIsNoGameAndBlocksNothing()
{
    TestGame game;
    NoPortsOnPath path(game);
    const QString folder = steamLibraryGame(game, "lib", "World Tour");
    const QString pipe = game.path(folder + "/DUKE3D.GRP");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    writeGrp(game, "home/GOG Games/Duke Nukem 3D Atomic Edition", testgrp::V13d);
    QList<Found> found;
    QVERIFY2(endsOnItsOwn([&](std::atomic<int>&) {
        found = foundBelow(game, install::findInstallations());
    }, [] { QThread::msleep(1); }, [&] { releasePipe(pipe); }),
             "the search waited on the pipe");
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].folder, QStringLiteral("home/GOG Games/Duke Nukem 3D Atomic Edition"));
}

// Another user who may write the folder swaps a file the search reads
// between a regular file and a pipe, again and again: the search never takes
// the pipe for the file it looked at a moment before.
void tst_Finder::fileTurningIntoAPipeBlocksNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("bytes");
    // Of an edition's size, so that its CRC is read.
    QTest::newRow("DUKE3D.GRP in a Steam library")
        << "lib/steamapps/common/World Tour/DUKE3D.GRP" << testgrp::Shareware10.bytes;
    QTest::newRow("Lutris's library") << "data/lutris/pga.db" << qint64(4096);
}

void tst_Finder::fileTurningIntoAPipeBlocksNothing()
{
    QFETCH(QString, file);
    QFETCH(qint64, bytes);
    if (file.endsWith(".db") && !QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        QSKIP("Qt's SQLite driver is not installed (libqt6sql6-sqlite)");
    TestGame game;
    NoPortsOnPath path(game);
    const QString folder = steamLibraryGame(game, "lib", "World Tour");
    game.mkdir(platform::parentPath(file));
    const QByteArray target = QFile::encodeName(game.path(file));
    const QByteArray swap = QFile::encodeName(game.path(platform::parentPath(file) + "/.swap"));
    QVERIFY(testgrp::writeGrp(QFile::decodeName(target), bytes, 0));
    QCOMPARE(::mkfifo(swap.constData(), 0666), 0);
    // No CRC is kept, so that every search looks at the file anew.
    game.mkdir("config/marvolt/grpcrc.txt");
    bool pipeThere = false; // under the file's name
    bool swapped = true;
    QStringList seen; // what the searches found, each thing once
    QVERIFY2(endsOnItsOwn(
                 [&](std::atomic<int>& progress) {
                     for (int i = 0; i < 300; ++i) {
                         for (const Found& f : foundBelow(game, install::findInstallations()))
                             if (!seen.contains(f.folder + " | " + f.title))
                                 seen.append(f.folder + " | " + f.title);
                         ++progress;
                     }
                 },
                 [&] {
                     swapped = swapped && ::renameat2(AT_FDCWD, target.constData(), AT_FDCWD,
                                                      swap.constData(), RENAME_EXCHANGE) == 0;
                     pipeThere = !pipeThere;
                 },
                 [&] { releasePipe(QFile::decodeName(pipeThere ? target : swap)); }),
             "the search waited on the pipe");
    QVERIFY(swapped);
    // The GRP, when it was there: of the shareware's size, but no edition's CRC.
    const QString unknown = folder + " | Duke Nukem 3D, unbekannte Fassung (Steam)";
    QVERIFY(seen.isEmpty() || seen == QStringList{unknown});
}

// A GRP that another user may change can be made to look like any edition
// (its size and CRC are easily forged): such a folder is offered after the
// player's own ones, marked, whatever edition it claims to be.
void tst_Finder::foreignFoldersComeAfterOwnOnes_data()
{
    QTest::addColumn<MakeForeign>("makeForeign");
    QTest::newRow("folder of another user") << MakeForeign([](const TestGame& game,
                                                              const QString& folder) {
        return giveAway(game, folder);
    });
    QTest::newRow("folder others may write") << MakeForeign([](const TestGame& game,
                                                               const QString& folder) {
        return QFile::setPermissions(game.path(folder), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadOther |
                                                            QFile::WriteOther | QFile::ExeOther);
    });
    QTest::newRow("GRP others may write") << MakeForeign([](const TestGame& game,
                                                            const QString& folder) {
        return QFile::setPermissions(game.path(folder + "/DUKE3D.GRP"),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::WriteGroup);
    });
    QTest::newRow("GRP a link into a folder others may write")
        << MakeForeign([](const TestGame& game, const QString& folder) {
               game.mkdir("shared");
               return QFile::rename(game.path(folder + "/DUKE3D.GRP"),
                                    game.path("shared/DUKE3D.GRP")) &&
                      QFile::link(game.path("shared/DUKE3D.GRP"),
                                  game.path(folder + "/DUKE3D.GRP")) &&
                      QFile::setPermissions(game.path("shared"),
                                            QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ExeOwner | QFile::WriteGroup |
                                                QFile::ReadGroup | QFile::ExeGroup);
           });
}

void tst_Finder::foreignFoldersComeAfterOwnOnes()
{
    QFETCH(MakeForeign, makeForeign);
    TestGame game;
    NoPortsOnPath path(game);
    // Forged as the Atomic Edition, the best of all, in another's library.
    const QString foreign = steamLibraryGame(game, "lib", "World Tour");
    writeGrp(game, foreign, testgrp::Atomic);
    if (!makeForeign(game, foreign))
        QSKIP("this user cannot give a folder to another user");
    // The player's own 1.3D.
    const QString own = "home/GOG Games/Duke Nukem 3D Atomic Edition";
    writeGrp(game, own, testgrp::V13d);
    const QList<install::Installation> all = install::findInstallations();
    const QList<Found> found = foundBelow(game, all);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].folder, own);
    QCOMPARE(found[0].title, QStringLiteral("Duke Nukem 3D 1.3D (GOG)"));
    QCOMPARE(found[1].folder, foreign);
    QCOMPARE(found[1].title,
             QStringLiteral("Duke Nukem 3D: Atomic Edition (Steam) (fremder Ordner)"));
}

QTEST_GUILESS_MAIN(tst_Finder)
#include "tst_finder.moc"
