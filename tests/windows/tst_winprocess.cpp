#include "common/testgame.h"
#include "launch/startaktion.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/win32/commandline.h"

#include <QFile>
#include <QTest>

// The program start on Windows, against a recording duke3d.exe built with
// the tests: what the program's own start-up code makes of the command line
// is what counts.
class TestWinProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quoting_data();
    void quoting();
    void argumentsArriveWhole_data();
    void argumentsArriveWhole();
    void gameDirectoryBeforePath();
    void notStartable_data();
    void notStartable();
};

void TestWinProcess::quoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "-map"
                           << "-map";
    QTest::newRow("empty") << ""
                           << "\"\"";
    QTest::newRow("blank") << "C:\\DUKE 3D\\A.MAP"
                           << "\"C:\\DUKE 3D\\A.MAP\"";
    QTest::newRow("backslashes without a quote stay") << "C:\\DUKE3D\\\\A.MAP"
                                                      << "C:\\DUKE3D\\\\A.MAP";
    QTest::newRow("quote") << "a\"b"
                           << "\"a\\\"b\"";
    QTest::newRow("backslash before a quote") << "a\\\"b"
                                              << "\"a\\\\\\\"b\"";
    QTest::newRow("trailing backslash in quotes") << "C:\\DUKE 3D\\"
                                                  << "\"C:\\DUKE 3D\\\\\"";
}

void TestWinProcess::quoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(platform::quoteArgument(argument), quoted);
}

namespace {

// The game directory with the recorder as duke3d.exe in it.
void installRecorder(const TestGame& game, const QString& dir)
{
    game.mkdir(dir);
    QVERIFY(QFile::copy(QStringLiteral(RECORDER), game.path(dir + "/duke3d.exe")));
}

// What the recorder wrote: its working directory, then its arguments.
QStringList recording(const QString& dir)
{
    QFile file(platform::joinPath(dir, "recording.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    lines.removeLast(); // after the last line's end
    return lines;
}

} // namespace

void TestWinProcess::argumentsArriveWhole_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("map");
    QTest::newRow("plain") << "MAPS"
                           << "ARENA.MAP";
    QTest::newRow("blanks") << "my maps"
                            << "big arena.map";
    QTest::newRow("quote-like and shell characters") << "a'b %1 $x; &c"
                                                     << "x^y!.map";
    QTest::newRow("umlauts") << "Karten" << QString::fromUtf8("Größe.map");
    QTest::newRow("no map chosen: the folder with its backslash") << "maps"
                                                                  << "";
}

// The start as the main window makes it: the program in the game directory,
// "-map" and the map's path, each one argument whatever it holds.
void TestWinProcess::argumentsArriveWhole()
{
    QFETCH(QString, folder);
    QFETCH(QString, map);
    TestGame game;
    installRecorder(game, "game");
    game.mkdir("game/" + folder);
    launch::StartRequest request;
    request.dukeVerz = game.dukeVerz();
    request.dirPath = game.path("game\\" + folder);
    request.fileName = map;
    QCOMPARE(launch::Startaktion(request), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!recording(game.gameDir()).isEmpty(), 20000);
    const QString mapPath = request.dirPath + "\\" + map;
    QCOMPARE(recording(game.gameDir()), (QStringList{game.gameDir(), "-map", mapPath}));
}

// The game directory's program wins over one on PATH; without one there,
// PATH is searched.
void TestWinProcess::gameDirectoryBeforePath()
{
    TestGame game;
    installRecorder(game, "game");
    installRecorder(game, "onpath");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", game.path("onpath").toUtf8() + ";" + oldPath);
    QCOMPARE(platform::findProgram("DUKE3D.EXE", game.gameDir()).path,
             platform::joinPath(game.gameDir(), "duke3d.exe"));
    QVERIFY(QFile::remove(game.path("game/duke3d.exe")));
    QCOMPARE(platform::findProgram("duke3d.exe", game.gameDir()).path.toLower(),
             platform::joinPath(game.path("onpath"), "duke3d.exe").toLower());
    QVERIFY(!platform::startProgram("duke3d.exe", {"-map", "X.MAP"}, game.gameDir()));
    qputenv("PATH", oldPath);
    QTRY_VERIFY_WITH_TIMEOUT(!recording(game.gameDir()).isEmpty(), 20000);
    QCOMPARE(recording(game.gameDir()), (QStringList{game.gameDir(), "-map", "X.MAP"}));
}

void TestWinProcess::notStartable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    // A DOS program (no new-style header): 64-bit Windows cannot run it.
    QByteArray dos(64, '\0');
    dos[0] = 'M';
    dos[1] = 'Z';
    QTest::newRow("DOS program") << dos << int(platform::err::NotAProgram);
    QTest::newRow("text") << QByteArray("echo hi\r\n") << int(platform::err::NotAProgram);
    QTest::newRow("none") << QByteArray() << int(platform::err::ProgramNotFound);
}

void TestWinProcess::notStartable()
{
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    TestGame game;
    if (!content.isEmpty())
        game.write("game/DUKE3D.EXE", content);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", "C:\\windows\\system32");
    const auto error = platform::startProgram("duke3d.exe", {}, game.gameDir());
    qputenv("PATH", oldPath);
    QVERIFY(error);
    QCOMPARE(error->code, code);
}

QTEST_MAIN(TestWinProcess)
#include "tst_winprocess.moc"
