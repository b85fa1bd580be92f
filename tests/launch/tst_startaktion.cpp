#include "common/testgame.h"
#include "launch/fakeprogram.h"
#include "launch/startaktion.h"
#include "platform/paths.h"
#include "platform/runtimeerror.h"

#include <QDir>
#include <QTest>

#include <unistd.h>

using launch::StartRequest;
namespace err = platform::err;

namespace {

QString canonical(const QString& dir)
{
    return QDir(dir).canonicalPath();
}

QString errorText(int code)
{
    return platform::makeError(code).message;
}

// The start's message box text, or a marker when there is none.
const QString NoMessage = QStringLiteral("(no message)");
QString runStart(const StartRequest& request)
{
    return launch::Startaktion(request).value_or(NoMessage);
}

// The value of `key` in section Commit, as the launcher would read it, and
// how many lines of the section hold that key.
struct KeyInCommit {
    QByteArray value;
    int lines = 0;
};

QByteArray sectionOf(const QByteArray& line, const QByteArray& current)
{
    const QByteArray t = line.trimmed();
    return t.startsWith('[') && t.endsWith(']') ? t.mid(1, t.size() - 2).toLower() : current;
}

QByteArray keyOf(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.left(eq).trimmed().toUpper();
}

KeyInCommit commitKey(const QByteArray& file, const QByteArray& key)
{
    KeyInCommit found;
    QByteArray section;
    for (const QByteArray& line : file.split('\n')) {
        section = sectionOf(line, section);
        if (section == "commit" && keyOf(line) == key) {
            found.value = line.mid(line.indexOf('=') + 1).trimmed();
            ++found.lines;
        }
    }
    return found;
}

// Every line except NUMPLAYERS and COMMTYPE of section Commit, bytes as they stand.
QByteArrayList otherLines(const QByteArray& file)
{
    QByteArrayList lines;
    QByteArray section;
    for (const QByteArray& line : file.split('\n')) {
        section = sectionOf(line, section);
        const QByteArray key = keyOf(line);
        if (section == "commit" && (key == "NUMPLAYERS" || key == "COMMTYPE"))
            continue;
        lines.append(line);
    }
    return lines;
}

// The names in `dir` that spell commit.dat in any case.
QStringList commitFiles(const QString& dir)
{
    QStringList names;
    const QStringList entries = QDir(dir).entryList(QDir::Files);
    for (const QString& name : entries)
        if (name.compare(QStringLiteral("commit.dat"), Qt::CaseInsensitive) == 0)
            names.append(name);
    return names;
}

// A launcher's own Commit.dat as a DOS install has it: CRLF lines, blanks
// around '=', keys of other sections with the same names.
const QByteArray DosCommitDat = "; COMMIT.DAT written by SETUP\r\n"
                                "[Commit]\r\n"
                                "COMMTYPE = 1\r\n"
                                "COMMPORT = 2\r\n"
                                "NUMPLAYERS = 2\r\n"
                                "PHONENUMBER = \"555 1234\"\r\n"
                                "\r\n"
                                "[ModemSetup]\r\n"
                                "NUMPLAYERS = 8\r\n"
                                "INITSTRING = ATZ\r\n";

} // namespace

class TestStartaktion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void start_data();
    void start();
    void commitDat_data();
    void commitDat();
    void commitDatThroughALink_data();
    void commitDatThroughALink();
    void mapArgument_data();
    void mapArgument();
    void rememberedError_data();
    void rememberedError();
    void failedStart_data();
    void failedStart();
};

void TestStartaktion::start_data()
{
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<QString>("programFile"); // below the test root
    QTest::addColumn<QString>("started");     // which record appears

    QTest::newRow("alone") << 0 << QStringLiteral("game/duke3d.exe") << QStringLiteral("duke3d");
    QTest::newRow("alone, DOS capitals")
        << 0 << QStringLiteral("game/DUKE3D.EXE") << QStringLiteral("duke3d");
    QTest::newRow("alone, found on PATH")
        << 0 << QStringLiteral("bin/duke3d.exe") << QStringLiteral("duke3d");
    QTest::newRow("network") << 1 << QStringLiteral("game/commit.exe") << QStringLiteral("commit");
    QTest::newRow("network, grayed switch")
        << 2 << QStringLiteral("game/COMMIT.EXE") << QStringLiteral("commit");
    QTest::newRow("network, found on PATH")
        << 1 << QStringLiteral("bin/commit.exe") << QStringLiteral("commit");
}

void TestStartaktion::start()
{
    QFETCH(int, netzwerk);
    QFETCH(QString, programFile);
    QFETCH(QString, started);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    game.mkdir(QStringLiteral("game/MAPS"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QString record = game.path(QStringLiteral("rec-") + started);
    fake::writeProgram(game.path(programFile), record);
    // The other program is there too and must stay untouched.
    const QString other =
        started == QStringLiteral("duke3d") ? QStringLiteral("commit") : QStringLiteral("duke3d");
    fake::writeProgram(game.path(QStringLiteral("game/") + other + QStringLiteral(".exe")),
                       game.path(QStringLiteral("rec-") + other));

    const StartRequest request{game.dukeVerz(), netzwerk, QStringLiteral("4"),
                               game.path(QStringLiteral("game/MAPS")), QStringLiteral("ARENA.MAP")};
    QCOMPARE(runStart(request), NoMessage);

    QTRY_VERIFY(fake::hasRecord(record));
    const fake::Record got = fake::readRecord(record);
    QCOMPARE(got.args, (QByteArrayList{"-map", platform::encodeName(game.path(
                                                   QStringLiteral("game/MAPS/ARENA.MAP")))}));
    QCOMPARE(got.cwd, canonical(game.gameDir()).toLocal8Bit());
    QCOMPARE(platform::currentDirectory(), canonical(game.gameDir()));
    QVERIFY(!fake::hasRecord(game.path(QStringLiteral("rec-") + other)));

    const QByteArray commit = game.read(QStringLiteral("game/Commit.dat"));
    if (netzwerk == 0) {
        QCOMPARE(commitFiles(game.gameDir()), QStringList());
    } else {
        QCOMPARE(commitKey(commit, "NUMPLAYERS").value, QByteArray("4"));
        QCOMPARE(commitKey(commit, "COMMTYPE").value, QByteArray("3"));
    }
}

void TestStartaktion::commitDat_data()
{
    QTest::addColumn<QString>("existingName"); // empty: no file before
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("launcherPresent");

    QTest::newRow("created when missing") << QString() << QByteArray() << true;
    QTest::newRow("DOS file kept") << QStringLiteral("Commit.dat") << DosCommitDat << true;
    QTest::newRow("capitals used, no second file")
        << QStringLiteral("COMMIT.DAT") << DosCommitDat << true;
    QTest::newRow("without the keys")
        << QStringLiteral("commit.dat") << QByteArray("[Commit]\nSOCKETNUMBER=34889\n") << true;
    QTest::newRow("written also when the start fails")
        << QStringLiteral("Commit.dat") << DosCommitDat << false;
}

void TestStartaktion::commitDat()
{
    QFETCH(QString, existingName);
    QFETCH(QByteArray, before);
    QFETCH(bool, launcherPresent);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QString record = game.path(QStringLiteral("rec"));
    if (launcherPresent)
        fake::writeProgram(game.path(QStringLiteral("game/commit.exe")), record);
    if (!existingName.isEmpty())
        game.write(QStringLiteral("game/") + existingName, before);

    const StartRequest request{game.dukeVerz(), 1, QStringLiteral("4"), game.gameDir(),
                               QStringLiteral("E1L1.MAP")};
    const QString message = runStart(request);
    if (launcherPresent) {
        QCOMPARE(message, NoMessage);
        QTRY_VERIFY(fake::hasRecord(record));
    } else {
        QCOMPARE(message, canonical(game.gameDir()) + QStringLiteral("->") +
                              errorText(err::ProgramNotFound));
    }

    const QString name = existingName.isEmpty() ? QStringLiteral("Commit.dat") : existingName;
    QCOMPARE(commitFiles(game.gameDir()), QStringList{name});
    const QByteArray after = game.read(QStringLiteral("game/") + name);
    const KeyInCommit players = commitKey(after, "NUMPLAYERS");
    const KeyInCommit type = commitKey(after, "COMMTYPE");
    QCOMPARE(players.value, QByteArray("4"));
    QCOMPARE(players.lines, 1);
    QCOMPARE(type.value, QByteArray("3"));
    QCOMPARE(type.lines, 1);
    if (!before.isEmpty())
        QCOMPARE(otherLines(after), otherLines(before));
}

// A Commit.dat that links out of the game directory, or to nothing, is not
// written through, nor one that cannot be written at all: the start names
// why (the launcher would run with old settings), and the launcher still starts.
void TestStartaktion::commitDatThroughALink_data()
{
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QString>("reason");
    QTest::newRow("to a file outside")
        << QByteArray("../home/.profile")
        << QStringLiteral("Die Datei ist ein Verweis auf eine Datei außerhalb des "
                          "Spielverzeichnisses; dorthin wird nicht geschrieben.");
    QTest::newRow("to nothing") << QByteArray("../home/new.txt")
                                << QStringLiteral("Die Datei ist ein Verweis auf eine Datei, die "
                                                  "es nicht gibt; über ihn wird keine Datei "
                                                  "angelegt.");
    QTest::newRow("a folder in its place (no link)")
        << QByteArray() << QStringLiteral("Die Datei kann nicht geschrieben werden.");
}

void TestStartaktion::commitDatThroughALink()
{
    QFETCH(QByteArray, link);
    QFETCH(QString, reason);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QString record = game.path(QStringLiteral("rec"));
    fake::writeProgram(game.path(QStringLiteral("game/commit.exe")), record);
    game.write(QStringLiteral("home/.profile"), "export PATH\n");
    if (link.isEmpty())
        game.mkdir(QStringLiteral("game/Commit.dat"));
    else
        QCOMPARE(
            ::symlink(link.constData(),
                      QFile::encodeName(game.path(QStringLiteral("game/Commit.dat"))).constData()),
            0);

    const StartRequest request{game.dukeVerz(), 1, QStringLiteral("4"), game.gameDir(),
                               QStringLiteral("E1L1.MAP")};
    QCOMPARE(runStart(request), canonical(game.gameDir()) + QStringLiteral("->") + reason);
    QTRY_VERIFY(fake::hasRecord(record));
    QCOMPARE(game.read(QStringLiteral("home/.profile")), QByteArray("export PATH\n"));
    QVERIFY(!QFile::exists(game.path(QStringLiteral("home/new.txt"))));
}

void TestStartaktion::mapArgument_data()
{
    QTest::addColumn<QString>("dirPath"); // "<game>" stands for the game directory
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no file selected")
        << QStringLiteral("<game>/MAPS") << QString() << QByteArray("<game>/MAPS/");
    QTest::newRow("list at the root")
        << QStringLiteral("/") << QStringLiteral("E1L1.MAP") << QByteArray("//E1L1.MAP");
    QTest::newRow("root, no file selected") << QStringLiteral("/") << QString() << QByteArray("//");
    QTest::newRow("hostile names")
        << QStringLiteral("<game>/it's \"$(touch x)\"; & `touch x`")
        << platform::decodeName("a b; touch x & \xC4rger\xFF.map")
        << QByteArray("<game>/it's \"$(touch x)\"; & `touch x`/a b; touch x & \xC4rger\xFF.map");
}

void TestStartaktion::mapArgument()
{
    QFETCH(QString, dirPath);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, expected);

    TestGame game;
    const QString record = game.path(QStringLiteral("rec"));
    fake::writeProgram(game.path(QStringLiteral("game/duke3d.exe")), record);
    dirPath.replace(QStringLiteral("<game>"), game.gameDir());
    expected.replace("<game>", platform::encodeName(game.gameDir()));

    const StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), dirPath, fileName};
    QCOMPARE(launch::commandFor(request).arguments,
             (QStringList{QStringLiteral("-map"), platform::decodeName(expected)}));
    QCOMPARE(runStart(request), NoMessage);
    QTRY_VERIFY(fake::hasRecord(record));
    QCOMPARE(fake::readRecord(record).args, (QByteArrayList{"-map", expected}));
    QVERIFY(!QFile::exists(game.path(QStringLiteral("game/x"))));
}

// The start is still tried from where the program stands when the game
// directory cannot be entered; the message then names that directory.
void TestStartaktion::rememberedError_data()
{
    QTest::addColumn<QString>("dukeVerz"); // "<root>" stands for the test root
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<bool>("programPresent");
    QTest::addColumn<int>("error");

    QTest::newRow("game dir gone, good start")
        << QStringLiteral("<root>/gone/") << 0 << true << err::PathNotFound;
    QTest::newRow("game dir gone, network start")
        << QStringLiteral("<root>/gone/") << 1 << true << err::PathNotFound;
    QTest::newRow("game dir is a file")
        << QStringLiteral("<root>/elsewhere/duke3d.exe/") << 0 << true << err::PathNotFound;
    QTest::newRow("no game dir, network start") << QString() << 1 << true << err::NoGameDirectory;
    QTest::newRow("later error replaces earlier")
        << QStringLiteral("<root>/gone/") << 0 << false << err::ProgramNotFound;
}

void TestStartaktion::rememberedError()
{
    QFETCH(QString, dukeVerz);
    QFETCH(int, netzwerk);
    QFETCH(bool, programPresent);
    QFETCH(int, error);

    TestGame game;
    game.mkdir(QStringLiteral("elsewhere"));
    game.mkdir(QStringLiteral("bin"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QString record = game.path(QStringLiteral("rec"));
    const QString program = netzwerk ? QStringLiteral("commit.exe") : QStringLiteral("duke3d.exe");
    if (programPresent)
        fake::writeProgram(game.path(QStringLiteral("bin/") + program), record);
    // Outside the game directory, the directory we happen to be in is not
    // searched: a program of that name there never runs.
    const QString decoy = game.path(QStringLiteral("decoy"));
    fake::writeProgram(game.path(QStringLiteral("elsewhere/") + program), decoy);
    dukeVerz.replace(QStringLiteral("<root>"), game.root());
    QVERIFY(QDir::setCurrent(game.path(QStringLiteral("elsewhere"))));

    const StartRequest request{dukeVerz, netzwerk, QStringLiteral("4"), game.gameDir(),
                               QStringLiteral("E1L1.MAP")};
    const QString elsewhere = canonical(game.path(QStringLiteral("elsewhere")));
    QCOMPARE(runStart(request), elsewhere + QStringLiteral("->") + errorText(error));
    if (programPresent) {
        QTRY_VERIFY(fake::hasRecord(record));
        QCOMPARE(fake::readRecord(record).cwd, elsewhere.toLocal8Bit());
    }
    QTest::qWait(50);
    QCOMPARE(fake::starts(decoy), 0);
    // Without a game directory there is no Commit.dat to write, here or anywhere.
    QCOMPARE(commitFiles(elsewhere), QStringList());
    QCOMPARE(commitFiles(game.root()), QStringList());
}

void TestStartaktion::failedStart_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no program at all
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("error");

    QTest::newRow("program missing") << QByteArray() << false << err::ProgramNotFound;
    QTest::newRow("not executable")
        << QByteArray("#!/bin/sh\ntouch started\n") << false << err::NotExecutable;
    QTest::newRow("DOS program, no DOSBox")
        << QByteArray("MZP\x00\x02\x00", 6) << true << err::NeedsDosBox;
}

void TestStartaktion::failedStart()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(int, error);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    if (!content.isEmpty()) {
        game.write(QStringLiteral("game/DUKE3D.EXE"), content);
        QFile(game.path(QStringLiteral("game/DUKE3D.EXE")))
            .setPermissions(executable ? fake::Executable : QFile::ReadOwner | QFile::WriteOwner);
    }

    const StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.gameDir(),
                               QStringLiteral("E1L1.MAP")};
    QCOMPARE(runStart(request),
             canonical(game.gameDir()) + QStringLiteral("->") + errorText(error));
    QTest::qWait(100);
    QVERIFY(!QFile::exists(game.path(QStringLiteral("game/started"))));
}

QTEST_MAIN(TestStartaktion)
#include "tst_startaktion.moc"
