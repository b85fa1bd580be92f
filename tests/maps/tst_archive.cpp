#include "common/testarchive.h"
#include "common/testgame.h"
#include "maps/archive.h"
#include "maps/texts.h"
#include "platform/startfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using maps::ArchiveContents;
using maps::EntryKind;
using Format = TestArchive::Format;

namespace {

const maps::ArchiveEntry* entryNamed(const ArchiveContents& contents, const QString& name)
{
    for (const maps::ArchiveEntry& entry : contents.entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool anyStartFolderBase(const QString&)
{
    return true;
}

// Every file below `dir`, relative, '/' between folders, links not followed.
QStringList filesBelow(const QString& dir)
{
    QStringList found;
    const QDir base(dir);
    const std::function<void(const QString&)> walk = [&](const QString& at) {
        for (const QFileInfo& info : QDir(at).entryInfoList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (info.isDir() && !info.isSymLink())
                walk(info.filePath());
            else
                found.append(base.relativeFilePath(info.filePath()));
        }
    };
    walk(dir);
    found.sort();
    return found;
}

} // namespace

class TestArchiveReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsAndReads_data();
    void listsAndReads();
    void names_data();
    void names();
    void brokenArchiveOnlyItself();
    void hostileEntriesEscapeANaiveUnpackingButNotOurs();
    void capsCountRealBytes();
    void encryptedEntry();
    void caseOnlyDuplicatesAreOne();
    void plainNames_data();
    void plainNames();
    void zipCheckedWhole();
    void textOfAMap();
    void rarFilesOneAfterTheOther();
    void headerClaimingMillionsIsRefused();
    void mapBehindALongRunStopsAtTheCap();
    void solidSevenZipReadsRight_data();
    void solidSevenZipReadsRight();
};

void TestArchiveReader::listsAndReads_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("zip") << int(Format::Zip);
    QTest::newRow("7z") << int(Format::SevenZip);
}

void TestArchiveReader::listsAndReads()
{
    QFETCH(int, format);
    TestGame game;
    TestArchive archive;
    archive.format = Format(format);
    const QByteArray map = QByteArray(3000, 'M') + "end";
    archive.add("MAPS/SEWER.MAP", map).add("SEWER.TXT", "Title : Sewer\r\n").add("GAME.CON", "x");
    archive.entries.push_back({"MAPS", {}, TestArchive::Entry::Directory, {}});
    const QString path = game.path("sewer.zip");
    QVERIFY(archive.write(path));

    const ArchiveContents contents = maps::listArchive(path);
    QVERIFY(!contents.error);
    QCOMPARE(contents.entries.size(), 4u);
    const auto* sewer = entryNamed(contents, "MAPS/SEWER.MAP");
    QVERIFY(sewer);
    QCOMPARE(sewer->kind, EntryKind::Map);
    QVERIFY(sewer->usable);
    QCOMPARE(sewer->size, map.size());
    QCOMPARE(entryNamed(contents, "SEWER.TXT")->kind, EntryKind::Text);
    QCOMPARE(entryNamed(contents, "GAME.CON")->kind, EntryKind::Other);
    QVERIFY(!entryNamed(contents, "MAPS")->usable); // a folder is no file

    const maps::EntryBytes read = maps::readArchiveEntry(path, sewer->index, sewer->name);
    QVERIFY(!read.error);
    QCOMPARE(read.bytes, map);
    // An entry asked for by a name it does not have (the archive was replaced).
    QVERIFY(maps::readArchiveEntry(path, sewer->index, "MAPS/OTHER.MAP").error);
}

void TestArchiveReader::names_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("utf8Flag");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("patched");
    QTest::addColumn<QString>("shown");
    const QString baer = QStringLiteral("B\u00e4r.MAP");
    // A DOS tool's name: CP437 bytes, no mark (0x84 is ä there, U+0084 in Latin-1).
    QTest::newRow("cp437") << int(Format::Zip) << false << QByteArray("BXr.MAP")
                           << QByteArray("B\x84r.MAP") << baer;
    // Info-ZIP on Linux: UTF-8 bytes without the mark.
    QTest::newRow("utf8 unmarked") << int(Format::Zip) << false << QByteArray("BXYr.MAP")
                                   << QByteArray("B\xc3\xa4r.MAP") << baer;
    QTest::newRow("utf8 marked") << int(Format::Zip) << true << baer.toUtf8() << QByteArray()
                                 << baer;
    QTest::newRow("7z") << int(Format::SevenZip) << false << baer.toUtf8() << QByteArray() << baer;
    // Marked, and not in CP437 at all.
    QTest::newRow("marked, beyond cp437")
        << int(Format::Zip) << true << QStringLiteral("\u5730\u56f3.MAP").toUtf8() << QByteArray()
        << QStringLiteral("\u5730\u56f3.MAP");
}

void TestArchiveReader::names()
{
    QFETCH(int, format);
    QFETCH(bool, utf8Flag);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, patched);
    QFETCH(QString, shown);
    TestGame game;
    TestArchive archive;
    archive.format = Format(format);
    archive.utf8Flag = utf8Flag;
    archive.add(written, "map");
    QByteArray bytes = archive.bytes();
    if (!patched.isEmpty())
        bytes = TestArchive::patchName(bytes, written, patched);
    game.write("names.zip", bytes);

    const ArchiveContents contents = maps::listArchive(game.path("names.zip"));
    QVERIFY(!contents.error);
    QCOMPARE(contents.entries.size(), 1u);
    QCOMPARE(contents.entries[0].name, shown);
    QCOMPARE(maps::readArchiveEntry(game.path("names.zip"), 0, shown).bytes, QByteArray("map"));
}

void TestArchiveReader::brokenArchiveOnlyItself()
{
    TestGame game;
    TestArchive archive;
    for (int i = 0; i < 20; ++i)
        archive.add(QStringLiteral("MAP%1.MAP").arg(i).toUtf8(), QByteArray(5000, char('a' + i)));
    const QByteArray whole = archive.bytes();
    game.write("truncated.zip", whole.left(whole.size() / 2));
    game.write("noarchive.zip", "PK\x03\x04 this is no archive at all");
    game.write("empty.7z", "");
    for (const char* name : {"truncated.zip", "noarchive.zip", "empty.7z"}) {
        const ArchiveContents contents = maps::listArchive(game.path(name));
        QVERIFY2(contents.error, name);
        QVERIFY(contents.entries.empty());
        QVERIFY(contents.error->contains(QLatin1String(name)));
    }
    // Where the archive is no archive, a read fails as well.
    QVERIFY(maps::readArchiveEntry(game.path("noarchive.zip"), 0, "MAP0.MAP").error);
    QVERIFY(maps::listArchive(game.path("missing.zip")).error);
}

void TestArchiveReader::hostileEntriesEscapeANaiveUnpackingButNotOurs()
{
    TestGame game;
    game.mkdir("scratch/inner");
    game.mkdir("outside");
    const QByteArray absolute = QDir::cleanPath(game.path("absolute.map")).toUtf8();
    TestArchive archive;
    archive.add("GOOD/OK.MAP", "good")
        .add("../../escaped.map", "dotdot")
        .add(absolute, "absolute")
        .addLink("link", "../../outside")
        .add("link/through.map", "through link")
        .add("C:drive.map")
        .add("dir\\back.map")
        .add("CON.MAP")
        .add("maps/com1")
        .add("NUL");
    QVERIFY(archive.write(game.path("hostile.zip")));

    // A first, naive unpacking: libarchive's own extraction without its guards.
    {
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(game.path("scratch/inner")));
        ::archive* a = archive_read_new();
        archive_read_support_format_zip(a);
        QCOMPARE(
            archive_read_open_filename(a, game.path("hostile.zip").toUtf8().constData(), 10240),
            ARCHIVE_OK);
        archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK)
            archive_read_extract(a, entry, 0);
        archive_read_free(a);
        QDir::setCurrent(here);
    }
    // It wrote outside its folder: by "..", by an absolute path and, where
    // the system let it make the link (Windows gives links to
    // administrators only), through a link.
    QCOMPARE(game.read("escaped.map"), QByteArray("dotdot"));
    QCOMPARE(game.read("absolute.map"), QByteArray("absolute"));
    QVERIFY(QFile::remove(game.path("escaped.map")));
    QVERIFY(QFile::remove(game.path("absolute.map")));
    if (QFileInfo(game.path("scratch/inner/link")).isSymLink()) {
        QCOMPARE(game.read("outside/through.map"), QByteArray("through link"));
        QVERIFY(QFile::remove(game.path("outside/through.map")));
    }

    // Ours: plain files only, inside the start folder, and the rest named. A
    // name below a link that was left out is a folder of its own; libarchive
    // reads a zip's backslash as a folder's separator.
    platform::StartFolder folder;
    QVERIFY(!folder.create(anyStartFolderBase));
    maps::StartFolderTarget target(folder);
    const maps::UnpackResult result = maps::unpackArchive(game.path("hostile.zip"), target);
    QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
    const QStringList plain{"GOOD/OK.MAP", "dir/back.map", "link/through.map"};
    QCOMPARE(filesBelow(folder.path()), plain);
    QCOMPARE(result.written.size(), 3);
    QCOMPARE(result.skipped.size(), 7);
    QCOMPARE(filesBelow(game.path("outside")), QStringList());
    QVERIFY(!QFileInfo::exists(game.path("escaped.map")));
    QVERIFY(!QFileInfo::exists(game.path("absolute.map")));
    // The listing marks them so, and a single read refuses them as well.
    const ArchiveContents contents = maps::listArchive(game.path("hostile.zip"));
    for (const maps::ArchiveEntry& entry : contents.entries) {
        QCOMPARE(entry.usable, plain.contains(entry.name));
        if (!entry.usable)
            QVERIFY(
                maps::readArchiveEntry(game.path("hostile.zip"), entry.index, entry.name).error);
    }
}

void TestArchiveReader::capsCountRealBytes()
{
    TestGame game;
    const QByteArray fourMiB(4 * 1024 * 1024, '\0'); // compresses to a few kB
    // A zip whose every entry claims 16 bytes, in both of its headers.
    const auto lying = [](const TestArchive& archive) {
        QByteArray bytes = archive.bytes();
        for (const auto& [signature, field] : {std::pair{"PK\x03\x04", 22}, {"PK\x01\x02", 24}}) {
            for (qsizetype at = bytes.indexOf(signature); at >= 0;
                 at = bytes.indexOf(signature, at + 4))
                bytes.replace(at + field, 4, QByteArray("\x10\0\0\0", 4));
        }
        return bytes;
    };
    TestArchive bomb;
    bomb.add("BOMB.MAP", fourMiB);
    const QByteArray bytes = lying(bomb);
    QVERIFY(bytes.size() < 64 * 1024);
    game.write("bomb.zip", bytes);
    const qint64 cap = 1024 * 1024;
    const maps::EntryBytes read = maps::readArchiveEntry(game.path("bomb.zip"), 0, "BOMB.MAP", cap);
    QCOMPARE(read.error, maps::text::ArchiveEntryTooLarge.arg("BOMB.MAP", "1"));
    QVERIFY(read.bytes.isEmpty());

    // Within the cap for each entry, but not for all of them together.
    TestArchive three;
    three.add("A.MAP", fourMiB).add("B.MAP", fourMiB).add("C.MAP", fourMiB);
    QVERIFY(three.write(game.path("three.zip")));
    platform::StartFolder folder;
    QVERIFY(!folder.create(anyStartFolderBase));
    maps::StartFolderTarget target(folder);
    maps::ArchiveCaps caps;
    caps.totalBytes = 10 * 1024 * 1024;
    maps::UnpackResult result = maps::unpackArchive(game.path("three.zip"), target, {}, caps);
    QVERIFY(result.error);
    QCOMPARE(result.written, (QStringList{"A.MAP", "B.MAP"}));
    QCOMPARE(filesBelow(folder.path()), (QStringList{"A.MAP", "B.MAP"}));
    // The same where each claims 16 bytes: the bytes that come out count.
    game.write("threelying.zip", lying(three));
    platform::StartFolder lied;
    QVERIFY(!lied.create(anyStartFolderBase));
    maps::StartFolderTarget liedTarget(lied);
    result = maps::unpackArchive(game.path("threelying.zip"), liedTarget, {}, caps);
    QCOMPARE(result.error, maps::text::ArchiveTotalTooLarge.arg("10"));
    QCOMPARE(result.written, (QStringList{"A.MAP", "B.MAP"}));

    // Too many entries: the archive is not read.
    caps = {};
    caps.entries = 2;
    platform::StartFolder other;
    QVERIFY(!other.create(anyStartFolderBase));
    maps::StartFolderTarget otherTarget(other);
    result = maps::unpackArchive(game.path("three.zip"), otherTarget, {}, caps);
    QVERIFY(result.error);
    QVERIFY(maps::listArchive(game.path("three.zip"), 2).error);
    QCOMPARE(maps::listArchive(game.path("three.zip"), 3).entries.size(), 3u);
}

void TestArchiveReader::encryptedEntry()
{
    TestGame game;
    TestArchive archive;
    archive.passphrase = "secret";
    archive.add("LOCKED.MAP", "locked");
    QVERIFY(archive.write(game.path("locked.zip")));
    const ArchiveContents contents = maps::listArchive(game.path("locked.zip"));
    QVERIFY(!contents.error);
    QCOMPARE(contents.entries.size(), 1u);
    QVERIFY(contents.entries[0].encrypted);
    const maps::EntryBytes read = maps::readArchiveEntry(game.path("locked.zip"), 0, "LOCKED.MAP");
    QCOMPARE(read.error, maps::text::ArchiveEncrypted.arg("LOCKED.MAP"));
}

void TestArchiveReader::caseOnlyDuplicatesAreOne()
{
    TestGame game;
    TestArchive archive;
    archive.add("Maps/A.MAP", "first").add("MAPS/b.map", "b").add("maps/a.map", "second");
    QVERIFY(archive.write(game.path("case.zip")));
    // Listed as it is unpacked: the second spelling is no map of its own,
    // so no row could start the first one's bytes under its name.
    const ArchiveContents contents = maps::listArchive(game.path("case.zip"));
    QVERIFY(!contents.error);
    QStringList usable;
    for (const maps::ArchiveEntry& entry : contents.entries)
        if (entry.usable)
            usable.append(entry.name);
    QCOMPARE(usable, (QStringList{"Maps/A.MAP", "MAPS/b.map"}));
    platform::StartFolder folder;
    QVERIFY(!folder.create(anyStartFolderBase));
    maps::StartFolderTarget target(folder);
    const maps::UnpackResult result = maps::unpackArchive(game.path("case.zip"), target);
    QVERIFY(!result.error);
    QCOMPARE(filesBelow(folder.path()), (QStringList{"Maps/A.MAP", "Maps/b.map"}));
    QCOMPARE(result.skipped, QStringList{"maps/a.map"});
    QFile first(folder.path() + "/Maps/A.MAP");
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("first"));
}

// Which entry names may be written beneath a folder of ours, alike on
// every system: what Windows would refuse, read as a device or change
// (a closing dot or blank it drops) is refused on Linux too, and so are
// characters that hide or turn round what a name shows.
void TestArchiveReader::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parts"); // empty: refused
    const auto plain = [](const QString& name, const QStringList& parts) {
        QTest::newRow(qPrintable(name)) << name << parts;
    };
    const auto refused = [](const char* row, const QString& name) {
        QTest::newRow(row) << name << QStringList();
    };
    plain("Kanal/SEWER.MAP", {"Kanal", "SEWER.MAP"});
    plain(QStringLiteral("Kan\u00e4le/Bär.map"), {QStringLiteral("Kan\u00e4le"), "Bär.map"});
    plain("./a//b/./c.map", {"a", "b", "c.map"});
    plain(".hidden", {".hidden"});
    plain("COM10.MAP", {"COM10.MAP"});
    plain("CONSOLE.MAP", {"CONSOLE.MAP"});
    plain(QStringLiteral("COM\u2074.MAP"), {QStringLiteral("COM\u2074.MAP")}); // ⁴ is no port
    plain(" lead.map", {" lead.map"});
    refused("empty", "");
    refused("only dots", "./.");
    refused("dotdot", "a/../../x.map");
    refused("absolute", "/etc/x.map");
    refused("drive", "C:x.map");
    refused("backslash", "a\\b.map");
    refused("CON", "con.map");
    refused("COM1 below a folder", "maps/COM1");
    refused("forbidden character", "a?b.map");
    refused("C0 control", QStringLiteral("tab\t.map"));
    refused("DEL", QStringLiteral("del\x7f.map"));
    refused("C1 control NEL", QStringLiteral("nel\u0085.map"));
    refused("C1 control CSI", QStringLiteral("csi\u009b.map"));
    refused("bidi override", QStringLiteral("evil\u202epam.exe"));
    refused("zero width space", QStringLiteral("a\u200bb.map"));
    refused("byte order mark", QStringLiteral("\ufeffa.map"));
    refused("soft hyphen", QStringLiteral("a\u00adb.map"));
    refused("COM superscript one", QStringLiteral("COM\u00b9"));
    refused("com superscript two with extension", QStringLiteral("com\u00b2.map"));
    refused("COM superscript three in a folder", QStringLiteral("x/COM\u00b3.txt"));
    refused("LPT superscript one", QStringLiteral("LPT\u00b9.map"));
    refused("lpt superscript two", QStringLiteral("lpt\u00b2"));
    refused("LPT superscript three", QStringLiteral("LPT\u00b3"));
    refused("closing dot", "twin.map.");
    refused("closing blank", "twin.map ");
    refused("folder with a closing dot", "Kanal./SEWER.MAP");
    refused("folder with a closing blank", "Kanal /SEWER.MAP");
    refused("three dots", ".../x.map");
}

void TestArchiveReader::plainNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, parts);
    const std::optional<QStringList> got = maps::plainEntryPath(name);
    if (parts.isEmpty())
        QVERIFY2(!got, qPrintable(got.value_or(QStringList()).join(u'|')));
    else
        QCOMPARE(got.value_or(QStringList{"(refused)"}), parts);
}

// The check before a port reads a zip itself: every entry read through,
// by the caps of unpacking on the bytes that come out; the map where the
// listing found it.
void TestArchiveReader::zipCheckedWhole()
{
    TestGame game;
    const QByteArray fourMiB(4 * 1024 * 1024, '\0');
    TestArchive archive;
    archive.entries.push_back({"Kanal", {}, TestArchive::Entry::Directory, {}});
    archive.add("Kanal/SEWER.MAP", "map").add("A.ART", fourMiB).add("B.ART", fourMiB);
    // Each claims 16 bytes: only reading them through finds them out.
    game.write("sewer.zip", TestArchive::claimSize(
                                TestArchive::claimSize(archive.bytes(), "A.ART", 16), "B.ART", 16));
    archive.format = Format::SevenZip;
    QVERIFY(archive.write(game.path("sewer.7z")));
    const auto check = [&](const char* name, int index, const QString& map,
                           const maps::ArchiveCaps& caps) {
        QFile zip(game.path(name));
        if (!zip.open(QIODevice::ReadOnly))
            return std::optional<QString>(QStringLiteral("(cannot open)"));
        return maps::checkZipForPort(zip, name, index, map, caps);
    };
    maps::ArchiveCaps caps;
    QCOMPARE(check("sewer.zip", 1, "Kanal/SEWER.MAP", caps), std::nullopt);
    QCOMPARE(check("sewer.zip", 1, "Kanal/OTHER.MAP", caps),
             maps::text::ArchiveEntryGone.arg("Kanal/OTHER.MAP"));
    QCOMPARE(check("sewer.zip", 2, "Kanal/SEWER.MAP", caps),
             maps::text::ArchiveEntryGone.arg("Kanal/SEWER.MAP"));
    QCOMPARE(check("sewer.7z", 1, "Kanal/SEWER.MAP", caps),
             maps::text::ArchiveBroken.arg("sewer.7z")); // a port reads zips only
    caps.totalBytes = 6 * 1024 * 1024;
    QCOMPARE(check("sewer.zip", 1, "Kanal/SEWER.MAP", caps),
             maps::text::ZipTotalTooLarge.arg("sewer.zip", "6"));
    caps = {};
    caps.entryBytes = 3 * 1024 * 1024;
    QCOMPARE(check("sewer.zip", 1, "Kanal/SEWER.MAP", caps),
             maps::text::ZipEntryTooLarge.arg("A.ART", "sewer.zip", "3"));
    caps = {};
    caps.entries = 3;
    QCOMPARE(check("sewer.zip", 1, "Kanal/SEWER.MAP", caps),
             maps::text::ArchiveTooManyEntries.arg("sewer.zip").arg(3));
}

void TestArchiveReader::textOfAMap()
{
    const auto contentsOf = [](std::initializer_list<const char*> names) {
        ArchiveContents contents;
        int index = 0;
        for (const char* name : names) {
            maps::ArchiveEntry entry;
            entry.name = QString::fromUtf8(name);
            entry.index = index++;
            entry.usable = maps::plainEntryPath(entry.name).has_value();
            entry.kind = entry.name.endsWith(".TXT", Qt::CaseInsensitive)   ? EntryKind::Text
                         : entry.name.endsWith(".MAP", Qt::CaseInsensitive) ? EntryKind::Map
                                                                            : EntryKind::Other;
            contents.entries.push_back(entry);
        }
        return contents;
    };
    const auto textOf = [](const ArchiveContents& contents, const char* map) {
        const maps::ArchiveEntry* text = maps::textEntryFor(contents, *entryNamed(contents, map));
        return text ? text->name : QString();
    };
    // Its own base name, in any case and any folder, wins over others.
    ArchiveContents contents = contentsOf({"README.TXT", "maps/sewer.map", "docs/Sewer.txt"});
    QCOMPARE(textOf(contents, "maps/sewer.map"), QString("docs/Sewer.txt"));
    // Else the only text.
    contents = contentsOf({"E1L8.MAP", "README.TXT"});
    QCOMPARE(textOf(contents, "E1L8.MAP"), QString("README.TXT"));
    // Two texts, neither its own: none.
    contents = contentsOf({"E1L8.MAP", "README.TXT", "CREDITS.TXT"});
    QCOMPARE(textOf(contents, "E1L8.MAP"), QString());
}

namespace {

QString seed(const char* name)
{
    return QStringLiteral(MARVOLT_ARCHIVE_SEEDS "/") + QLatin1String(name);
}

} // namespace

// The first leaves errno at ENOMEM (a name buffer of exabytes refused); the
// second's name fails its conversion, where libarchive ends the process
// when errno still says ENOMEM. Each is only broken, in any order.
void TestArchiveReader::rarFilesOneAfterTheOther()
{
    for (int round = 0; round < 2; ++round) {
        for (const char* name : {"a.rar", "b.rar"}) {
            const ArchiveContents contents = maps::listArchive(seed(name));
            QVERIFY2(contents.error || !contents.entries.empty(), name);
            (void)maps::readArchiveEntry(seed(name), 0, QStringLiteral("X.MAP"));
        }
    }
    QCOMPARE(maps::listArchive(seed("a.rar")).error,
             maps::text::ArchiveBroken.arg(QStringLiteral("a.rar")));
}

// 12 kB whose packed header lists 20 million folders: refused for its count
// (what that costs is in bench_archives), and so is every read of it.
void TestArchiveReader::headerClaimingMillionsIsRefused()
{
    const QString many = seed("many-entries.7z");
    QVERIFY(QFileInfo(many).size() < 16 * 1024);
    const QString tooMany =
        maps::text::ArchiveTooManyEntries.arg(QStringLiteral("many-entries.7z")).arg(10'000);
    const ArchiveContents contents = maps::listArchive(many);
    QCOMPARE(contents.error, tooMany);
    QVERIFY(contents.entries.empty());
    QCOMPARE(maps::readArchiveEntry(many, 3, QStringLiteral("a")).error, tooMany);
    platform::StartFolder folder;
    QVERIFY(!folder.create(anyStartFolderBase));
    maps::StartFolderTarget target(folder);
    const maps::UnpackResult result = maps::unpackArchive(many, target);
    QCOMPARE(result.error, tooMany);
    QVERIFY(result.written.isEmpty());
}

// A solid 7z of 150 kB: a gigabyte of zeros, then the map. What comes out
// before the map counts against the cap for all of an archive.
void TestArchiveReader::mapBehindALongRunStopsAtTheCap()
{
    const QString zeros = seed("zeros-before-map.7z");
    const ArchiveContents contents = maps::listArchive(zeros);
    QVERIFY(!contents.error);
    const auto* map = entryNamed(contents, "SEWER.MAP");
    QVERIFY(map);
    const maps::EntryBytes read = maps::readArchiveEntry(zeros, map->index, map->name);
    QCOMPARE(read.error, maps::text::ArchiveEntryTooDeep.arg("SEWER.MAP").arg(512));
    QVERIFY(read.bytes.isEmpty());
    // Unpacking the map alone the same.
    platform::StartFolder folder;
    QVERIFY(!folder.create(anyStartFolderBase));
    maps::StartFolderTarget target(folder);
    const maps::UnpackResult result = maps::unpackArchive(
        zeros, target, [](const maps::ArchiveEntry& e) { return e.name == "SEWER.MAP"; });
    QVERIFY(result.error);
    QVERIFY(result.written.isEmpty());
}

// libarchive 3.6.2 skips a solid 7z's first file wrongly when its length is
// a multiple of 64 KiB: the map after it must read all the same.
void TestArchiveReader::solidSevenZipReadsRight_data()
{
    QTest::addColumn<int>("first");
    QTest::newRow("64 KiB") << 64 * 1024;
    QTest::newRow("192 KiB") << 192 * 1024;
    QTest::newRow("100 kB") << 100'000;
}

void TestArchiveReader::solidSevenZipReadsRight()
{
    QFETCH(int, first);
    TestGame game;
    TestArchive archive;
    archive.format = Format::SevenZip;
    QByteArray data(first, '\0');
    for (int i = 0; i < first; ++i)
        data[i] = char((i * 7919) >> 5);
    const QByteArray map = QByteArray(3000, 'M') + "end";
    archive.add("DATA.GRP", data).add("SEWER.MAP", map).add("SEWER.TXT", "Title : Sewer\r\n");
    QVERIFY(archive.write(game.path("solid.7z")));
    const ArchiveContents contents = maps::listArchive(game.path("solid.7z"));
    QVERIFY(!contents.error);
    for (const char* name : {"SEWER.MAP", "SEWER.TXT"}) {
        const auto* entry = entryNamed(contents, name);
        QVERIFY(entry);
        const maps::EntryBytes read =
            maps::readArchiveEntry(game.path("solid.7z"), entry->index, entry->name);
        QVERIFY2(!read.error, qPrintable(*read.error));
        QCOMPARE(read.bytes, archive.entries[std::size_t(entry->index)].bytes);
    }
    platform::StartFolder folder;
    QVERIFY(!folder.create(anyStartFolderBase));
    maps::StartFolderTarget target(folder);
    const maps::UnpackResult result =
        maps::unpackArchive(game.path("solid.7z"), target,
                            [](const maps::ArchiveEntry& e) { return e.kind != EntryKind::Other; });
    QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
    QCOMPARE(result.written, (QStringList{"SEWER.MAP", "SEWER.TXT"}));
}

QTEST_GUILESS_MAIN(TestArchiveReader)
#include "tst_archive.moc"
