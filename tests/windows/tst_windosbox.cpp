#include "common/testgame.h"
#include "launch/dosboxstart.h"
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

// The DOS game on Windows: DOSBox for Windows found where its installer puts
// it or on PATH, and started with what it reads as it should, against a
// stand-in DOSBox.exe built with the tests that checks its command line,
// configuration files and drives as DOSBox 0.74-3 would (tests/windows/dosbox.cpp).
class TestWinDosBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void found_data();
    void found();
    void noDosBox();
    void startsThroughDosBox_data();
    void startsThroughDosBox();
    void commandLineAsDosBoxReadsIt_data();
    void commandLineAsDosBoxReadsIt();
};

namespace {

// Where DOSBox is looked for, all in the test's own folder: PATH, and the two
// program files folders (empty unless a test installs into them).
void searchOnly(Environment& env, const TestGame& game, const QString& pathDir = {})
{
    env.set("PATH", (pathDir.isEmpty() ? QString() : game.path(pathDir) + ";") +
                        QStringLiteral("C:\\windows\\system32"));
    env.set("ProgramFiles", game.path("Program Files"));
    env.set("ProgramFiles(x86)", game.path("Program Files (x86)"));
    game.mkdir("Program Files");
    game.mkdir("Program Files (x86)");
}

QString installDosBox(const TestGame& game, const QString& dir)
{
    game.mkdir(dir);
    const QString path = game.path(dir + "/DOSBox.exe");
    if (!QFile::copy(QStringLiteral(DOSBOX), path))
        return {};
    return path;
}

// A DOS program: "MZ" and no header of a newer format behind it.
QByteArray dosProgram()
{
    QByteArray program(64, '\0');
    program[0] = 'M';
    program[1] = 'Z';
    return program;
}

// What the stand-in recorded: "key value" lines.
struct Recording {
    QList<std::pair<QString, QString>> entries;
    QStringList values(const QString& key) const
    {
        QStringList found;
        for (const auto& [k, v] : entries)
            if (k == key)
                found.append(v);
        return found;
    }
    QString value(const QString& key) const { return values(key).value(0); }
};

Recording recording(const QString& dosbox)
{
    QFile file(QFileInfo(dosbox).absolutePath() + "/recording.txt");
    Recording out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype blank = line.indexOf(' ');
        out.entries.append({line.left(blank), blank < 0 ? QString() : line.mid(blank + 1)});
    }
    return out;
}

bool recorded(const QString& dosbox)
{
    return QFile::exists(QFileInfo(dosbox).absolutePath() + "/recording.txt");
}

// The path as GetShortPathNameW gives it.
QString shortPath(const QString& path)
{
    wchar_t buffer[MAX_PATH];
    const DWORD n = ::GetShortPathNameW(path.toStdWString().c_str(), buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? QString::fromWCharArray(buffer, int(n)) : QString();
}

QStringList startFolders(const TestGame& game)
{
    return QDir(game.path("local/Marvolt")).entryList({"start-*"}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

void TestWinDosBox::found_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("onPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("on PATH") << QStringList{"bin"} << "bin"
                             << "bin";
    QTest::newRow("the installer's folder in the 32-bit program files")
        << QStringList{"Program Files (x86)/DOSBox-0.74-3"} << ""
        << "Program Files (x86)/DOSBox-0.74-3";
    QTest::newRow("a 64-bit build in the program files")
        << QStringList{"Program Files/DOSBox-0.74-3"} << ""
        << "Program Files/DOSBox-0.74-3";
    QTest::newRow("the newest of two versions")
        << QStringList{"Program Files (x86)/DOSBox-0.74-3", "Program Files (x86)/DOSBox-0.74"}
        << "" << "Program Files (x86)/DOSBox-0.74-3";
    QTest::newRow("PATH before the install folder")
        << QStringList{"Program Files (x86)/DOSBox-0.74-3", "tools"} << "tools"
        << "tools";
    QTest::newRow("another program's folder is passed over")
        << QStringList{"Program Files (x86)/Games"} << "" << "";
}

void TestWinDosBox::found()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, onPath);
    QFETCH(QString, expected);
    TestGame game;
    Environment env;
    searchOnly(env, game, onPath);
    for (const QString& dir : installed)
        QVERIFY(!installDosBox(game, dir).isEmpty());
    const platform::ProgramLookup lookup = platform::findDosBox();
    if (expected.isEmpty()) {
        QVERIFY(lookup.error);
        return;
    }
    QCOMPARE(lookup.error, std::nullopt);
    QCOMPARE(lookup.path.toLower(), QDir::toNativeSeparators(game.path(expected + "/DOSBox.exe")).toLower());
}

// The DOS game without DOSBox: the message says what to install, and
// nothing is started or left behind.
void TestWinDosBox::noDosBox()
{
    TestGame game;
    Environment env;
    searchOnly(env, game);
    game.write("game/DUKE3D.EXE", dosProgram());
    game.write("game/ARENA.MAP", "map");
    launch::StartRequest request;
    request.dukeVerz = game.dukeVerz();
    request.dirPath = game.gameDir();
    request.fileName = "ARENA.MAP";
    const std::optional<QString> message = launch::Startaktion(request);
    QVERIFY(message);
    QCOMPARE(*message, game.gameDir() + "->Das Programm ist ein DOS-Programm; zum Starten wird "
                                        "DOSBox gebraucht (DOSBox für Windows von dosbox.com, "
                                        "installiert oder auf PATH)");
    QCOMPARE(startFolders(game), QStringList());
}

void TestWinDosBox::startsThroughDosBox_data()
{
    QTest::addColumn<QString>("gameFolder");
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("byShortPath"); // else through a junction
    QTest::newRow("plain") << "DUKE3D" << "ARENA.MAP" << true;
    QTest::newRow("blanks") << "Duke Nukem 3D" << "big arena.map" << true;
    QTest::newRow("%1 and $ in the map") << "Duke 3D" << "it's %1 $x.map" << true;
    QTest::newRow("umlauts and &") << "Spiele/Duke 3D" << QString::fromUtf8("Größe & co.map") << true;
    // A short name keeps what 8.3 allows, the quote among it: not plain for
    // DOSBox's shell.
    QTest::newRow("a quote in the game folder: no plain short path")
        << "It's Duke 3D" << "ARENA.MAP" << false;
}

// The start as the main window makes it: C: the game directory by its plain
// short path, else through a junction; D: the map's copy; none of the
// player's names on DOSBox's command line, which only this stand-in can show.
void TestWinDosBox::startsThroughDosBox()
{
    QFETCH(QString, gameFolder);
    QFETCH(QString, map);
    QFETCH(bool, byShortPath);
    TestGame game;
    Environment env;
    searchOnly(env, game, "bin");
    const QString dosbox = installDosBox(game, "bin");
    QVERIFY(!dosbox.isEmpty());
    game.write(gameFolder + "/DUKE3D.EXE", dosProgram());
    game.write(gameFolder + "/maps/" + map, "map bytes");
    const QString gameDir = QDir::toNativeSeparators(game.path(gameFolder));
    launch::StartRequest request;
    request.dukeVerz = gameDir + "\\";
    request.dirPath = gameDir + "\\maps";
    request.fileName = map;

    const std::optional<QString> message = launch::Startaktion(request);
    if (!byShortPath && underWine()) {
        // What Windows would do: a junction. Wine makes none, and the start
        // stops there.
        QCOMPARE(message,
                 gameDir + "->" + platform::makeError(platform::err::NoJunction).message);
        QCOMPARE(startFolders(game), QStringList());
        QVERIFY(!recorded(dosbox));
        QSKIP("Wine 8 makes no junctions (FSCTL_SET_REPARSE_POINT is not implemented); checked "
              "here: the start fails with its message, starts nothing and leaves no start folder");
    }
    QCOMPARE(message, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(recorded(dosbox), 20000);
    const Recording got = recording(dosbox);
    QCOMPARE(got.values("fault"), QStringList());
    const QString cwd = got.value("cwd");
    QVERIFY2(cwd.contains("\\Marvolt\\start-", Qt::CaseInsensitive), qPrintable(cwd));
    QVERIFY(got.values("arg").contains("-noconsole"));
    const QStringList drives = got.values("drive");
    QCOMPARE(drives.size(), 2);
    if (byShortPath)
        QCOMPARE(drives.at(0).toLower(), "c " + shortPath(gameDir).toLower());
    else
        QCOMPARE(drives.at(0).toLower(), "c " + cwd.toLower() + "\\game");
    QCOMPARE(drives.at(1).toLower(), "d " + cwd.toLower() + "\\map");
    QCOMPARE(got.values("run"), QStringList{"DUKE3D.EXE -map D:\\" + launch::dosMapName(map)});
    QCOMPARE(got.value("map"), QByteArray("map bytes").toHex());
    const QString line = got.value("line");
    QVERIFY2(!line.contains(gameDir, Qt::CaseInsensitive), qPrintable(line));
    if (launch::dosMapName(map) != map)
        QVERIFY2(!line.contains(map, Qt::CaseInsensitive), qPrintable(line));
    // Once DOSBox has ended, the next start's clean-up takes its folder.
    QTRY_VERIFY_WITH_TIMEOUT((platform::removeEndedStartFolders(), startFolders(game).isEmpty()),
                             20000);
    QCOMPARE(game.read(gameFolder + "/maps/" + map), "map bytes");
    QCOMPARE(game.read(gameFolder + "/DUKE3D.EXE"), dosProgram());
}

void TestWinDosBox::commandLineAsDosBoxReadsIt_data()
{
    QTest::addColumn<QString>("localAppData");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("localConf");
    QTest::addColumn<QString>("mapName");
    QTest::newRow("one player") << "local" << false << false << "MYMAP.MAP";
    QTest::newRow("a user name with a blank and an umlaut")
        << QString::fromUtf8("Hans Müller/AppData/Local") << false << false << "MYMAP.MAP";
    QTest::newRow("network game, the player's own configuration")
        << "local" << true << false << "MYMAP.MAP";
    QTest::newRow("network game, dosbox.conf in the game directory")
        << "local" << true << true << "MYMAP.MAP";
    // "-map D:\" ends in a backslash, which SDL 1.2 reads as escaping a
    // closing quote: the rest of the command line would run into it.
    QTest::newRow("no map chosen: the command ends in a backslash")
        << "local" << false << false << "";
}

// What Wine can try of a DOSBox start: Marvolt's start folder and DOSBox's
// arguments, started as the start does it, with a copy of the game's program
// where Windows has the junction to the game directory.
void TestWinDosBox::commandLineAsDosBoxReadsIt()
{
    QFETCH(QString, localAppData);
    QFETCH(bool, network);
    QFETCH(bool, localConf);
    QFETCH(QString, mapName);
    TestGame game;
    Environment env;
    game.mkdir(localAppData);
    env.set("LOCALAPPDATA", QDir::toNativeSeparators(game.path(localAppData)));
    const QString dosbox = installDosBox(game, "Program Files (x86)/DOSBox-0.74-3");
    QVERIFY(!dosbox.isEmpty());
    const QString program = network ? "COMMIT.EXE" : "DUKE3D.EXE";
    game.write("Duke Nukem 3D/" + program, dosProgram());
    game.write("Duke Nukem 3D/maps/my map.map", "map bytes");
    const QString gameDir = QDir::toNativeSeparators(game.path("Duke Nukem 3D"));

    platform::StartFolder folder;
    QCOMPARE(folder.create(&launch::isPlainHostPath), std::nullopt);
    QCOMPARE(folder.addDirectory("game"), std::nullopt);
    QVERIFY(QFile::copy(game.path("Duke Nukem 3D/" + program), folder.path() + "\\game\\" + program));
    QCOMPARE(folder.addDirectory("map"), std::nullopt);
    QCOMPARE(folder.addLink("map\\MYMAP.MAP", gameDir + "\\maps\\my map.map"), std::nullopt);
    launch::DosBoxCall call;
    call.folder = folder.path();
    call.program = program;
    call.mapName = mapName;
    call.network = network;
    call.localConf = localConf;
    // The start copies a trusted dosbox.conf of the game directory into its
    // folder; DOSBox never reads the game directory's on its own.
    if (localConf)
        QCOMPARE(folder.addFile("dosbox.conf", "[cpu]\r\ncycles=max\r\n"), std::nullopt);
    if (network) {
        QCOMPARE(folder.addFile("ipx.conf", "[ipx]\nipx=true\n"), std::nullopt);
        call.ipxnet = launch::ipxnetCommand(*launch::pruefeNetzSpiel(false, "192.168.0.10", "21300").spiel);
    }
    QCOMPARE(platform::startDosBox({dosbox, std::nullopt}, platform::DosBoxCommandLine::Sdl12,
                                   launch::dosboxArguments(call), folder.path(),
                                   folder.lockFd()),
             std::nullopt);
    folder.handOver();

    QTRY_VERIFY_WITH_TIMEOUT(recorded(dosbox), 20000);
    const Recording got = recording(dosbox);
    QCOMPARE(got.values("fault"), QStringList());
    QCOMPARE(got.value("cwd").toLower(), folder.path().toLower());
    QCOMPARE(got.values("drive"),
             (QStringList{"c " + folder.path() + "\\game", "d " + folder.path() + "\\map"}));
    QCOMPARE(got.values("run"), QStringList{program + " -map D:\\" + mapName});
    QCOMPARE(got.values("map"),
             mapName.isEmpty() ? QStringList() : QStringList{QByteArray("map bytes").toHex()});
    QStringList confs;
    if (network)
        confs = QStringList{folder.path() + "\\ipx.conf"};
    if (localConf)
        confs.prepend(folder.path() + "\\dosbox.conf");
    QCOMPARE(got.values("conf"), confs);
    QCOMPARE(got.values("arg").contains("-userconf"), !localConf);
    QVERIFY(got.values("arg").contains("-noconsole"));
}

QTEST_MAIN(TestWinDosBox)
#include "tst_windosbox.moc"
