// Where the programs that run the game are found, which one a start runs, the
// start button's text for it, and what a shared game directory may not slip
// in: a program or a DOSBox setting of someone else's.
#include "common/testgame.h"
#include "common/wineskips.h"
#include "launch/portstandin.h"
#include "launch/startaktion.h"
#include "launch/startplan.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdio>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using launch::StartRequest;

namespace {

const QString NoMessage = QStringLiteral("(no message)");

QString recordOf(const TestGame& game, const QString& name)
{
    return game.path(QStringLiteral("rec-") + name);
}

QString exe(const QString& name)
{
    return platform::programFileName(name);
}

QString shownGameDir(const TestGame& game)
{
    return QDir::toNativeSeparators(QDir(game.gameDir()).canonicalPath());
}

StartRequest requestFor(const TestGame& game, const QString& dir, const QString& map, int net = 0)
{
    return StartRequest{game.dukeVerz(), net, QStringLiteral("2"), dir, map};
}

QByteArrayList argsOf(const TestGame& game, const QString& name)
{
    return fake::readRecord(recordOf(game, name)).args;
}

} // namespace

class TestEngines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portBesideTheGame();
    void jfduke3dByItsVersion_data();
    void jfduke3dByItsVersion();
    void notTrusted_data();
    void notTrusted();
    void dosProgramNotTrusted_data();
    void dosProgramNotTrusted();
    void runsTheFileThatWasChecked();
    void razeAsFlatpak();
    void chosenByPath_data();
    void chosenByPath();
    void chosenPathRefused_data();
    void chosenPathRefused();
    void chosenIsChecked();
    void flatpakOnlyWhenInstalled();
    void toolTip_data();
    void toolTip();
};

// EDuke32's own guide puts it beside DUKE3D.GRP: found there before PATH,
// and the map outside the game directory reached through its search path.
void TestEngines::portBesideTheGame()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::writePort(game.path(QStringLiteral("game/") + exe(QStringLiteral("EDuke32"))),
                    recordOf(game, QStringLiteral("beside")), fake::PortFlavour::EDuke32);
    fake::writePort(game.path(QStringLiteral("bin/") + exe(QStringLiteral("eduke32"))),
                    recordOf(game, QStringLiteral("path")), fake::PortFlavour::EDuke32);
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/DUKE3D.GRP"), "KenSilverman");
    game.write(QStringLiteral("Karten/ARENA.MAP"), "map");

    QCOMPARE(
        launch::Startaktion(requestFor(game, game.path("Karten"), "ARENA.MAP")).value_or(NoMessage),
        NoMessage);
    const QString record = recordOf(game, QStringLiteral("beside"));
    QTRY_VERIFY(fake::hasRecord(record));
    QCOMPARE(fake::starts(recordOf(game, QStringLiteral("path"))), 0);
    QCOMPARE(fake::readRecord(record).cwd, platform::encodeName(shownGameDir(game)));
    const fake::PortFindings found = fake::readFindings(record);
    QCOMPARE(QFileInfo(platform::decodeName(found.map)).canonicalFilePath(),
             QFileInfo(game.path("Karten/ARENA.MAP")).canonicalFilePath());
    QVERIFY(!found.grp.isEmpty());
}

// On Windows JFDuke3D is named duke3d.exe: told from the game's own program
// by its version information and started by its own rules, which reach a map
// outside the game directory; a duke3d.exe without it keeps the game's command.
void TestEngines::jfduke3dByItsVersion_data()
{
    QTest::addColumn<bool>("jfduke3d");
    QTest::addColumn<QByteArrayList>("args");
    QTest::newRow("JFDuke3D's version information")
        << true << QByteArrayList{"-j<map dir>", "-map", "ARENA.MAP"};
    QTest::newRow("none: the game's own program") << false << QByteArrayList{"-map", "<map>"};
}

void TestEngines::jfduke3dByItsVersion()
{
#ifndef _WIN32
    QSKIP("version information is Windows'; on Linux JFDuke3D goes by its name");
#else
    QFETCH(bool, jfduke3d);
    QFETCH(QByteArrayList, args);
    TestGame game;
    fake::writeStandIn(
        game.path(QStringLiteral("game/duke3d.exe")), recordOf(game, "duke3d"), {}, "jfduke3d",
        jfduke3d ? QStringLiteral(MARVOLT_STANDIN_JFDUKE3D) : QStringLiteral(MARVOLT_STANDIN));
    fake::PathGuard path(game.path(QStringLiteral("nothing")));
    game.write(QStringLiteral("game/DUKE3D.GRP"), "KenSilverman");
    game.write(QStringLiteral("Meine Karten/ARENA.MAP"), "map");

    const StartRequest request = requestFor(game, game.path("Meine Karten"), "ARENA.MAP");
    QCOMPARE(launch::describePlan(launch::planStart(request)),
             QStringLiteral("Startet duke3d.exe aus dem Spielverzeichnis"));
    QCOMPARE(launch::Startaktion(request).value_or(NoMessage), NoMessage);
    const QString record = recordOf(game, QStringLiteral("duke3d"));
    QTRY_VERIFY(fake::hasRecord(record));
    for (QByteArray& arg : args) {
        arg.replace("<map dir>", platform::encodeName(game.path("Meine Karten")));
        arg.replace("<map>", platform::encodeName(game.path("Meine Karten/ARENA.MAP")));
    }
    QCOMPARE(argsOf(game, "duke3d"), args);
    QCOMPARE(fake::readRecord(record).cwd, platform::encodeName(shownGameDir(game)));
    if (jfduke3d)
        QCOMPARE(
            QFileInfo(platform::decodeName(fake::readFindings(record).map)).canonicalFilePath(),
            QFileInfo(game.path("Meine Karten/ARENA.MAP")).canonicalFilePath());
#endif
}

// Someone else's program in the game directory counts as not there: the one
// on PATH runs instead. A link there is not followed.
void TestEngines::notTrusted_data()
{
    QTest::addColumn<QString>("name"); // in the game directory
    // 0 writable by all, 1 another owner, 2 a link; the folder: 3 writable by
    // all, 4 another owner's; 5 both writable by everyone (a umask=000 mount)
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("runs"); // the record that appears: "path" or "own-path"
    QTest::addColumn<QString>("says"); // in the start button's tip, after the file's path
    QTest::newRow("port writable by all")
        << "eduke32" << 0 << "path"
        << "andere Benutzer dürfen die Datei ändern. Abhilfe: chmod go-w";
    QTest::newRow("port of another user") << "eduke32" << 1 << "path"
                                          << "die Datei gehört einem anderen Benutzer";
    QTest::newRow("port as a link") << "eduke32" << 2 << "path"
                                    << "es ist ein symbolischer Link";
    QTest::newRow("own program writable by group") << "DUKE3D.EXE" << 0 << "own-path"
                                                   << "andere Benutzer dürfen die Datei ändern";
    QTest::newRow("own program of another user") << "duke3d.exe" << 1 << "own-path"
                                                 << "die Datei gehört einem anderen Benutzer";
    QTest::newRow("port in a folder others may write") << "eduke32" << 3 << "path"
                                                       << "andere Benutzer dürfen in ihrem Ordner";
    QTest::newRow("own program in another user's folder") << "duke3d.exe" << 4 << "own-path"
                                                          << "ihr Ordner";
    QTest::newRow("everything writable by everyone")
        << "eduke32" << 5 << "path"
        << "jeder darf die Datei und ihren Ordner ändern";
}

void TestEngines::notTrusted()
{
#ifdef _WIN32
    QSKIP("owners and mode bits of POSIX; Windows' access lists are tried in tst_wintrust");
#else
    QFETCH(QString, name);
    QFETCH(int, how);
    QFETCH(QString, runs);
    QFETCH(QString, says);
    if ((how == 1 || how == 4) && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    game.mkdir(QStringLiteral("elsewhere"));
    const QString planted = game.path(QStringLiteral("game/") + name);
    if (how == 2) {
        fake::writeProgram(game.path(QStringLiteral("elsewhere/prog")),
                           recordOf(game, QStringLiteral("planted")));
        QVERIFY(QFile::link(game.path(QStringLiteral("elsewhere/prog")), planted));
    } else {
        fake::writeProgram(planted, recordOf(game, QStringLiteral("planted")));
        const QByteArray folder = QFile::encodeName(game.gameDir());
        if (how == 0 || how == 5)
            QCOMPARE(::chmod(QFile::encodeName(planted), name == u"eduke32" ? 0777 : 0775), 0);
        else if (how == 1)
            QCOMPARE(::chown(QFile::encodeName(planted), 65534, 65534), 0);
        if (how == 3 || how == 5)
            QCOMPARE(::chmod(folder.constData(), 0777), 0);
        else if (how == 4)
            QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);
    }
    fake::writeProgram(game.path(runs == u"path" ? QStringLiteral("bin/eduke32")
                                                 : QStringLiteral("bin/duke3d.exe")),
                       recordOf(game, runs));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/ARENA.MAP"), "map");

    // The tip names what was passed over, why, and the remedy.
    const QString tip =
        launch::describePlan(launch::planStart(requestFor(game, game.gameDir(), "ARENA.MAP")));
    const QString passed = QStringLiteral("\"%1\" wurde übergangen: ").arg(planted);
    QVERIFY2(tip.contains(passed + says), qPrintable(tip));
    if (how == 5)
        QVERIFY2(tip.contains(QStringLiteral("umask=000")) &&
                     tip.contains(QStringLiteral("mit seinem Pfad")),
                 qPrintable(tip));
    QCOMPARE(launch::Startaktion(requestFor(game, game.gameDir(), "ARENA.MAP")).value_or(NoMessage),
             NoMessage);
    QTRY_VERIFY(fake::hasRecord(recordOf(game, runs)));
    QCOMPARE(fake::starts(recordOf(game, QStringLiteral("planted"))), 0);
#endif
}

// The DOS program counts by the same rule: one that fails it is not run in
// DOSBox (with the game folder as C:), and the start says which and why.
void TestEngines::dosProgramNotTrusted_data()
{
    QTest::addColumn<int>("how"); // 0 file writable by others, 1 another owner, 3 folder writable
    QTest::addColumn<QString>("says");
    QTest::newRow("writable by others") << 0 << "andere Benutzer dürfen die Datei ändern";
    QTest::newRow("another user's") << 1 << "die Datei gehört einem anderen Benutzer";
    QTest::newRow("in a folder others may write") << 3 << "andere Benutzer dürfen in ihrem Ordner";
}

void TestEngines::dosProgramNotTrusted()
{
#ifdef _WIN32
    QSKIP("owners and mode bits of POSIX; Windows' access lists are tried in tst_wintrust");
#else
    QFETCH(int, how);
    QFETCH(QString, says);
    if (how == 1 && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::writeProgram(game.path(QStringLiteral("bin/dosbox")), recordOf(game, "dosbox"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QString planted = game.path(QStringLiteral("game/DUKE3D.EXE"));
    game.write(QStringLiteral("game/DUKE3D.EXE"), QByteArray("MZP\x00\x02\x00", 6));
    game.write(QStringLiteral("game/ARENA.MAP"), "map");
    const QByteArray file = QFile::encodeName(planted);
    if (how == 0)
        QCOMPARE(::chmod(file.constData(), 0666), 0);
    else if (how == 1)
        QCOMPARE(::chown(file.constData(), 65534, 65534), 0);
    else
        QCOMPARE(::chmod(QFile::encodeName(game.gameDir()).constData(), 0777), 0);

    const StartRequest request = requestFor(game, game.gameDir(), "ARENA.MAP");
    const QString refusal =
        QStringLiteral("DUKE3D.EXE wird nicht gestartet: das DOS-Programm liefe in DOSBox mit "
                       "Zugriff auf das Spielverzeichnis, und es erfüllt die Regel für Programme "
                       "dort nicht.\n\n\"%1\" wurde übergangen: %2")
            .arg(planted, says);
    const QString tip = launch::describePlan(launch::planStart(request));
    QVERIFY2(tip.startsWith(refusal), qPrintable(tip));
    const QString message = launch::Startaktion(request).value_or(NoMessage);
    QVERIFY2(message.startsWith(shownGameDir(game) + QStringLiteral("->") + refusal),
             qPrintable(message));
    QCOMPARE(fake::starts(recordOf(game, "dosbox")), 0);
#endif
}

// The start runs the very file the plan checked, whatever has been renamed
// onto its name since.
void TestEngines::runsTheFileThatWasChecked()
{
#ifdef _WIN32
    QSKIP("a program being started cannot be renamed over on Windows");
#else
    TestGame game;
    fake::writeProgram(game.path(QStringLiteral("game/duke3d.exe")), recordOf(game, "checked"));
    game.write(QStringLiteral("game/ARENA.MAP"), "map");
    const StartRequest request = requestFor(game, game.gameDir(), "ARENA.MAP");
    const launch::StartPlan plan = launch::planStart(request);
    QCOMPARE(plan.kind(), launch::RouteKind::Direct);

    fake::writeProgram(game.path(QStringLiteral("swapped")), recordOf(game, "swapped"));
    QVERIFY(::rename(QFile::encodeName(game.path("swapped")),
                     QFile::encodeName(game.path("game/duke3d.exe"))) == 0);
    QCOMPARE(launch::Startaktion(request, plan).value_or(NoMessage), NoMessage);
    QTRY_VERIFY(fake::hasRecord(recordOf(game, "checked")));
    QCOMPARE(fake::starts(recordOf(game, "swapped")), 0);
    QCOMPARE(argsOf(game, "checked"),
             (QByteArrayList{"-map", platform::encodeName(game.path("game/ARENA.MAP"))}));
#endif
}

// Raze from Flathub: started through flatpak, its sandbox granted the game
// directory and the map's folder, read-only.
void TestEngines::razeAsFlatpak()
{
#ifdef _WIN32
    QSKIP("Flatpak is Linux's");
#else
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    game.mkdir(QStringLiteral("data/flatpak/app/org.zdoom.Raze"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(game.path(QStringLiteral("data"))));
    fake::writeProgram(game.path(QStringLiteral("bin/flatpak")), recordOf(game, "flatpak"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/duke3d.grp"), "KenSilverman");
    game.write(QStringLiteral("Meine Karten: neu/ARENA.MAP"), "map");

    const StartRequest request = requestFor(game, game.path("Meine Karten: neu"), "ARENA.MAP");
    QCOMPARE(launch::describePlan(launch::planStart(request)),
             QStringLiteral("Startet raze als Flatpak (org.zdoom.Raze)"));
    QCOMPARE(launch::Startaktion(request).value_or(NoMessage), NoMessage);
    QTRY_VERIFY(fake::hasRecord(recordOf(game, "flatpak")));
    const QByteArray gameDir = platform::encodeName(game.gameDir());
    const QByteArray mapDir = platform::encodeName(game.path("Meine Karten: neu"));
    QCOMPARE(argsOf(game, "flatpak"),
             (QByteArrayList{"run", "--filesystem=" + gameDir + ":ro",
                             "--filesystem=" + QByteArray(mapDir).replace(":", "\\:") + ":ro",
                             "org.zdoom.Raze", "-gamegrp", "duke3d.grp", "-file",
                             mapDir + "/ARENA.MAP", "-map", "ARENA.MAP"}));
    QCOMPARE(fake::readRecord(recordOf(game, "flatpak")).cwd,
             platform::encodeName(shownGameDir(game)));
    qunsetenv("XDG_DATA_HOME");
#endif
}

// A program chosen by its full path: its kind from its name, anything else
// started like the game's own program.
void TestEngines::chosenByPath_data()
{
    QTest::addColumn<QString>("file"); // below <root>/Meine Engines
    QTest::addColumn<QByteArrayList>("args");
    QTest::newRow("a port by its name")
        << exe("eduke32-r10000") << QByteArrayList{"-j<map dir>", "-map", "ARENA.MAP"};
    QTest::newRow("raze by its name")
        << exe("Raze") << QByteArrayList{"-file", "<map>", "-map", "ARENA.MAP"};
    QTest::newRow("any other program") << exe("mein spiel") << QByteArrayList{"-map", "<map>"};
#ifdef _WIN32
    QTest::newRow("JFDuke3D by its version information")
        << "jf:Duke Nukem 3D.exe" << QByteArrayList{"-j<map dir>", "-map", "ARENA.MAP"};
#endif
}

void TestEngines::chosenByPath()
{
    QFETCH(QString, file);
    QFETCH(QByteArrayList, args);
    TestGame game;
    game.mkdir(QStringLiteral("Meine Engines"));
#ifdef _WIN32
    if (file.startsWith(QStringLiteral("jf:"))) {
        file = file.mid(3);
        fake::writeStandIn(game.path(QStringLiteral("Meine Engines/") + file),
                           recordOf(game, "chosen"), {}, {},
                           QStringLiteral(MARVOLT_STANDIN_JFDUKE3D));
    }
#endif
    const QString program = game.path(QStringLiteral("Meine Engines/") + file);
    if (!QFileInfo::exists(program))
        fake::writeProgram(program, recordOf(game, "chosen"));
    game.setProfile("[Marvolt]\nSpielprogramm=" + QDir::toNativeSeparators(program).toUtf8() +
                    "\n");
    game.write(QStringLiteral("game/MAPS/ARENA.MAP"), "map");

    const StartRequest request = requestFor(game, game.path("game/MAPS"), "ARENA.MAP");
    QCOMPARE(launch::describePlan(launch::planStart(request)),
             QStringLiteral("Startet %1 (gewählt: %2)")
                 .arg(QFileInfo(program).fileName(), QDir::toNativeSeparators(program)));
    QCOMPARE(launch::Startaktion(request).value_or(NoMessage), NoMessage);
    QTRY_VERIFY(fake::hasRecord(recordOf(game, "chosen")));
    for (QByteArray& arg : args) {
        arg.replace("<map dir>",
                    platform::encodeName(QDir::toNativeSeparators(game.path("game/MAPS"))));
        arg.replace("<map>", platform::encodeName(
                                 QDir::toNativeSeparators(game.path("game/MAPS/ARENA.MAP"))));
    }
    QCOMPARE(argsOf(game, "chosen"), args);
}

// A chosen program that is gone, or a stored path that begins or ends in a
// blank (hand-edited, or stored by an older build): read without its blanks
// it would run the program beside it. Nothing starts; the start says why.
void TestEngines::chosenPathRefused_data()
{
    QTest::addColumn<QString>("stored"); // below the test's folder, as in the profile's line
    QTest::addColumn<QString>("chosen"); // the path the message names, below the test's folder
    QTest::addColumn<QString>("message");
    const QString missing =
        QStringLiteral("Das gewählte Spielprogramm \"%1\" gibt es nicht (mehr). Bitte unter "
                       "\"Datei\" > \"Spielprogramm wählen\" ein anderes wählen.");
    const QString blank = QStringLiteral(
        "Der gespeicherte Pfad des Spielprogramms \"%1\" beginnt oder endet mit einem "
        "Leerzeichen. So lässt er sich nicht sicher lesen und könnte zu einer anderen Datei "
        "führen, deshalb startet nichts. Bitte unter \"Datei\" > \"Spielprogramm wählen\" das "
        "Programm neu wählen (eine Datei, deren Name mit einem Leerzeichen endet, vorher "
        "umbenennen).");
    QTest::newRow("gone") << "weg/eduke32"
                          << "weg/eduke32" << missing;
    QTest::newRow("a blank at its end") << "bin/eduke32 "
                                        << "bin/eduke32 " << blank;
    QTest::newRow("a blank at its end, in quotes") << "\"bin/eduke32 \""
                                                   << "bin/eduke32 " << blank;
}

void TestEngines::chosenPathRefused()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::writeProgram(game.path(QStringLiteral("bin/eduke32")), recordOf(game, "eduke32"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QString root = QDir::toNativeSeparators(game.root() + '/');
    const bool quoted = stored.startsWith(u'"');
    const QString line = quoted ? '"' + root + QDir::toNativeSeparators(stored.mid(1))
                                : root + QDir::toNativeSeparators(stored);
    game.setProfile("[Marvolt]\nSpielprogramm=" + line.toUtf8() + "\n");
    game.write(QStringLiteral("game/ARENA.MAP"), "map");

    const QString expected = message.arg(root + QDir::toNativeSeparators(chosen));
    const StartRequest request = requestFor(game, game.gameDir(), "ARENA.MAP");
    QCOMPARE(launch::describePlan(launch::planStart(request)), expected);
    QCOMPARE(launch::Startaktion(request).value_or(NoMessage),
             shownGameDir(game) + QStringLiteral("->") + expected);
    QCOMPARE(fake::starts(recordOf(game, "eduke32")), 0);
}

// A program chosen by its path is the player's choice, but it must be the
// player's or the administrator's, and what runs is the file checked, even
// where others may swap it.
void TestEngines::chosenIsChecked()
{
#ifdef _WIN32
    QSKIP("owners and mode bits of POSIX; Windows' case is tried in "
          "tst_wintrust::chosenIsChecked");
#else
    TestGame game;
    game.mkdir(QStringLiteral("shared"));
    QCOMPARE(::chmod(QFile::encodeName(game.path("shared")).constData(), 0777), 0);
    const QString program = game.path(QStringLiteral("shared/eduke32"));
    fake::writeProgram(program, recordOf(game, "checked"));
    game.setProfile("[Marvolt]\nSpielprogramm=" + program.toUtf8() + "\n");
    game.write(QStringLiteral("game/ARENA.MAP"), "map");
    const StartRequest request = requestFor(game, game.gameDir(), "ARENA.MAP");

    const launch::StartPlan plan = launch::planStart(request);
    QVERIFY(plan.engine() && plan.engine()->program.exposed);
    fake::writeProgram(game.path(QStringLiteral("swapped")), recordOf(game, "swapped"));
    QVERIFY(::rename(QFile::encodeName(game.path("swapped")), QFile::encodeName(program)) == 0);
    QCOMPARE(launch::Startaktion(request, plan).value_or(NoMessage), NoMessage);
    QTRY_VERIFY(fake::hasRecord(recordOf(game, "checked")));
    QCOMPARE(fake::starts(recordOf(game, "swapped")), 0);

    if (::geteuid() != 0)
        return; // only root can give a file to another user
    QCOMPARE(::chown(QFile::encodeName(program).constData(), 65534, 65534), 0);
    const QString message = launch::Startaktion(request).value_or(NoMessage);
    QVERIFY2(message.contains(QStringLiteral("Das Programm gehört einem anderen Benutzer")),
             qPrintable(message));
    QCOMPARE(fake::starts(recordOf(game, "swapped")), 0);
    QCOMPARE(fake::starts(recordOf(game, "checked")), 1);
#endif
}

// Raze from Flathub is offered only where it is installed: not for flatpak on
// PATH alone, and also when installed for everyone (/var/lib/flatpak, shown
// to a child of the test in a mount namespace of its own).
void TestEngines::flatpakOnlyWhenInstalled()
{
#ifdef _WIN32
    QSKIP("Flatpak is Linux's");
#else
    const auto offered = [] {
        const QList<launch::Engine> engines = launch::availableEngines({}, false);
        return std::any_of(engines.begin(), engines.end(), [](const launch::Engine& engine) {
            return engine.origin == launch::Origin::Flatpak;
        });
    };
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::writeProgram(game.path(QStringLiteral("bin/flatpak")), recordOf(game, "flatpak"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    if (!QFileInfo::exists(QStringLiteral("/var/lib/flatpak/app/org.zdoom.Raze")))
        QVERIFY(!offered());

    if (::geteuid() != 0)
        QSKIP("a mount namespace of its own needs root");
    std::fflush(stdout);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // 2: no namespace here; 3: offered before it was installed; 1: not
        // offered once installed; 0: as it should be.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/var/lib", "tmpfs", 0, "mode=0755") != 0)
            ::_exit(2);
        if (offered())
            ::_exit(3);
        if (!QDir().mkpath(QStringLiteral("/var/lib/flatpak/app/org.zdoom.Raze")))
            ::_exit(2);
        ::_exit(offered() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP("no mount namespace of its own here");
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

// The start button's text names what a start runs now and where it was found.
void TestEngines::toolTip_data()
{
    QTest::addColumn<QStringList>("inGame"); // programs in the game directory
    QTest::addColumn<QStringList>("onPath"); // programs on PATH
    QTest::addColumn<QByteArray>("choice");  // Spielprogramm
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<QString>("expected");

    const QString duke = exe("duke3d");
    QTest::newRow("own program") << QStringList{"duke3d.exe"} << QStringList{"eduke32"}
                                 << QByteArray() << 0
                                 << "Startet duke3d.exe aus dem Spielverzeichnis";
    QTest::newRow("port beside the game")
        << QStringList{"eduke32"} << QStringList{"raze"} << QByteArray() << 0
        << "Startet eduke32 aus dem Spielverzeichnis";
    QTest::newRow("port on PATH") << QStringList{} << QStringList{"raze"} << QByteArray() << 0
                                  << "Startet raze aus dem Suchpfad (PATH)";
    QTest::newRow("chosen port") << QStringList{"eduke32"} << QStringList{"raze"}
                                 << QByteArray("raze") << 0
                                 << "Startet raze aus dem Suchpfad (PATH)";
    // A port that plays a network game shows the words it gets for one;
    // raze, which plays none, is refused and says why.
    QTest::newRow("network with only a port")
        << QStringList{"eduke32"} << QStringList{} << QByteArray() << 1
        << "Startet eduke32 aus dem Spielverzeichnis\nNetzwerkspiel mit eduke32:\nals Gastgeber: "
           "-server -port 23513 …\nbeim Beitreten: -connect gastgeber:23513 …";
    QTest::newRow("network with netduke32 before eduke32")
        << QStringList{"eduke32", "netduke32", "jfduke3d"} << QStringList{} << QByteArray() << 1
        << "Startet netduke32 aus dem Spielverzeichnis\nNetzwerkspiel mit netduke32:\nals "
           "Gastgeber: … -net /n0:2 /p23513\nbeim Beitreten: … -net /n0 gastgeber:23513";
    QTest::newRow("network with raze only")
        << QStringList{"raze"} << QStringList{} << QByteArray() << 1
        << "Netzwerkspiel: raze spielt Duke Nukem 3D nicht im Netzwerk (seine Entwickler: „For "
           "now there is no netgame support.“); Marvolt startet raze nur für ein Spiel allein. "
           "Für ein Netzwerkspiel NetDuke32, JFDuke3D oder EDuke32 installieren.";
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QByteArray() << 0
                             << "Kein Spielprogramm gefunden: duke3d.exe liegt weder im "
                                "Spielverzeichnis noch im Suchpfad (PATH), und kein anderes "
                                "Spielprogramm ist da.";
    // The stand-in answers the version probe as 0.74 does; on Windows a
    // DOSBox is named by its version information, which the stand-in has none of.
#ifdef _WIN32
    const QString classic = QStringLiteral("DOSBox");
#else
    const QString classic = QStringLiteral("DOSBox 0.74-3");
#endif
    QTest::newRow("DOS game, DOSBox on PATH")
        << QStringList{"DUKE3D.EXE:dos"} << QStringList{"dosbox"} << QByteArray() << 0
        << "Startet DUKE3D.EXE in " + classic + " aus dem Suchpfad (PATH)";
    QTest::newRow("DOS game, DOSBox beside it")
        << QStringList{"DUKE3D.EXE:dos", "DOSBox/" + exe("DOSBox")} << QStringList{} << QByteArray()
        << 0 << "Startet DUKE3D.EXE in " + classic + " aus dem DOSBox-Ordner des Spiels";
    QTest::newRow("DOS network game")
        << QStringList{"COMMIT.EXE:dos", "raze"} << QStringList{"dosbox"} << QByteArray() << 1
        << "Startet COMMIT.EXE in " + classic + " aus dem Suchpfad (PATH)";
    QTest::newRow("DOS game without DOSBox")
        << QStringList{"DUKE3D.EXE:dos"} << QStringList{} << QByteArray() << 0
        << "DUKE3D.EXE ist ein DOS-Programm; zum Starten wird DOSBox gebraucht (" +
               platform::dosBoxSource() + ").";
    Q_UNUSED(duke);
}

void TestEngines::toolTip()
{
    QFETCH(QStringList, inGame);
    QFETCH(QStringList, onPath);
    QFETCH(QByteArray, choice);
    QFETCH(int, netzwerk);
    QFETCH(QString, expected);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    const QByteArray dos("MZP\x00\x02\x00", 6);
    for (const QString& entry : inGame) {
        if (entry.endsWith(QStringLiteral(":dos"))) {
            game.write(QStringLiteral("game/") + entry.chopped(4), dos);
            continue;
        }
        const QString name = entry.contains(u'/') || entry.endsWith(u".exe") ? entry : exe(entry);
        if (name.contains(u'/'))
            game.mkdir(QStringLiteral("game/") + name.section(u'/', 0, 0));
        fake::writeProgram(game.path(QStringLiteral("game/") + name), recordOf(game, "x"));
    }
    for (const QString& name : onPath)
        fake::writeProgram(game.path(QStringLiteral("bin/") + exe(name)), recordOf(game, "x"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    if (!choice.isEmpty())
        game.setProfile("[Marvolt]\nSpielprogramm=" + choice + "\n");
    game.write(QStringLiteral("game/ARENA.MAP"), "map");

    QCOMPARE(launch::describePlan(
                 launch::planStart(requestFor(game, game.gameDir(), "ARENA.MAP", netzwerk))),
             expected);
}

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
