#include "common/testgame.h"
#include "launch/fakeprogram.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RunTimeError;
namespace err = platform::err;

namespace {

// Children of this process that have ended and not been reaped.
QStringList zombieChildren()
{
    QStringList zombies;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid ...: comm may hold blanks, so read after its ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self && fields.at(0) == "Z")
            zombies.append(entry);
    }
    return zombies;
}

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

QByteArray canonical(const QString& dir)
{
    return QDir(dir).canonicalPath().toLocal8Bit();
}

} // namespace

class TestProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookup_data();
    void lookup();
    void firstOnPath_data();
    void firstOnPath();
    void failedStart_data();
    void failedStart();
    void argumentsArriveWhole_data();
    void argumentsArriveWhole();
    void startedDetached();
    void standardDescriptorsAreOpen_data();
    void standardDescriptorsAreOpen();
    void scriptKnowsItsName_data();
    void scriptKnowsItsName();
    void leftRunningIsEnded();
};

namespace {

// A script that records its $0 and its pid into `record`, then, with `stay`, waits.
QByteArray nameRecorder(const QString& record, bool stay = false)
{
    const QByteArray rec = fake::shellQuoted(platform::encodeName(record));
    return "#!/bin/sh\nprintf '%s\\n' \"$0\" $$ > " + rec + ".new\nmv " + rec + ".new " + rec +
           "\n" + (stay ? "exec sleep 600\n" : "");
}

} // namespace

// Files are given as "<where>/<name>[:plain|:dir|:dos]", where being wd (the
// working directory) or bin (the only directory on PATH); plain may not be
// executed, dos is an executable DOS program.
void TestProcess::lookup_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected"); // "<where>/<name>" or empty
    QTest::addColumn<int>("error");

    const QString wdExact = QStringLiteral("wd/duke3d.exe");
    QTest::newRow("exact name in working dir") << QStringList{wdExact} << wdExact << 0;
    QTest::newRow("capitals in working dir")
        << QStringList{QStringLiteral("wd/DUKE3D.EXE")} << QStringLiteral("wd/DUKE3D.EXE") << 0;
    QTest::newRow("exact spelling preferred")
        << QStringList{QStringLiteral("wd/DUKE3D.EXE"), QStringLiteral("wd/Duke3d.exe"), wdExact}
        << wdExact << 0;
    QTest::newRow("executable spelling preferred")
        << QStringList{QStringLiteral("wd/duke3d.exe:plain"), QStringLiteral("wd/DUKE3D.EXE")}
        << QStringLiteral("wd/DUKE3D.EXE") << 0;
    QTest::newRow("working dir before PATH")
        << QStringList{QStringLiteral("bin/duke3d.exe"), wdExact} << wdExact << 0;
    QTest::newRow("only on PATH") << QStringList{QStringLiteral("bin/duke3d.exe")}
                                  << QStringLiteral("bin/duke3d.exe") << 0;
    QTest::newRow("PATH needs the exact spelling")
        << QStringList{QStringLiteral("bin/DUKE3D.EXE")} << QString() << err::ProgramNotFound;
    QTest::newRow("not executable here, executable on PATH")
        << QStringList{QStringLiteral("wd/duke3d.exe:plain"), QStringLiteral("bin/duke3d.exe")}
        << QStringLiteral("bin/duke3d.exe") << 0;
    QTest::newRow("only a file that may not run")
        << QStringList{QStringLiteral("wd/DUKE3D.EXE:plain")} << QString() << err::NotExecutable;
    QTest::newRow("DOS program here, a script on PATH")
        << QStringList{QStringLiteral("wd/DUKE3D.EXE:dos"), QStringLiteral("bin/duke3d.exe")}
        << QStringLiteral("bin/duke3d.exe") << 0;
    QTest::newRow("only a DOS program")
        << QStringList{QStringLiteral("wd/DUKE3D.EXE:dos"), QStringLiteral("bin/duke3d.exe:plain")}
        << QString() << err::NotAProgram;
    QTest::newRow("a directory of that name")
        << QStringList{QStringLiteral("wd/duke3d.exe:dir"), QStringLiteral("bin/duke3d.exe:dir")}
        << QString() << err::ProgramNotFound;
    QTest::newRow("nowhere") << QStringList{QStringLiteral("wd/duke3d.exe.bak")} << QString()
                             << err::ProgramNotFound;
}

namespace {

// Writes each "<path>:<kind>" of a lookup table: "dir" a folder, "dos" a DOS
// program, "plain" a program without the right to run, anything else one
// that may run.
void writeEntries(const TestGame& game, const QStringList& files)
{
    for (const QString& entry : files) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        const QString kind = entry.section(QLatin1Char(':'), 1);
        if (kind == QStringLiteral("dir")) {
            game.mkdir(name);
        } else if (kind == QStringLiteral("dos")) {
            game.write(name, QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8));
            QFile(game.path(name)).setPermissions(fake::Executable);
        } else
            fake::writeProgram(game.path(name), game.path(QStringLiteral("rec")),
                               kind == QStringLiteral("plain")
                                   ? QFile::ReadOwner | QFile::WriteOwner
                                   : fake::Executable);
    }
}

// The program found is `expected` below the game's folder, or, for none, the error `error`.
void checkFound(const TestGame& game, const platform::ProgramLookup& found, const QString& expected,
                int error)
{
    if (expected.isEmpty()) {
        QVERIFY(found.error);
        QCOMPARE(found.error->code, error);
        QVERIFY(found.path.isEmpty());
    } else {
        QVERIFY2(!found.error, qPrintable(found.error ? found.error->message : QString()));
        QCOMPARE(found.path, game.path(expected));
    }
}

} // namespace

void TestProcess::lookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QFETCH(int, error);

    TestGame game;
    game.mkdir(QStringLiteral("wd"));
    game.mkdir(QStringLiteral("bin"));
    writeEntries(game, files);
    fake::PathGuard path(QStringLiteral("relative/bin::") + game.path(QStringLiteral("bin")));

    const platform::ProgramLookup found =
        platform::findProgram(QStringLiteral("duke3d.exe"), game.path(QStringLiteral("wd")));
    checkFound(game, found, expected, error);
}

// Files as for lookup, in a or b: PATH names a, then b, then a again.
void TestProcess::firstOnPath_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected"); // "<where>/<name>" or empty
    QTest::addColumn<int>("error");
    QTest::newRow("the first name, wherever PATH has it")
        << QStringList{QStringLiteral("a/raze"), QStringLiteral("b/eduke32")}
        << QStringLiteral("b/eduke32") << 0;
    QTest::newRow("PATH's first directory for the name")
        << QStringList{QStringLiteral("b/eduke32"), QStringLiteral("a/eduke32")}
        << QStringLiteral("a/eduke32") << 0;
    QTest::newRow("a later name when the first may not run")
        << QStringList{QStringLiteral("a/eduke32:plain"), QStringLiteral("b/raze")}
        << QStringLiteral("b/raze") << 0;
    QTest::newRow("none: a DOS program says most")
        << QStringList{QStringLiteral("a/eduke32:plain"), QStringLiteral("b/raze:dos")} << QString()
        << err::NotAProgram;
    QTest::newRow("none: a file that may not run")
        << QStringList{QStringLiteral("b/raze:plain")} << QString() << err::NotExecutable;
    QTest::newRow("none at all") << QStringList{QStringLiteral("a/EDUKE32")} << QString()
                                 << err::ProgramNotFound;
}

void TestProcess::firstOnPath()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QFETCH(int, error);

    TestGame game;
    game.mkdir(QStringLiteral("a"));
    game.mkdir(QStringLiteral("b"));
    writeEntries(game, files);
    fake::PathGuard path(game.path(QStringLiteral("a")) + QStringLiteral("::relative:") +
                         game.path(QStringLiteral("b")) + QLatin1Char(':') +
                         game.path(QStringLiteral("a/")));

    const platform::ProgramLookup found =
        platform::findFirstOnPath({QStringLiteral("eduke32"), QStringLiteral("raze")});
    checkFound(game, found, expected, error);
}

void TestProcess::failedStart_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no program at all
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("workingDirExists");
    QTest::addColumn<RunTimeError>("error");

    const QByteArray script = "#!/bin/sh\ntouch started\n";
    QTest::newRow("DOS program") << QByteArray("MZ\x90\x00\x03\x00\x00\x00#!/bin/sh\n", 18) << true
                                 << true << platform::makeError(err::NotAProgram);
    QTest::newRow("unknown format") << QByteArray("\x01\x02\x03 touch started\n") << true << true
                                    << platform::makeError(err::NotAProgram);
    QTest::newRow("interpreter missing") << QByteArray("#!/nonexistent/dosbox\n") << true << true
                                         << platform::makeError(err::NotAProgram);
    QTest::newRow("not executable")
        << script << false << true << platform::makeError(err::NotExecutable);
    QTest::newRow("no program") << QByteArray() << false << true
                                << platform::makeError(err::ProgramNotFound);
    QTest::newRow("working dir missing")
        << script << true << false << platform::makeError(err::WorkingDirMissing);
}

void TestProcess::failedStart()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, workingDirExists);
    QFETCH(RunTimeError, error);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    if (!content.isEmpty()) {
        // On PATH, so that a missing working directory is the only fault.
        game.write(QStringLiteral("bin/duke3d.exe"), content);
        QFile(game.path(QStringLiteral("bin/duke3d.exe")))
            .setPermissions(executable ? fake::Executable : QFile::ReadOwner | QFile::WriteOwner);
    }
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QString wd = workingDirExists ? game.gameDir() : game.path(QStringLiteral("gone"));

    const std::optional<RunTimeError> result =
        platform::startProgram(QStringLiteral("duke3d.exe"),
                               {QStringLiteral("-map"), QStringLiteral("/maps/E1L1.MAP")}, wd);
    QVERIFY(result);
    QCOMPARE(result->code, error.code);
    QCOMPARE(result->message, error.message);
    QTest::qWait(200);
    QVERIFY(!QFile::exists(game.path(QStringLiteral("game/started"))));
}

void TestProcess::argumentsArriveWhole_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("spaces") << QStringLiteral("/home/anna/my maps/big  arena .map");
    QTest::newRow("quotes") << QStringLiteral("/maps/Anna's \"best\" map.map");
    QTest::newRow("command substitution") << QStringLiteral("/maps/$(touch x).map");
    QTest::newRow("backticks") << QStringLiteral("/maps/`touch x`.map");
    QTest::newRow("semicolon") << QStringLiteral("/maps/a; touch x; b.map");
    QTest::newRow("ampersand") << QStringLiteral("/maps/a & touch x &.map");
    QTest::newRow("pipe and redirect") << QStringLiteral("/maps/a | touch x > y.map");
    QTest::newRow("variable and glob") << QStringLiteral("/maps/$HOME *.map");
    QTest::newRow("newline") << QStringLiteral("/maps/line\ntouch x.map");
    QTest::newRow("non-UTF-8 bytes")
        << platform::decodeName(QByteArray("/maps/\xC4rger \xFF\xFE.MAP"));
    QTest::newRow("umlauts") << QStringLiteral("/maps/Übergröße.map");
}

void TestProcess::argumentsArriveWhole()
{
    QFETCH(QString, argument);

    TestGame game;
    const QString record = game.path(QStringLiteral("rec"));
    fake::writeProgram(game.path(QStringLiteral("game/duke3d.exe")), record);
    QDir::setCurrent(game.root());

    const std::optional<RunTimeError> error = platform::startProgram(
        QStringLiteral("duke3d.exe"), {QStringLiteral("-map"), argument}, game.gameDir());
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));
    QTRY_VERIFY(fake::hasRecord(record));

    const fake::Record got = fake::readRecord(record);
    QCOMPARE(got.args, (QByteArrayList{"-map", platform::encodeName(argument)}));
    // Nothing was run by a shell on the way.
    for (const QString& dir : {game.root(), game.gameDir()}) {
        QVERIFY(!QFile::exists(dir + QStringLiteral("/x")));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/y.map")));
    }
}

void TestProcess::startedDetached()
{
    TestGame game;
    const QString record = game.path(QStringLiteral("rec"));
    const QString gate = game.path(QStringLiteral("go"));
    fake::writeProgram(game.path(QStringLiteral("game/duke3d.exe")), record, fake::Executable,
                       gate);
    QDir::setCurrent(game.root());

    // Descriptors that a careless start would hand down: neither is close-on-exec.
    const int leakyFile = ::open(platform::encodeName(game.root()).constData(), O_RDONLY);
    int leakyPipe[2];
    QVERIFY(leakyFile >= 0);
    QVERIFY(::pipe(leakyPipe) == 0);

    // Our standard input is the pipe for the moment, not whatever the test got.
    const int savedStdin = ::dup(0);
    QVERIFY(savedStdin >= 0);
    ::dup2(leakyPipe[0], 0);
    const std::optional<RunTimeError> error =
        platform::startProgram(QStringLiteral("duke3d.exe"),
                               {QStringLiteral("-map"), QStringLiteral("/m.map")}, game.gameDir());
    ::dup2(savedStdin, 0);
    ::close(savedStdin);
    ::close(leakyFile);
    ::close(leakyPipe[0]);
    ::close(leakyPipe[1]);
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));

    // The start returned while the program still waits at its gate.
    QTest::qWait(100);
    QVERIFY(!fake::hasRecord(record));
    game.write(QStringLiteral("go"), {});
    QTRY_VERIFY_WITH_TIMEOUT(fake::hasRecord(record), 10000);

    const fake::Record got = fake::readRecord(record);
    QCOMPARE(got.cwd, canonical(game.gameDir()));
    QCOMPARE(got.stdinTarget, QByteArray("/dev/null"));
    // 0-2 and the directory `ls` itself reads: nothing of ours (the script,
    // in a folder nobody else may write, started by its path).
    QCOMPARE(got.fds, (QByteArrayList{"0", "1", "2", "3"}));
    QVERIFY(got.sid > 0);
    QVERIFY(got.sid != qint64(::getsid(0)));

    // Neither the program nor the helper between us stays behind as our child.
    QVERIFY(parentOf(got.pid) != qint64(::getpid()));
    QCOMPARE(zombieChildren(), QStringList());
}

// The program gets 0, 1 and 2 open: our output where we have one, else
// /dev/null; never a file of ours that merely took the number 1 or 2 (a
// close-on-exec descriptor), which would close at exec and let the program's
// first open land there.
void TestProcess::standardDescriptorsAreOpen_data()
{
    QTest::addColumn<bool>("closeOnExec");
    QTest::addColumn<QByteArray>("expected"); // fd 1 and 2 as the program sees them
    QTest::newRow("our output, shared") << false << QByteArray("out.log");
    QTest::newRow("a file of ours under the number") << true << QByteArray("/dev/null");
}

void TestProcess::standardDescriptorsAreOpen()
{
    QFETCH(bool, closeOnExec);
    QFETCH(QByteArray, expected);

    TestGame game;
    const QByteArray rec = platform::encodeName(game.path(QStringLiteral("rec")));
    game.write(QStringLiteral("game/duke3d.exe"), "#!/bin/sh\n"
                                                  "echo 'game output'\n"
                                                  "echo 'game error' >&2\n"
                                                  "r0=$(readlink /proc/$$/fd/0 || echo closed)\n"
                                                  "r1=$(readlink /proc/$$/fd/1 || echo closed)\n"
                                                  "r2=$(readlink /proc/$$/fd/2 || echo closed)\n"
                                                  "printf '%s\\n' \"$r0\" \"$r1\" \"$r2\" > " +
                                                      fake::shellQuoted(rec + ".new") +
                                                      "\n"
                                                      "mv " +
                                                      fake::shellQuoted(rec + ".new") + " " +
                                                      fake::shellQuoted(rec) + "\n");
    QFile::setPermissions(game.path(QStringLiteral("game/duke3d.exe")), fake::Executable);
    const QString cfg = game.path(QStringLiteral("game/Duke3d.cfg"));
    game.write(QStringLiteral("game/Duke3d.cfg"), "[Comm Setup]\r\n");
    const QString log = game.path(QStringLiteral("out.log"));

    // Our 1 and 2 become the test's file for the start, then come back.
    const int saved1 = ::dup(1), saved2 = ::dup(2);
    const int file = closeOnExec
                         ? ::open(platform::encodeName(cfg).constData(), O_WRONLY | O_APPEND)
                         : ::open(platform::encodeName(log).constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(saved1 >= 0 && saved2 >= 0 && file >= 0);
    const int flag = closeOnExec ? O_CLOEXEC : 0;
    ::fflush(stdout);
    ::dup3(file, 1, flag);
    ::dup3(file, 2, flag);
    ::close(file);
    const std::optional<RunTimeError> error =
        platform::startProgram(QStringLiteral("duke3d.exe"),
                               {QStringLiteral("-map"), QStringLiteral("/m.map")}, game.gameDir());
    ::dup2(saved1, 1);
    ::dup2(saved2, 2);
    ::close(saved1);
    ::close(saved2);
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));

    QTRY_VERIFY(QFile::exists(platform::decodeName(rec)));
    const QByteArrayList seen = fake::readAll(platform::decodeName(rec)).trimmed().split('\n');
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(0), QByteArray("/dev/null"));
    for (const QByteArray& target : {seen.at(1), seen.at(2)})
        QVERIFY2(target.endsWith(expected), target.constData());
    QCOMPARE(game.read(QStringLiteral("game/Duke3d.cfg")), QByteArray("[Comm Setup]\r\n"));
}

// A script started by its path knows its own name ($0) and so its folder:
// found in the game folder, or chosen where nobody else may write. Chosen
// where others may write, it runs through the descriptor that was checked.
void TestProcess::scriptKnowsItsName_data()
{
    QTest::addColumn<QString>("folder"); // below the test's root
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("ownName");
    QTest::newRow("found in the game folder") << "game" << false << 0755 << true;
    QTest::newRow("chosen in a folder of the player's") << "mine" << true << 0755 << true;
    QTest::newRow("chosen where others may write") << "shared" << true << 0777 << false;
}

void TestProcess::scriptKnowsItsName()
{
    QFETCH(QString, folder);
    QFETCH(bool, chosen);
    QFETCH(int, folderMode);
    QFETCH(bool, ownName);
    TestGame game;
    game.mkdir(folder);
    QCOMPARE(::chmod(platform::encodeName(game.path(folder)).constData(), mode_t(folderMode)), 0);
    const QString program = game.path(folder + QStringLiteral("/duke3d.exe"));
    const QString record = game.path(QStringLiteral("rec"));
    game.write(folder + QStringLiteral("/duke3d.exe"), nameRecorder(record));
    QFile::setPermissions(program, fake::Executable);

    std::optional<RunTimeError> error;
    if (chosen) {
        const platform::ProgramLookup held = platform::holdChosenProgram(program);
        QVERIFY(!held.error);
        QCOMPARE(held.exposed.has_value(), !ownName);
        error = platform::startProgramFile(held, {}, game.gameDir());
    } else {
        error = platform::startProgram(QStringLiteral("duke3d.exe"), {}, game.gameDir());
    }
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));
    QTRY_VERIFY(QFile::exists(record));
    const QByteArray name = fake::readAll(record).split('\n').constFirst();
    if (ownName)
        QCOMPARE(name, platform::encodeName(program));
    else
        QVERIFY2(name.startsWith("/dev/fd/"), name.constData());
}

// What a test started and left running ends with its TestGame.
void TestProcess::leftRunningIsEnded()
{
    qint64 pid = 0;
    {
        TestGame game;
        const QString record = game.path(QStringLiteral("rec"));
        game.write(QStringLiteral("game/duke3d.exe"), nameRecorder(record, true));
        QFile::setPermissions(game.path(QStringLiteral("game/duke3d.exe")), fake::Executable);
        QVERIFY(!platform::startProgram(QStringLiteral("duke3d.exe"), {}, game.gameDir()));
        QTRY_VERIFY(QFile::exists(record));
        pid = fake::readAll(record).split('\n').value(1).toLongLong();
        QVERIFY(pid > 0);
    }
    // Gone, or a zombie waiting for init.
    const auto ended = [pid] {
        const QByteArray stat = fake::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
    };
    QTRY_VERIFY(ended());
}

QTEST_MAIN(TestProcess)
#include "tst_process.moc"
