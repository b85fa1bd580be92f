// A map from an archive, started on a source port as Marvolt starts it: the
// port finds the archive's map, read the way the real port reads it, from
// the zip it got or from the start folder the archive was unpacked into,
// and the start button's tip says which; what stops such a start.
#include "common/testarchive.h"
#include "common/testgame.h"
#include "launch/portstandin.h"
#include "launch/startaktion.h"
#include "launch/startplan.h"
#include "maps/archive.h"
#include "maps/texts.h"
#include "platform/paths.h"
#include "platform/startfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <functional>

using launch::StartRequest;

namespace {

const QString NoMessage = QStringLiteral("(no message)");

QString runStart(const StartRequest& request)
{
    return launch::Startaktion(request).value_or(NoMessage);
}

QString recordOf(const TestGame& game, const QString& name)
{
    return game.path(QStringLiteral("rec-") + name);
}

// The ports on PATH (game/../bin), each recording into <root>/rec-<name>.
void installPorts(const TestGame& game, const QStringList& ports)
{
    game.mkdir(QStringLiteral("bin"));
    for (const QString& port : ports) {
        const fake::PortFlavour flavour = port == u"raze"       ? fake::PortFlavour::Raze
                                          : port == u"jfduke3d" ? fake::PortFlavour::JFDuke3D
                                                                : fake::PortFlavour::EDuke32;
        fake::writePort(game.path(QStringLiteral("bin/") + port), recordOf(game, port), flavour);
    }
}

// The game directory as a message names it.
QString shownGameDir(const TestGame& game)
{
    return QDir::toNativeSeparators(QDir(game.gameDir()).canonicalPath());
}

// The map's place in the archive, as the list found it.
int indexOf(const QString& archive, const QString& entry)
{
    for (const maps::ArchiveEntry& listed : maps::listArchive(archive).entries)
        if (listed.name == entry)
            return listed.index;
    return -1;
}

} // namespace

class TestPortArchive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portFindsTheArchivesMap_data();
    void portFindsTheArchivesMap();
    void archiveStopsThePort_data();
    void archiveStopsThePort();
    void zipCheckedWholeForThePort_data();
    void zipCheckedWholeForThePort();
    void zipExchangedAfterTheCheck_data();
    void zipExchangedAfterTheCheck();
    void razeAsFlatpakGetsTheArchive_data();
    void razeAsFlatpakGetsTheArchive();
};

// A map in an archive, with a CON at the archive's root and the map in a
// folder: a port that reads zips gets the zip as it is and finds the map in
// it; any other archive, and a port that reads none, gets a start folder of
// the archive's files, the folder's root as its map folder, so that the CON
// is in its search path too, and -map naming the map below it. The port
// reads the archive's map, and the game directory gets nothing.
void TestPortArchive::portFindsTheArchivesMap_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("archive");   // its file name in the listed folder
    QTest::addColumn<bool>("sevenZip");     // written as a 7z, whatever its name
    QTest::addColumn<QByteArray>("entry");  // the map's name as the archive stores it
    QTest::addColumn<QByteArray>("lookup"); // what -map names, UTF-8
    // <archive> is the zip as checked, in the start folder, <folder> that
    // folder's root.
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QString>("tip"); // the start button's line for the archive

    const QByteArray map = "Kanal/SEWER.MAP";
    const auto direct = [](const QString& port, const QString& archive) {
        return port + QStringLiteral(" lädt die Karte SEWER.MAP direkt aus dem Archiv ") + archive +
               QStringLiteral(", ohne es zu entpacken; das Archiv wird vorher ganz geprüft und "
                              "liegt dafür in einem eigenen Startordner");
    };
    const auto unpacked = [](const QString& archive) {
        return QStringLiteral("Karte SEWER.MAP aus dem Archiv ") + archive +
               QStringLiteral(", entpackt in einen eigenen Startordner");
    };
    QTest::newRow("eduke32, zip") << "eduke32"
                                  << "sewer v2.zip" << false << map << map
                                  << QByteArrayList{"-g", "<archive>", "-map", map}
                                  << direct("eduke32", "sewer v2.zip");
    QTest::newRow("netduke32, zip")
        << "netduke32"
        << "sewer v2.zip" << false << map << map << QByteArrayList{"-g", "<archive>", "-map", map}
        << direct("netduke32", "sewer v2.zip");
    QTest::newRow("raze, zip") << "raze"
                               << "sewer v2.zip" << false << map << map
                               << QByteArrayList{"-gamegrp",  "duke3d.grp", "-file",
                                                 "<archive>", "-map",       map}
                               << direct("raze", "sewer v2.zip");
    QTest::newRow("jfduke3d, zip: unpacked")
        << "jfduke3d"
        << "sewer v2.zip" << false << map << map << QByteArrayList{"-j<folder>", "-map", map}
        << unpacked("sewer v2.zip");
    QTest::newRow("eduke32, 7z: unpacked")
        << "eduke32"
        << "sewer v2.7z" << true << map << map << QByteArrayList{"-j<folder>", "-map", map}
        << unpacked("sewer v2.7z");
    QTest::newRow("raze, 7z: unpacked, the folder as its file")
        << "raze"
        << "sewer v2.7z" << true << map << map
        << QByteArrayList{"-gamegrp", "duke3d.grp", "-file", "<folder>", "-map", map}
        << unpacked("sewer v2.7z");
    QTest::newRow("eduke32, a 7z named .zip: unpacked")
        << "eduke32"
        << "sewer.zip" << true << map << map << QByteArrayList{"-j<folder>", "-map", map}
        << unpacked("sewer.zip");
    // "Kanäle" in CP437, as DOS tools stored it: no command line spells it
    // with the zip's bytes.
    const QByteArray umlaut = QStringLiteral("Kanäle/SEWER.MAP").toUtf8();
    QTest::newRow("eduke32, zip, a CP437 folder: unpacked")
        << "eduke32"
        << "sewer.zip" << false << QByteArray("Kan\x84le/SEWER.MAP") << umlaut
        << QByteArrayList{"-j<folder>", "-map", umlaut} << unpacked("sewer.zip");
    QTest::newRow("raze, zip, a CP437 folder: unpacked")
        << "raze"
        << "sewer.zip" << false << QByteArray("Kan\x84le/SEWER.MAP") << umlaut
        << QByteArrayList{"-gamegrp", "duke3d.grp", "-file", "<folder>", "-map", umlaut}
        << unpacked("sewer.zip");
    // Archives named as an option or a command go on by their absolute path.
    QTest::newRow("eduke32, zip named as an option")
        << "eduke32"
        << "-g evil.zip" << false << map << map << QByteArrayList{"-g", "<archive>", "-map", map}
        << direct("eduke32", "-g evil.zip");
    QTest::newRow("raze, zip named as a command")
        << "raze"
        << "+quit.zip" << false << map << map
        << QByteArrayList{"-gamegrp", "duke3d.grp", "-file", "<archive>", "-map", map}
        << direct("raze", "+quit.zip");
}

void TestPortArchive::portFindsTheArchivesMap()
{
    QFETCH(QString, port);
    QFETCH(QString, archive);
    QFETCH(bool, sevenZip);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, lookup);
    QFETCH(QByteArrayList, args);
    QFETCH(QString, tip);

    TestGame game;
    installPorts(game, {port});
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/duke3d.grp"), "KenSilverman");
    TestArchive written;
    written.format = sevenZip ? TestArchive::Format::SevenZip : TestArchive::Format::Zip;
    // A name no writer stores as it is goes in patched (zips only).
    QByteArray plain = entry;
    for (char& c : plain)
        if (uchar(c) >= 0x80)
            c = 'X';
    written.add("USER.CON", "con").add(plain, "the archive's map");
    const QString archiveFile = QStringLiteral("maps/") + archive;
    game.write(archiveFile, TestArchive::patchName(written.bytes(), plain, entry));
    const QString archivePath = game.path(archiveFile);
    const QStringList gameFiles =
        QDir(game.gameDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QString shownEntry = QString::fromUtf8(lookup);
    const int index = indexOf(archivePath, shownEntry);
    QVERIFY(index >= 0);
    StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.path(QStringLiteral("maps")),
                         QStringLiteral("SEWER.MAP  (%1)").arg(archive)};
    request.archiveMap = maps::ArchiveMap{archive, shownEntry, index};
    const QString shownTip = launch::describePlan(launch::planStart(request));
    QVERIFY2(shownTip.endsWith(u'\n' + tip), qPrintable(shownTip));

    QCOMPARE(runStart(request), NoMessage);
    const QString record = recordOf(game, port);
    QTRY_VERIFY(fake::hasRecord(record));
    const fake::PortFindings found = fake::readFindings(record);
    QCOMPARE(found.mapBytes, QByteArray("the archive's map"));
    const bool direct = args.contains("<archive>");
    const QString map = QDir::fromNativeSeparators(platform::decodeName(found.map));
    QString folder;
    if (direct) {
        // The zip under its own name in the start folder, with the bytes it had.
        QVERIFY2(map.endsWith(u'/' + archive), qPrintable(map));
        QCOMPARE(fake::readAll(map), game.read(archiveFile));
        folder = QDir::toNativeSeparators(map.chopped(archive.size() + 1));
        QCOMPARE(found.mapEntry, entry);
    } else {
        // The map below the start folder's root, and the CON at that root.
        QVERIFY2(found.mapEntry.isEmpty(), found.mapEntry.constData());
        QVERIFY2(map.endsWith(u'/' + shownEntry), qPrintable(map));
        folder = QDir::toNativeSeparators(map.chopped(shownEntry.size() + 1));
        QCOMPARE(fake::readAll(QDir(folder).filePath(QStringLiteral("USER.CON"))),
                 QByteArray("con"));
    }
    QVERIFY(!QDir::fromNativeSeparators(folder).startsWith(
        QDir::fromNativeSeparators(QFileInfo(archivePath).path())));
    QVERIFY(
        !QDir::fromNativeSeparators(folder).startsWith(QDir::fromNativeSeparators(game.gameDir())));
    for (QByteArray& arg : args) {
        arg.replace("<archive>", found.map);
        arg.replace("<folder>", platform::encodeName(folder));
    }
    QCOMPARE(fake::readRecord(record).args, args);
    QCOMPARE(QDir(game.gameDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), gameFiles);
    QTRY_VERIFY([&] {
        platform::removeEndedStartFolders();
        return !QFileInfo::exists(folder);
    }());
    QCOMPARE(game.read(archiveFile), TestArchive::patchName(written.bytes(), plain, entry));
}

// A zip the port would get as it is, that cannot give the map now, or a map
// whose path inside the port would read as an option: the start says why,
// and no port starts.
void TestPortArchive::archiveStopsThePort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("entry"); // the map's path inside, as listed
    QTest::addColumn<QString>("change");   // what happens to the zip after the listing
    QTest::addColumn<QString>("message");  // after "<game>->"

    const QByteArray map = "Kanal/SEWER.MAP";
    QTest::newRow("eduke32, truncated")
        << "eduke32" << map << "truncate" << maps::text::ArchiveEntryBroken.arg("Kanal/SEWER.MAP");
    QTest::newRow("raze, the map gone")
        << "raze" << map << "replace" << maps::text::ArchiveEntryGone.arg("Kanal/SEWER.MAP");
    // Checked whole: the first entry that cannot be read is named.
    QTest::newRow("eduke32, encrypted")
        << "eduke32" << map << "encrypt" << maps::text::ArchiveEncrypted.arg("USER.CON");
    QTest::newRow("raze, a folder named as a command")
        << "raze" << QByteArray("+quit/SEWER.MAP") << QString()
        << QStringLiteral("raze würde den Namen der Karte \"+quit/SEWER.MAP\" im Archiv sewer.zip "
                          "als Option oder Befehl lesen, weil er mit \"+\" oder \"-\" beginnt. "
                          "Bitte die Karte mit \"Kopieren\" aus dem Archiv holen und umbenennen.");
    QTest::newRow("eduke32, a folder named as an option")
        << "eduke32" << QByteArray("-game_dir x/SEWER.MAP") << QString()
        << QStringLiteral("eduke32 würde den Namen der Karte \"-game_dir x/SEWER.MAP\" im "
                          "Archiv sewer.zip als Option oder Befehl lesen, weil er mit \"+\" "
                          "oder \"-\" beginnt. Bitte die Karte mit \"Kopieren\" aus dem Archiv "
                          "holen und umbenennen.");
}

void TestPortArchive::archiveStopsThePort()
{
    QFETCH(QString, port);
    QFETCH(QByteArray, entry);
    QFETCH(QString, change);
    QFETCH(QString, message);

    TestGame game;
    installPorts(game, {port});
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/duke3d.grp"), "KenSilverman");
    TestArchive zip;
    zip.add("USER.CON", "con").add(entry, "the archive's map");
    game.write(QStringLiteral("maps/sewer.zip"), zip.bytes());
    StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.path(QStringLiteral("maps")),
                         QStringLiteral("SEWER.MAP  (sewer.zip)")};
    request.archiveMap = maps::ArchiveMap{QStringLiteral("sewer.zip"), QString::fromUtf8(entry), 1};
    const launch::StartPlan plan = launch::planStart(request);
    QVERIFY(plan.archived()->portReadsZip);

    if (change == u"truncate") {
        const QByteArray whole = zip.bytes();
        game.write(QStringLiteral("maps/sewer.zip"), whole.left(whole.size() / 2));
    } else if (change == u"replace") {
        TestArchive other;
        other.add("USER.CON", "con").add("Kanal/OTHER.MAP", "another map");
        game.write(QStringLiteral("maps/sewer.zip"), other.bytes());
    } else if (change == u"encrypt") {
        TestArchive locked = zip;
        locked.passphrase = "geheim";
        game.write(QStringLiteral("maps/sewer.zip"), locked.bytes());
    }
    QCOMPARE(launch::Startaktion(request, plan).value_or(NoMessage),
             shownGameDir(game) + QStringLiteral("->") + message);
    QCOMPARE(fake::starts(recordOf(game, port)), 0);
}

// A zip the port would read itself is checked whole first, by the rules of
// unpacking: an entry whose name leads out or is no file, or that unpacks
// beyond the caps whatever its headers claim, stops the start with a
// message that names it, and no port starts.
void TestPortArchive::zipCheckedWholeForThePort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("zip"); // the map is its second entry
    QTest::addColumn<QString>("message");

    const auto zipWith = [](const std::function<void(TestArchive&)>& more) {
        TestArchive zip;
        zip.utf8Flag = true;
        zip.add("USER.CON", "con").add("Kanal/SEWER.MAP", "the archive's map");
        more(zip);
        return zip.bytes();
    };
    QTest::newRow("eduke32, an entry that claims 1 GiB")
        << "eduke32"
        << TestArchive::claimSize(
               zipWith([](TestArchive& zip) { zip.add("BIG.ART", QByteArray(1000, 'A')); }),
               "BIG.ART", 1u << 30)
        << maps::text::ZipEntryTooLarge.arg("BIG.ART", "sewer.zip", "128");
    // 129 MiB of zeros, some 130 kB packed, that claim 16 bytes: only the
    // bytes that come out tell.
    QTest::newRow("raze, a bomb that claims 16 bytes")
        << "raze"
        << TestArchive::claimSize(
               zipWith([](TestArchive& zip) {
                   zip.entries.push_back(
                       {"BOMB.ART", QByteArray(1 << 20, '\0'), TestArchive::Entry::File, {}, 129});
               }),
               "BOMB.ART", 16)
        << maps::text::ZipEntryTooLarge.arg("BOMB.ART", "sewer.zip", "128");
    QTest::newRow("eduke32, a name that leads out")
        << "eduke32" << zipWith([](TestArchive& zip) { zip.add("../../escaped.con", "con"); })
        << maps::text::ZipEntryNameRefused.arg("../../escaped.con", "sewer.zip");
    QTest::newRow("raze, a symbolic link")
        << "raze" << zipWith([](TestArchive& zip) { zip.addLink("GAME.CON", "/etc/passwd"); })
        << maps::text::ZipEntryNoFile.arg("GAME.CON", "sewer.zip");
    // The message shows what the name hides.
    QTest::newRow("eduke32, a bidi mark") << "eduke32" << zipWith([](TestArchive& zip) {
        zip.add(QStringLiteral("evil\u202enoc.txt").toUtf8());
    }) << maps::text::ZipEntryNameRefused.arg("evil<U+202E>noc.txt", "sewer.zip");
}

void TestPortArchive::zipCheckedWholeForThePort()
{
    QFETCH(QString, port);
    QFETCH(QByteArray, zip);
    QFETCH(QString, message);

    TestGame game;
    installPorts(game, {port});
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/duke3d.grp"), "KenSilverman");
    game.write(QStringLiteral("maps/sewer.zip"), zip);
    QCOMPARE(indexOf(game.path("maps/sewer.zip"), QStringLiteral("Kanal/SEWER.MAP")), 1);
    StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.path(QStringLiteral("maps")),
                         QStringLiteral("SEWER.MAP  (sewer.zip)")};
    request.archiveMap = maps::ArchiveMap{QStringLiteral("sewer.zip"), "Kanal/SEWER.MAP", 1};
    const launch::StartPlan plan = launch::planStart(request);
    QVERIFY(plan.archived()->portReadsZip);
    QCOMPARE(launch::Startaktion(request, plan).value_or(NoMessage),
             shownGameDir(game) + QStringLiteral("->") + message);
    QCOMPARE(fake::starts(recordOf(game, port)), 0);
}

// Another user who may write the maps folder exchanges the zip once it was
// checked, by a new file under its name or by new bytes in the old one:
// the port still reads the zip that was checked.
void TestPortArchive::zipExchangedAfterTheCheck_data()
{
    QTest::addColumn<QByteArray>("exchange"); // the shell's command, $1 the other zip
    QTest::addColumn<bool>("othersMayWrite"); // the zip's group may write it
    QTest::newRow("a new file under its name") << QByteArray("mv \"$1\" \"$2\"") << false;
    QTest::newRow("new bytes in the file") << QByteArray("cat \"$1\" > \"$2\"") << true;
}

void TestPortArchive::zipExchangedAfterTheCheck()
{
#ifdef _WIN32
    QSKIP("the exchange runs in the shell stand-in");
#else
    QFETCH(QByteArray, exchange);
    QFETCH(bool, othersMayWrite);
    TestGame game;
    installPorts(game, {QStringLiteral("eduke32")});
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/duke3d.grp"), "KenSilverman");
    TestArchive zip;
    zip.add("USER.CON", "con").add("Kanal/SEWER.MAP", "the archive's map");
    game.write(QStringLiteral("maps/sewer.zip"), zip.bytes());
    if (othersMayWrite)
        QVERIFY(QFile::setPermissions(game.path("maps/sewer.zip"),
                                      QFile::permissions(game.path("maps/sewer.zip")) |
                                          QFile::WriteGroup));
    TestArchive other;
    other.add("USER.CON", "con").add("Kanal/SEWER.MAP", "another map");
    game.write(QStringLiteral("other.zip"), other.bytes());
    const QString hook = recordOf(game, "eduke32") + QStringLiteral(".before");
    game.write(QFileInfo(hook).fileName(),
               "#!/bin/sh\nset -- " +
                   fake::shellQuoted(platform::encodeName(game.path("other.zip"))) + ' ' +
                   fake::shellQuoted(platform::encodeName(game.path("maps/sewer.zip"))) + '\n' +
                   exchange + '\n');
    QVERIFY(QFile::setPermissions(hook, fake::Executable));

    StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.path(QStringLiteral("maps")),
                         QStringLiteral("SEWER.MAP  (sewer.zip)")};
    request.archiveMap = maps::ArchiveMap{QStringLiteral("sewer.zip"), "Kanal/SEWER.MAP", 1};
    QCOMPARE(runStart(request), NoMessage);
    const QString record = recordOf(game, "eduke32");
    QTRY_VERIFY(fake::hasRecord(record));
    QCOMPARE(game.read("maps/sewer.zip"), other.bytes()); // the exchange took place
    const fake::PortFindings found = fake::readFindings(record);
    QCOMPARE(found.mapBytes, QByteArray("the archive's map"));
    const QByteArrayList args = fake::readRecord(record).args;
    QCOMPARE(args.size(), 4);
    QCOMPARE(args[0], QByteArray("-g"));
    QCOMPARE(found.map, args[1]);
    QVERIFY2(args[1] != platform::encodeName(game.path("maps/sewer.zip")), args[1].constData());
#endif
}

// A map from an archive: the Flatpak's sandbox is granted the start folder,
// read-only, that holds the zip as checked or what a 7z unpacked to, and raze
// gets the zip there or that folder as its file.
void TestPortArchive::razeAsFlatpakGetsTheArchive_data()
{
    QTest::addColumn<bool>("sevenZip");
    QTest::newRow("zip") << false;
    QTest::newRow("7z") << true;
}

void TestPortArchive::razeAsFlatpakGetsTheArchive()
{
#ifdef _WIN32
    QSKIP("Flatpak is Linux's");
#else
    QFETCH(bool, sevenZip);
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    game.mkdir(QStringLiteral("data/flatpak/app/org.zdoom.Raze"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(game.path(QStringLiteral("data"))));
    fake::writeProgram(game.path(QStringLiteral("bin/flatpak")), recordOf(game, "flatpak"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/duke3d.grp"), "KenSilverman");
    TestArchive archive;
    archive.format = sevenZip ? TestArchive::Format::SevenZip : TestArchive::Format::Zip;
    archive.add("GAME.CON", "con").add("Kanal/SEWER.MAP", "map");
    const QString name = sevenZip ? QStringLiteral("sewer.7z") : QStringLiteral("sewer.zip");
    game.write(QStringLiteral("Karten: neu/") + name, archive.bytes());

    StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.path("Karten: neu"),
                         QStringLiteral("SEWER.MAP  (%1)").arg(name)};
    request.archiveMap = maps::ArchiveMap{
        name, QStringLiteral("Kanal/SEWER.MAP"),
        indexOf(game.path("Karten: neu/" + name), QStringLiteral("Kanal/SEWER.MAP"))};
    QCOMPARE(launch::Startaktion(request).value_or(NoMessage), NoMessage);
    QTRY_VERIFY(fake::hasRecord(recordOf(game, "flatpak")));
    const QByteArrayList args = fake::readRecord(recordOf(game, "flatpak")).args;
    QCOMPARE(args.size(), 10);
    const QByteArray file = args[7];
    // What raze reads is below what its sandbox may read.
    const QByteArray granted = sevenZip ? file : file.left(file.lastIndexOf('/'));
    QCOMPARE(args,
             (QByteArrayList{"run", "--filesystem=" + platform::encodeName(game.gameDir()) + ":ro",
                             "--filesystem=" + QByteArray(granted).replace(":", "\\:") + ":ro",
                             "org.zdoom.Raze", "-gamegrp", "duke3d.grp", "-file", file, "-map",
                             "Kanal/SEWER.MAP"}));
    QVERIFY(!file.startsWith(platform::encodeName(game.gameDir())));
    QVERIFY(!file.startsWith(platform::encodeName(game.path("Karten: neu"))));
    if (sevenZip)
        QCOMPARE(fake::readAll(platform::decodeName(file) + "/GAME.CON"), QByteArray("con"));
    else
        QCOMPARE(fake::readAll(platform::decodeName(file)), archive.bytes());
    qunsetenv("XDG_DATA_HOME");
#endif
}

QTEST_GUILESS_MAIN(TestPortArchive)
#include "tst_portarchive.moc"
