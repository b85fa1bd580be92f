#include "common/testgame.h"
#include "common/testgrp.h"
#include "install/finder.h"
#include "install/grpfile.h"
#include "install/stores.h"
#include "install/vdf.h"
#include "launch/engines.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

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

} // namespace

Q_DECLARE_METATYPE(BrokenRecord)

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

QTEST_GUILESS_MAIN(tst_Finder)
#include "tst_finder.moc"
