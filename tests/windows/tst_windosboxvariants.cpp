#include "common/testgame.h"
#include "launch/dosboxstart.h"
#include "launch/dosboxvariant.h"
#include "launch/engines.h"
#include "launch/netzwerkspiel.h"
#include "launch/startaktion.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/startfolder.h"
#include "environment.h"
#include "wine.h"

#include <QDir>
#include <QFile>
#include <QTest>

// DOSBox Staging and DOSBox-X on Windows: found where their installers put
// them or on PATH, named by their version information, and given each its
// own line, quoted by the rules its start-up code reads it with, against
// stand-ins built with the tests that check them as the real ones would
// (tests/windows/dosbox.cpp).
using launch::DosBoxVariant;
// Lets the enum travel in a QVariant, which is how QTest hands a column's value from a _data
// function to QFETCH.
Q_DECLARE_METATYPE(launch::DosBoxVariant)

class TestWinDosBoxVariants : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest pairs a slot with its rows by name: found_data fills the table for found and is not
    // run as a test itself. Renaming one of a pair without the other leaves the test without its
    // rows.
    void found_data();
    void found();
    void lines_data();
    void lines();
    void argumentsArriveWhole_data();
    void argumentsArriveWhole();
    void gameFolders_data();
    void gameFolders();
};

namespace {

// Classic leaves the switch and takes the last return, so the function gives a path for any value
// while the switch still names each variant.
QString standInOf(DosBoxVariant variant)
{
    switch (variant) {
    case DosBoxVariant::Staging:
        return QStringLiteral(DOSBOX_STAGING);
    case DosBoxVariant::X:
        return QStringLiteral(DOSBOX_X);
    case DosBoxVariant::Classic:
        break;
    }
    return QStringLiteral(DOSBOX);
}

// Staging and 0.74 share one file name, so the name alone cannot tell them apart, and the two
// cannot be installed into the same folder.
QString fileNameOf(DosBoxVariant variant)
{
    return variant == DosBoxVariant::X ? QStringLiteral("dosbox-x.exe")
                                       : QStringLiteral("DOSBox.exe");
}

// Where DOSBox is looked for, all in the test's own folder: PATH, and the two
// program files folders.
void searchOnly(Environment& env, const TestGame& game, const QString& pathDir = {})
{
    // The separator is added only with a folder before it: "tools" gives the test's tools folder,
    // ";" and system32, while an empty pathDir gives system32 alone and no empty PATH entry.
    env.set("PATH", (pathDir.isEmpty() ? QString() : game.path(pathDir) + ";") +
                        QStringLiteral("C:\\windows\\system32"));
    env.set("ProgramFiles", game.path("Program Files"));
    env.set("ProgramFiles(x86)", game.path("Program Files (x86)"));
    env.set("SystemDrive", QString());
    game.mkdir("Program Files");
    game.mkdir("Program Files (x86)");
}

// Gives the path of the copy, or an empty string if copying failed, which the callers check before
// going on. QFile::copy does not overwrite, so a second install of the same file name into one
// folder fails too.
QString install(const TestGame& game, DosBoxVariant variant, const QString& dir)
{
    game.mkdir(dir);
    const QString path = game.path(dir + "/" + fileNameOf(variant));
    return QFile::copy(standInOf(variant), path) ? path : QString();
}

// 64 bytes are the size of the MZ header, whose last four bytes give the offset of a newer header.
// Left at zero they point to none, so the file counts as a plain DOS program.
QByteArray dosProgram()
{
    QByteArray program(64, '\0');
    program[0] = 'M';
    program[1] = 'Z';
    return program;
}

// What the stand-in recorded: "key value" lines.
struct Recording {
    // Kept as a list in the order of the file, not as a map: keys such as arg, drive and conf come
    // more than once, and the tests compare their order as well.
    QList<std::pair<QString, QString>> entries;
    QStringList values(const QString& key) const
    {
        QStringList found;
        for (const auto& [k, v] : entries)
            if (k == key)
                found.append(v);
        return found;
    }
    // The first value of the key, or an empty string if the key was not recorded, as QList::value
    // does not fail beyond the end.
    QString value(const QString& key) const { return values(key).value(0); }
};

// The recording lies beside the program and not in its working directory, so it is found without
// knowing the start folder.
QString recordingFile(const QString& dosbox)
{
    return QFileInfo(dosbox).absolutePath() + "/recording.txt";
}

// A file that cannot be opened gives an empty recording, not an error, so callers wait for the
// file first.
Recording recording(const QString& dosbox)
{
    QFile file(recordingFile(dosbox));
    Recording out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        // Only the first blank separates: "run DUKE3D.EXE -map D:\MYMAP.MAP" has the key "run" and
        // keeps the later blanks in its value. Without a blank the index is -1, for which left()
        // returns the whole line as the key, with an empty value.
        const qsizetype blank = line.indexOf(' ');
        out.entries.append({line.left(blank), blank < 0 ? QString() : line.mid(blank + 1)});
    }
    return out;
}

// GetShortPathNameW returns 0 on failure, as for a path that does not exist, and the size it needs
// if the buffer is too small. Both give an empty string here, so the folder has to be created
// before this is called.
QString shortPath(const QString& path)
{
    wchar_t buffer[MAX_PATH];
    const DWORD n = ::GetShortPathNameW(path.toStdWString().c_str(), buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? QString::fromWCharArray(buffer, int(n)) : QString();
}

// Skips the search by passing a lookup that already holds the path and no error. The variant
// decides by which rules startDosBox quotes the arguments.
std::optional<platform::RunTimeError> startAs(DosBoxVariant variant, const QString& dosbox,
                                              const QStringList& arguments, const QString& dir,
                                              int fd)
{
    return platform::startDosBox({dosbox, std::nullopt}, launch::dosBoxCommandLine(variant),
                                 arguments, dir, fd);
}

} // namespace

void TestWinDosBoxVariants::found_data()
{
    // variants and dirs belong together by index. names and stored must be written in sorted
    // order, because found() sorts what it gets: "DOSBox Staging" stands before "DOSBox-X", as a
    // blank sorts before a hyphen.
    QTest::addColumn<QList<DosBoxVariant>>("variants");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QString>("onPath");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("Staging in its installer's folder")
        << QList{DosBoxVariant::Staging} << QStringList{"Program Files/DOSBox Staging"} << ""
        << QStringList{"DOSBox Staging 0.82.2"} << QStringList{"dosbox-staging"};
    QTest::newRow("Staging on PATH")
        << QList{DosBoxVariant::Staging} << QStringList{"tools"} << "tools"
        << QStringList{"DOSBox Staging 0.82.2"} << QStringList{"dosbox-staging"};
    QTest::newRow("DOSBox-X in its installer's folder")
        << QList{DosBoxVariant::X} << QStringList{"Program Files/DOSBox-X"} << ""
        << QStringList{"DOSBox-X 2026.08.02"} << QStringList{"dosbox-x"};
    QTest::newRow("DOSBox-X on PATH")
        << QList{DosBoxVariant::X} << QStringList{"tools"} << "tools"
        << QStringList{"DOSBox-X 2026.08.02"} << QStringList{"dosbox-x"};
    // 0.74's stand-in carries no version information.
    QTest::newRow("all three, each in its folder")
        << QList{DosBoxVariant::Classic, DosBoxVariant::Staging, DosBoxVariant::X}
        << QStringList{"Program Files (x86)/DOSBox-0.74-3", "Program Files/DOSBox Staging",
                       "Program Files/DOSBox-X"}
        << "" << QStringList{"DOSBox", "DOSBox Staging 0.82.2", "DOSBox-X 2026.08.02"}
        << QStringList{"dosbox-0.74", "dosbox-staging", "dosbox-x"};
}

// Each found, and named as Spielprogramm lists it.
void TestWinDosBoxVariants::found()
{
    QFETCH(QList<DosBoxVariant>, variants);
    QFETCH(QStringList, dirs);
    QFETCH(QString, onPath);
    QFETCH(QStringList, names);
    QFETCH(QStringList, stored);
    TestGame game;
    Environment env;
    searchOnly(env, game, onPath);
    for (qsizetype i = 0; i < variants.size(); ++i)
        QVERIFY(!install(game, variants.at(i), dirs.at(i)).isEmpty());
    QStringList gotNames, gotStored;
    for (const launch::Engine& engine : launch::installedDosBoxes()) {
        gotNames.append(engine.name);
        gotStored.append(engine.stored);
        // One expected origin serves the whole row, because a row installs either on PATH or in
        // the program files folders, never in both.
        QCOMPARE(engine.origin, onPath.isEmpty() ? launch::Origin::Installed : launch::Origin::Path);
    }
    // The order in which the search lists them is not part of this test. Comparing whole lists
    // still catches a DOSBox too many or one listed twice.
    gotNames.sort();
    gotStored.sort();
    QCOMPARE(gotNames, names);
    QCOMPARE(gotStored, stored);
}

void TestWinDosBoxVariants::lines_data()
{
    QTest::addColumn<DosBoxVariant>("variant");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("localConf");
    // localConf stands for a dosbox.conf from the game directory, playerConf for the variant's own
    // file under the player's local folder. The rows with both set show where the variants differ:
    // Staging reads the two, DOSBox-X only the first.
    QTest::addColumn<bool>("playerConf");
    QTest::newRow("Staging alone, the player's own conf")
        << DosBoxVariant::Staging << false << false << true;
    QTest::newRow("Staging, network, the game directory's conf as well")
        << DosBoxVariant::Staging << true << true << true;
    QTest::newRow("Staging, no conf at all") << DosBoxVariant::Staging << false << false << false;
    QTest::newRow("DOSBox-X alone, its own conf") << DosBoxVariant::X << false << false << true;
    QTest::newRow("DOSBox-X, network, the game directory's conf instead of its own")
        << DosBoxVariant::X << true << true << true;
    QTest::newRow("DOSBox-X, network, no conf") << DosBoxVariant::X << true << false << false;
}

// The line each gets, read as each reads it: its options, the confs it
// reads, the drives, the ipxnet command where it keeps it, the program run,
// and that it quits after it. The player's folder has a blank and an umlaut
// in it, which SDL2 carries.
void TestWinDosBoxVariants::lines()
{
    QFETCH(DosBoxVariant, variant);
    QFETCH(bool, network);
    QFETCH(bool, localConf);
    QFETCH(bool, playerConf);
    TestGame game;
    Environment env;
    const QString local = QString::fromUtf8("Hans Müller/AppData/Local");
    game.mkdir(local);
    env.set("LOCALAPPDATA", QDir::toNativeSeparators(game.path(local)));
    const QString dosbox = install(game, variant, "Program Files/DOSBox");
    QVERIFY(!dosbox.isEmpty());
    // Relative to the test's folder, because the same string serves to write the file and, further
    // down, to build the path expected among the confs.
    const QString ownConf = variant == DosBoxVariant::X ? local + "/DOSBox-X/dosbox-x.conf"
                                                        : local + "/DOSBox/dosbox-staging.conf";
    if (playerConf)
        game.write(ownConf, "[cpu]\r\ncycles=auto\r\n");
    const QString program = network ? "COMMIT.EXE" : "DUKE3D.EXE";

    // The folder is filled with real directories and files where a start would link to the game
    // directory, so this test needs no junction and runs under Wine as well.
    platform::StartFolder folder;
    QCOMPARE(folder.create(&launch::isPlainHostPath), std::nullopt);
    QCOMPARE(folder.addDirectory("game"), std::nullopt);
    QCOMPARE(folder.addFile("game\\" + program, dosProgram()), std::nullopt);
    QCOMPARE(folder.addDirectory("map"), std::nullopt);
    QCOMPARE(folder.addFile("map\\MYMAP.MAP", "map bytes"), std::nullopt);
    launch::DosBoxCall call;
    call.folder = folder.path();
    call.program = program;
    call.mapName = "MYMAP.MAP";
    call.network = network;
    call.localConf = localConf;
    call.variant = variant;
    // Asked only after LOCALAPPDATA is set and the file is written or left out: the result must be
    // empty exactly when the player has no configuration.
    call.playerConf = launch::playerDosBoxConf({variant, {}}, {});
    QCOMPARE(call.playerConf.isEmpty(), !playerConf);
    if (localConf)
        QCOMPARE(folder.addFile("dosbox.conf", "[cpu]\r\ncycles=max\r\n"), std::nullopt);
    if (network) {
        QCOMPARE(folder.addFile("ipx.conf", "[ipx]\nipx=true\n"), std::nullopt);
        call.ipxnet = launch::ipxnetCommand(
            *launch::pruefeNetzSpiel(false, "192.168.0.10", "21300").spiel);
    }
    QCOMPARE(startAs(variant, dosbox, launch::dosboxArguments(call), folder.path(),
                     folder.lockFd()),
             std::nullopt);
    // Comes after the start has succeeded, since a failed QCOMPARE leaves the test before this
    // line. folder.path() is still needed below for the expected values.
    folder.handOver();

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordingFile(dosbox)), 20000);
    const Recording got = recording(dosbox);
    QCOMPARE(got.values("fault"), QStringList());
    QCOMPARE(got.value("cwd").toLower(), folder.path().toLower());
    QCOMPARE(got.values("drive"),
             (QStringList{"c " + folder.path() + "\\game", "d " + folder.path() + "\\map"}));
    QCOMPARE(got.values("run"), QStringList{program + " -map D:\\MYMAP.MAP"});
    QCOMPARE(got.values("map"), QStringList{QByteArray("map bytes").toHex()});
    // The order counts. With all three set, Staging gets its own file, then dosbox.conf, then
    // ipx.conf; DOSBox-X gets only the last two. ipx.conf comes last, so its setting is read after
    // those of the others.
    QStringList confs;
    if (playerConf && (variant == DosBoxVariant::Staging || !localConf))
        confs.append(QDir::toNativeSeparators(game.path(ownConf)));
    if (localConf)
        confs.append(folder.path() + "\\dosbox.conf");
    if (network)
        confs.append(folder.path() + "\\ipx.conf");
    QCOMPARE(got.values("conf"), confs);
    const QStringList args = got.values("arg");
    QCOMPARE(args.contains("-noconsole"), variant == DosBoxVariant::Staging);
    if (variant == DosBoxVariant::Staging) {
        // Staging's two switches must stand directly behind the first argument. It quits through
        // the --exit switch at the very end, so a bare "exit" command must not appear.
        QCOMPARE(args.mid(1, 2), (QStringList{"--noprimaryconf", "--nolocalconf"}));
        QCOMPARE(args.last(), "--exit");
        QVERIFY(!args.contains("exit"));
    } else {
        QCOMPARE(args.first(), "-nopromptfolder");
        // DOSBox-X is told to quit twice, by the command "exit" as the last one run and by the
        // switch after it.
        QCOMPARE(args.mid(args.size() - 3), (QStringList{"-c", "exit", "-exit"}));
        // The limit counts the closing "exit" too, so at most ten commands are left for the
        // drives, the network and the game.
        QVERIFY(args.count("-c") <= 11);
    }
    if (network)
        QCOMPARE(got.values("ipxnet"),
                 QStringList{(variant == DosBoxVariant::X ? "Z:\\SYSTEM\\IPXNET.COM"
                                                          : "Z:\\IPXNET.COM") +
                             QStringLiteral(" connect 192.168.0.10 21300")});
}

void TestWinDosBoxVariants::argumentsArriveWhole_data()
{
    QTest::addColumn<DosBoxVariant>("variant");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("carried");
    const QString finalBackslash = "C:\\Spiele\\Duke 3D\\";
    const QString escapedQuote = "say a\\\"b c";
    const QString backslashes = "two\\\\ back\\\\slashes\\\\";
    for (const DosBoxVariant variant : {DosBoxVariant::Staging, DosBoxVariant::X}) {
        const QByteArray name = launch::dosBoxDisplayName({variant, {}}).toUtf8();
        QTest::newRow(name + ": a blank and a final backslash")
            << variant << finalBackslash << true;
        QTest::newRow(name + ": a backslash before a quote") << variant << escapedQuote << true;
        QTest::newRow(name + ": runs of backslashes") << variant << backslashes << true;
        QTest::newRow(name + ": beyond the ANSI code page")
            << variant << QString::fromUtf8("Größe Ωmega") << true;
    }
    // SDL 1.2 cannot end a quoted argument in a backslash.
    QTest::newRow("0.74: a blank and a final backslash")
        << DosBoxVariant::Classic << finalBackslash << false;
    QTest::newRow("0.74: a backslash before a quote")
        << DosBoxVariant::Classic << escapedQuote << true;
}

// Each argument arrives as it was given, split as that DOSBox splits its
// command line, or is refused before anything starts.
void TestWinDosBoxVariants::argumentsArriveWhole()
{
    QFETCH(DosBoxVariant, variant);
    QFETCH(QString, argument);
    QFETCH(bool, carried);
    TestGame game;
    const QString dosbox = install(game, variant, "DOSBox");
    QVERIFY(!dosbox.isEmpty());
    game.mkdir("run");
    // The argument stands between others on purpose: if its closing quote were lost, "-conf" and
    // "after" would run into it, and if it were split, there would be more than four.
    const QStringList arguments{"--conf", argument, "-conf", "after"};
    // No start folder is involved here, so -1 stands in place of a lock descriptor.
    const std::optional<platform::RunTimeError> error =
        startAs(variant, dosbox, arguments, QDir::toNativeSeparators(game.path("run")), -1);
    if (!carried) {
        QCOMPARE(error.has_value(), true);
        QCOMPARE(error->code, platform::err::BadFileName);
        // That nothing starts cannot be polled for, so a program started by mistake gets half a
        // second to write its recording before the check.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(recordingFile(dosbox)));
        return;
    }
    QCOMPARE(error, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordingFile(dosbox)), 20000);
    QCOMPARE(recording(dosbox).values("arg"), arguments);
}

void TestWinDosBoxVariants::gameFolders_data()
{
    QTest::addColumn<DosBoxVariant>("variant");
    QTest::addColumn<QString>("gameFolder");
    QTest::addColumn<QString>("map");
    for (const DosBoxVariant variant : {DosBoxVariant::Staging, DosBoxVariant::X}) {
        const QByteArray name = launch::dosBoxDisplayName({variant, {}}).toUtf8();
        QTest::newRow(name + ": blanks") << variant << "Duke Nukem 3D" << "big arena.map";
        // PATH is set in the environment, so if anything on the way expanded %PATH%, the folder
        // would come out as another one. "%1" and "$x" in the map's name try the same for
        // placeholders and shell variables.
        QTest::newRow(name + ": % and $") << variant << "Duke %PATH% 3D" << "it's %1 $x.map";
        QTest::newRow(name + ": an apostrophe and an umlaut")
            << variant << QString::fromUtf8("Spiele/Duke's Größe") << "ARENA.MAP";
    }
}

// The start as the main window makes it, with only that DOSBox installed: it
// is the one the automatic order takes, and it reads what it must.
void TestWinDosBoxVariants::gameFolders()
{
    QFETCH(DosBoxVariant, variant);
    QFETCH(QString, gameFolder);
    QFETCH(QString, map);
    TestGame game;
    Environment env;
    // Without a folder for PATH only system32 is searched there, which leaves the one DOSBox
    // installed below as the only one of the test's own to find.
    searchOnly(env, game);
    const QString dosbox = install(game, variant,
                                   variant == DosBoxVariant::X ? "Program Files/DOSBox-X"
                                                               : "Program Files/DOSBox Staging");
    QVERIFY(!dosbox.isEmpty());
    game.write(gameFolder + "/DUKE3D.EXE", dosProgram());
    game.write(gameFolder + "/maps/" + map, "map bytes");
    const QString gameDir = QDir::toNativeSeparators(game.path(gameFolder));
    launch::StartRequest request;
    // The two directories differ in form: dukeVerz ends in a backslash, dirPath does not.
    request.dukeVerz = gameDir + "\\";
    request.dirPath = gameDir + "\\maps";
    request.fileName = map;
    const std::optional<QString> message = launch::Startaktion(request);
    const QString plain = shortPath(gameDir);
    // Only a short path that is not plain, such as one that keeps the apostrophe, needs a
    // junction. Under Wine the message is still compared before the row is skipped, so a start
    // failing for another reason does not pass as skipped.
    if (!launch::isPlainHostPath(plain) && underWine()) {
        QCOMPARE(message, gameDir + "->" + platform::makeError(platform::err::NoJunction).message);
        QSKIP("Wine 8 makes no junctions: the start fails with its message");
    }
    QCOMPARE(message, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordingFile(dosbox)), 20000);
    const Recording got = recording(dosbox);
    QCOMPARE(got.values("fault"), QStringList());
    // value() takes the first drive recorded, which is C:. Both sides are put in lower case
    // because Windows paths do not depend on case.
    QCOMPARE(got.value("drive").toLower(), "c " + plain.toLower());
    QCOMPARE(got.values("run"), QStringList{"DUKE3D.EXE -map D:\\" + launch::dosMapName(map)});
    QCOMPARE(got.value("map"), QByteArray("map bytes").toHex());
    // The player's own map must still hold its bytes after the run.
    QCOMPARE(game.read(gameFolder + "/maps/" + map), "map bytes");
}

// The class is declared in this source file, so the code moc generates for it has to be included
// here, after the declaration.
QTEST_MAIN(TestWinDosBoxVariants)
#include "tst_windosboxvariants.moc"
