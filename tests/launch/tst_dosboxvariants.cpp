// DOSBox Staging and DOSBox-X, the real programs (prepared for Linux beside
// the repository and unpacked by the build), started as Marvolt starts them:
// alone with the DOS recorder, in network games with each other and with
// 0.74, and with a player's own configuration. Then the version probe, against
// stand-ins that answer what no DOSBox would.
#include "common/dosboxlog.h"
#include "common/testgame.h"
#include "common/udpport.h"
#include "launch/dosboxvariant.h"
#include "launch/engines.h"
#include "launch/fakeprogram.h"
#include "launch/startaktion.h"
#include "launch/startplan.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/programanswer.h"
#include "platform/startfolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/wait.h>

using launch::DosBoxVariant;
Q_DECLARE_METATYPE(launch::DosBoxVariant)

namespace {

constexpr int DosBoxRun = 120000; // ms: a run takes about a second, an exchange ten
const QByteArray Connected = QByteArrayLiteral("IPX: Connected to server");

QByteArray dosProgram(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no DOS test program at %s", path);
    return file.readAll();
}

// 0.74 as installed, found before any test sets PATH.
const QString& classicDosBox()
{
    static const QString path = QStandardPaths::findExecutable(QStringLiteral("dosbox"));
    return path;
}

QString binaryOf(DosBoxVariant variant)
{
    switch (variant) {
    case DosBoxVariant::Staging:
        return QStringLiteral(DOSBOX_STAGING);
    case DosBoxVariant::X:
        return QStringLiteral(DOSBOX_X);
    case DosBoxVariant::Classic:
        return classicDosBox();
    }
    return {};
}

// The name it has on PATH.
QString pathNameOf(DosBoxVariant variant)
{
    return variant == DosBoxVariant::X ? QStringLiteral("dosbox-x") : QStringLiteral("dosbox");
}

// Headless: Staging aborts on SDL's dummy video, the others run on it.
void videoFor(DosBoxVariant variant)
{
    qputenv("SDL_VIDEODRIVER", variant == DosBoxVariant::Staging ? "offscreen" : "dummy");
}

// Removes ended starts' folders, as a later start does; true when no DOSBox runs.
bool allStartsEnded(const TestGame& game)
{
    platform::removeEndedStartFolders();
    return QDir(game.path(QStringLiteral("runtime/marvolt")))
        .entryList({QStringLiteral("start-*")}, QDir::Dirs | QDir::Hidden)
        .isEmpty();
}

// One player with one DOSBox: a PATH of its own, a home whose DOSBox
// configuration fixes the cycles (and, for Staging, keeps the mouse, which
// the headless video cannot capture), and a game directory.
struct Player {
    Player(const TestGame& game, const QString& name, DosBoxVariant variant, int port,
           const QByteArray& autoexec = {})
        : game(game), name(name), variant(variant),
          log(game.path(name + QStringLiteral(".log")), port)
    {
        game.mkdir(name + QStringLiteral("/bin"));
        game.mkdir(name + QStringLiteral("/user"));
        if (!QFile::link(binaryOf(variant),
                         game.path(name + QStringLiteral("/bin/") + pathNameOf(variant))))
            qFatal("cannot link %s", qPrintable(binaryOf(variant)));
        QByteArray conf = "[cpu]\ncycles=3000\n";
        QString confFile = QStringLiteral("/home/.dosbox/dosbox-0.74-3.conf");
        if (variant == DosBoxVariant::Staging) {
            conf += "[mouse]\nmouse_capture=nomouse\n";
            confFile = QStringLiteral("/config/dosbox/dosbox-staging.conf");
        } else if (variant == DosBoxVariant::X) {
            confFile = QStringLiteral("/config/dosbox-x/dosbox-x.conf");
        }
        if (!autoexec.isEmpty())
            conf += "[autoexec]\n" + autoexec;
        game.write(name + confFile, conf);
    }

    // Starts as Marvolt does; the message, if any.
    std::optional<QString> start(int netzwerk, const std::optional<launch::NetzEingabe>& choice) const
    {
        qputenv("HOME", QFile::encodeName(game.path(name + QStringLiteral("/home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(game.path(name + QStringLiteral("/config"))));
        qputenv("PATH", QFile::encodeName(game.path(name + QStringLiteral("/bin"))));
        videoFor(variant);
        const QString gameDir = game.path(name + QStringLiteral("/game"));
        launch::StartRequest request{gameDir + u'/', netzwerk, QStringLiteral("2"), gameDir,
                                     QStringLiteral("E1L1.MAP")};
        if (choice)
            request.netzSpiel = choice->spiel;
        const launch::StartPlan plan = launch::planStart(request);
        if (!plan.throughDosBox() || plan.engine()->dosBox.variant != variant)
            return QStringLiteral("not planned through this DOSBox: ") + launch::describePlan(plan);
        return log.start([&request] { return launch::Startaktion(request); });
    }

    QByteArray file(const char* fileName) const
    {
        return game.read(name + QStringLiteral("/game/") + QLatin1String(fileName));
    }
    bool has(const char* fileName) const
    {
        return QFile::exists(game.path(name + QStringLiteral("/game/") + QLatin1String(fileName)));
    }
    QStringList gameFiles() const
    {
        return QDir(game.path(name + QStringLiteral("/game")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    const TestGame& game;
    QString name;
    DosBoxVariant variant;
    DosBoxLog log;
};

// A stand-in `dosbox` whose answer to the probe is the shell text `answer`;
// every time it runs it adds a line to `count`.
void writeProbeStandIn(const QString& path, const QString& count, const QByteArray& answer)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write("#!/bin/sh\nPATH=/usr/bin:/bin\necho run >> " +
               fake::shellQuoted(QFile::encodeName(count)) + "\n" + answer + "\n");
    file.close();
    file.setPermissions(fake::Executable);
}

bool processGone(const QByteArray& pid)
{
    const pid_t id = pid_t(pid.trimmed().toLongLong());
    if (id <= 0)
        return false;
    // A zombie is still there to kill(0); its state in /proc says it is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace

class TestDosBoxVariants : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void alone_data();
    void alone();
    void playerAutoexecRunsOnce();
    void network_data();
    void network();
    void probeAnswers_data();
    void probeAnswers();
    void probeOncePerFile();
    void probeKeptOnDisk();
    void versionInformation_data();
    void versionInformation();
    void damagedCacheIgnored_data();
    void damagedCacheIgnored();
    void refusedProgramNotAsked();
    void lines_data();
    void lines();

private:
    bool m_haveStaging = false;
    bool m_haveX = false;
    QString m_path = qEnvironmentVariable("PATH");
};

void TestDosBoxVariants::initTestCase()
{
    m_haveStaging = QFile::exists(QStringLiteral(DOSBOX_STAGING));
    m_haveX = QFile::exists(QStringLiteral(DOSBOX_X));
    qputenv("SDL_AUDIODRIVER", "dummy");
    (void)classicDosBox();
}

// A DOS program that ends at once: the DOSBox ends with it (Staging would
// refuse an "exit" that quick), the recorder got the map's bytes, and
// nothing new is in the game directory.
void TestDosBoxVariants::alone_data()
{
    QTest::addColumn<DosBoxVariant>("variant");
    QTest::newRow("Staging") << DosBoxVariant::Staging;
    QTest::newRow("DOSBox-X") << DosBoxVariant::X;
}

void TestDosBoxVariants::alone()
{
    QFETCH(DosBoxVariant, variant);
    if (binaryOf(variant).isEmpty() || !QFile::exists(binaryOf(variant)))
        QSKIP("the prepared DOSBox is not unpacked (MARVOLT_DOSBOX_LINUX: ../shared/dosbox-linux)");
    TestGame game;
    const Player player(game, QStringLiteral("p"), variant, 0);
    QByteArray map;
    for (int i = 0; i < 1500; ++i)
        map.append(char(i * 7));
    game.write(QStringLiteral("p/game/DUKE3D.EXE"), dosProgram(DOSPROBE));
    game.write(QStringLiteral("p/game/E1L1.MAP"), map);
    const QStringList before = player.gameFiles();

    QCOMPARE(player.start(0, std::nullopt), std::nullopt);
    QVERIFY_DOSBOX(player.log.waitFor([&game] { return allStartsEnded(game); },
                                      QStringLiteral("not ended by itself"), DosBoxRun));
    QCOMPARE(player.file("TAIL.TXT"), QByteArray(" -map D:\\E1L1.MAP"));
    QCOMPARE(player.file("GOT.MAP"), map);
    QCOMPARE(player.file("IPX.TXT"), QByteArray("0"));
    QStringList after = player.gameFiles();
    for (const char* written : {"TAIL.TXT", "GOT.MAP", "IPX.TXT"})
        after.removeAll(QString::fromLatin1(written));
    QCOMPARE(after, before);
}

// Staging runs every [autoexec] of the confs it reads: the player's runs
// once, and the game still starts.
void TestDosBoxVariants::playerAutoexecRunsOnce()
{
    if (!m_haveStaging)
        QSKIP("the prepared DOSBox Staging is not unpacked (../shared/dosbox-linux)");
    TestGame game;
    const QByteArray user = QFile::encodeName(game.path(QStringLiteral("p/user")));
    const Player player(game, QStringLiteral("p"), DosBoxVariant::Staging, 0,
                        "mount e " + user + "\necho once>>E:\\AUTO.TXT\n");
    game.write(QStringLiteral("p/game/DUKE3D.EXE"), dosProgram(DOSPROBE));
    game.write(QStringLiteral("p/game/E1L1.MAP"), "map");
    // The game directory's own dosbox.conf is read too, through its copy.
    game.write(QStringLiteral("p/game/dosbox.conf"),
               "[autoexec]\nmount f " + user + "\necho local>>F:\\LOCAL.TXT\n");

    QCOMPARE(player.start(0, std::nullopt), std::nullopt);
    QVERIFY_DOSBOX(player.log.waitFor([&game] { return allStartsEnded(game); },
                                      QStringLiteral("not ended by itself"), DosBoxRun));
    QCOMPARE(player.file("TAIL.TXT"), QByteArray(" -map D:\\E1L1.MAP"));
    QCOMPARE(game.read(QStringLiteral("p/user/AUTO.TXT")), QByteArray("once\r\n"));
    QCOMPARE(game.read(QStringLiteral("p/user/LOCAL.TXT")), QByteArray("local\r\n"));
}

void TestDosBoxVariants::network_data()
{
    QTest::addColumn<DosBoxVariant>("hostVariant");
    QTest::addColumn<DosBoxVariant>("guestVariant");
    QTest::newRow("Staging hosts, 0.74 joins") << DosBoxVariant::Staging << DosBoxVariant::Classic;
    QTest::newRow("DOSBox-X hosts, Staging joins") << DosBoxVariant::X << DosBoxVariant::Staging;
}

void TestDosBoxVariants::network()
{
    QFETCH(DosBoxVariant, hostVariant);
    QFETCH(DosBoxVariant, guestVariant);
    for (const DosBoxVariant variant : {hostVariant, guestVariant}) {
        if (binaryOf(variant).isEmpty() || !QFile::exists(binaryOf(variant)))
            QSKIP("a prepared DOSBox is not unpacked (../shared/dosbox-linux)");
    }
    TestGame game;
    const int portNumber = freeUdpPort();
    const QString port = QString::number(portNumber);
    const Player host(game, QStringLiteral("host"), hostVariant, portNumber);
    const Player guest(game, QStringLiteral("guest"), guestVariant, portNumber);
    for (const Player* player : {&host, &guest}) {
        game.write(player->name + QStringLiteral("/game/COMMIT.EXE"), dosProgram(NETPROBE));
        game.write(player->name + QStringLiteral("/game/E1L1.MAP"), "map");
    }

    QCOMPARE(host.start(1, launch::pruefeNetzSpiel(true, {}, port)), std::nullopt);
    QVERIFY_DOSBOX(host.log.waitForLine(Connected, DosBoxRun));
    QVERIFY_DOSBOX(host.log.waitFor([&host] { return host.has("NODE.TXT"); },
                                    QStringLiteral("no NODE.TXT from the launcher"), DosBoxRun));
    QCOMPARE(guest.start(1, launch::pruefeNetzSpiel(false, QStringLiteral("127.0.0.1"), port)),
             std::nullopt);
    QVERIFY_DOSBOX(guest.log.waitForLine(Connected, DosBoxRun));
    QVERIFY_DOSBOX(host.log.waitFor([&game] { return allStartsEnded(game); },
                                    QStringLiteral("host and guest not ended"), DosBoxRun));
    const QByteArray hostNode = host.file("NODE.TXT");
    const QByteArray guestNode = guest.file("NODE.TXT");
    QVERIFY(hostNode.startsWith("7F000001"));
    QVERIFY(guestNode.startsWith("7F000001"));
    QVERIFY(hostNode != guestNode);
    QCOMPARE(host.file("RECV.TXT"), guestNode + ' ' + guestNode);
    QCOMPARE(guest.file("RECV.TXT"), hostNode + ' ' + hostNode);
}

// What a `dosbox` on PATH answers, and what it is taken for. Whatever it
// does, the probe ends it, and what it started, within its time.
void TestDosBoxVariants::probeAnswers_data()
{
    QTest::addColumn<QByteArray>("answer"); // shell text after the count line
    QTest::addColumn<DosBoxVariant>("variant");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Staging") << QByteArray("echo 'dosbox-staging, version 0.82.2 (f8c24)'")
                             << DosBoxVariant::Staging << QStringLiteral("DOSBox Staging 0.82.2");
    QTest::newRow("DOSBox-X on stderr, exit 1")
        << QByteArray("echo 'WARNING: Unknown option noprimaryconf'; "
                      "echo 'DOSBox-X version 2026.08.02 SDL2, copyright' >&2; exit 1")
        << DosBoxVariant::X << QStringLiteral("DOSBox-X 2026.08.02");
    QTest::newRow("0.74") << QByteArray("echo; echo 'DOSBox version 0.74-3, copyright 2002'")
                          << DosBoxVariant::Classic << QStringLiteral("DOSBox 0.74-3");
    QTest::newRow("nothing") << QByteArray("exit 0") << DosBoxVariant::Classic
                             << QStringLiteral("DOSBox");
    QTest::newRow("garbage") << QByteArray("head -c 3000 /dev/urandom")
                             << DosBoxVariant::Classic << QStringLiteral("DOSBox");
    // Only the version's own characters are kept of what it says.
    QTest::newRow("a version that is a command")
        << QByteArray("echo 'dosbox-staging, version 1.0;reboot'")
        << DosBoxVariant::Staging << QStringLiteral("DOSBox Staging 1.0");
    QTest::newRow("a version that is a path")
        << QByteArray("echo 'DOSBox-X version ../../etc/passwd'") << DosBoxVariant::Classic
        << QStringLiteral("DOSBox");
    QTest::newRow("megabytes, Staging's answer first")
        << QByteArray("echo 'dosbox-staging, version 0.82.2'; yes | head -c 8000000")
        << DosBoxVariant::Classic << QStringLiteral("DOSBox");
    QTest::newRow("hangs, with a child")
        << QByteArray("echo 'dosbox-staging, version 0.82.2'; sleep 30 & echo $! > \"$0.child\"; "
                      "echo $$ > \"$0.pid\"; wait")
        << DosBoxVariant::Classic << QStringLiteral("DOSBox");
    QTest::newRow("answers, then lingers")
        << QByteArray("echo 'dosbox-staging, version 0.82.2' ; exec >/dev/null 2>&1; "
                      "echo $$ > \"$0.pid\"; sleep 30")
        << DosBoxVariant::Classic << QStringLiteral("DOSBox");
}

void TestDosBoxVariants::probeAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(DosBoxVariant, variant);
    QFETCH(QString, shown);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    const QString program = game.path(QStringLiteral("bin/dosbox"));
    writeProbeStandIn(program, game.path(QStringLiteral("count")), answer);
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QList<platform::ProgramLookup> found = platform::findDosBoxes();
    QCOMPARE(found.size(), 1);
    const launch::DosBoxIdentity identity = launch::identifyDosBox(found.first());
    QCOMPARE(identity.variant, variant);
    QCOMPARE(launch::dosBoxDisplayName(identity), shown);
    for (const char* left : {".pid", ".child"}) {
        const QString file = program + QLatin1String(left);
        if (QFile::exists(file))
            QTRY_VERIFY2(processGone(game.read(file.mid(game.root().size() + 1))), left);
    }
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1); // nothing left to reap
}

// Asked once per program file: again only when the file changed.
void TestDosBoxVariants::probeOncePerFile()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    const QString program = game.path(QStringLiteral("bin/dosbox"));
    const QString count = game.path(QStringLiteral("count"));
    writeProbeStandIn(program, count, "echo 'dosbox-staging, version 0.82.2'");
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(launch::installedDosBoxes().value(0).name, QStringLiteral("DOSBox Staging 0.82.2"));
    QCOMPARE(game.read(QStringLiteral("count")), QByteArray("run\n"));
    // Replaced by another program under the same name: asked again.
    QVERIFY(QFile::remove(program));
    writeProbeStandIn(program, count, "echo 'DOSBox version 0.74-3'");
    QCOMPARE(launch::installedDosBoxes().value(0).name, QStringLiteral("DOSBox 0.74-3"));
    QCOMPARE(game.read(QStringLiteral("count")), QByteArray("run\nrun\n"));
}

namespace {

// Where the probe's answers are kept: beside the player's profile.
QString identityCache()
{
    return QFileInfo(platform::userProfilePath()).absolutePath() + QStringLiteral("/dosboxes.txt");
}

// Another session's profile: its cache is read anew, and what this session
// remembers of the last one counts no more.
void nextSession(const TestGame& game, const QString& config)
{
    game.mkdir(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(game.path(config)));
}

void writeCache(const QByteArray& text)
{
    QDir().mkpath(QFileInfo(identityCache()).absolutePath());
    QFile file(identityCache());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(identityCache()));
}

} // namespace

// The answer outlasts the session: written beside the profile, and read by
// the next session instead of asking again.
void TestDosBoxVariants::probeKeptOnDisk()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    const QString program = game.path(QStringLiteral("bin/dosbox"));
    writeProbeStandIn(program, game.path(QStringLiteral("count")),
                      "echo 'dosbox-staging, version 0.82.2'");
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    nextSession(game, QStringLiteral("first"));
    QCOMPARE(launch::installedDosBoxes().value(0).name, QStringLiteral("DOSBox Staging 0.82.2"));
    const QByteArray stamp = platform::programStamp(platform::findDosBoxes().value(0)).value();
    QFile written(identityCache());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), stamp.toHex() + " dosbox-staging 0.82.2\n");

    // What the file says wins over what the program would answer: it was not asked.
    nextSession(game, QStringLiteral("second"));
    writeCache(stamp.toHex() + " dosbox-x 2026.08.02\n");
    QCOMPARE(launch::installedDosBoxes().value(0).name, QStringLiteral("DOSBox-X 2026.08.02"));
    QCOMPARE(game.read(QStringLiteral("count")), QByteArray("run\n"));
}

void TestDosBoxVariants::versionInformation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("version");
    QTest::newRow("Staging's") << "0.82.2" << "0.82.2";
    QTest::newRow("with a build after it") << "0.82.2 (f8c24)" << "0.82.2";
    QTest::newRow("DOSBox-X's") << "2026.08.02" << "2026.08.02";
    QTest::newRow("0.74's") << "0.74-3" << "0.74-3";
    QTest::newRow("numbers with commas") << "0, 82, 2, 0" << "";
    QTest::newRow("a command after it: the version alone") << "1.0;reboot" << "1.0";
    QTest::newRow("a path") << "../../etc" << "";
    QTest::newRow("too long a part") << "12345.1" << "";
    QTest::newRow("empty") << "" << "";
}

// A Windows DOSBox's version, from its version information's strings: kept
// to the pattern of the answers on Linux.
void TestDosBoxVariants::versionInformation()
{
    QFETCH(QString, text);
    QFETCH(QString, version);
    QCOMPARE(launch::dosBoxVersionOf(text), version);
}

void TestDosBoxVariants::damagedCacheIgnored_data()
{
    QTest::addColumn<QByteArray>("text"); // STAMP: the program's stamp in hex
    QTest::newRow("a version that is a command") << QByteArray("STAMP dosbox-x 1.0;reboot\n");
    QTest::newRow("a version that is a path") << QByteArray("STAMP dosbox-x ../../etc\n");
    QTest::newRow("no variant of ours") << QByteArray("STAMP dosbox-y 1.0\n");
    QTest::newRow("a stamp that is no hex") << QByteArray("STAMPzz dosbox-x 1.0\n");
    QTest::newRow("a field too many") << QByteArray("STAMP dosbox-x 1.0 more\n");
    QTest::newRow("binary") << QByteArray("STAMP\0dosbox-x\xff" "1.0\n", 19);
    QTest::newRow("too big")
        << QByteArray("STAMP dosbox-x 1.0\n") + QByteArray(20000, '#') + '\n';
}

// A damaged cache is passed over: the program is asked, and the file is
// written anew with its answer.
void TestDosBoxVariants::damagedCacheIgnored()
{
    QFETCH(QByteArray, text);
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    const QString program = game.path(QStringLiteral("bin/dosbox"));
    writeProbeStandIn(program, game.path(QStringLiteral("count")),
                      "echo 'dosbox-staging, version 0.82.2'");
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    nextSession(game, QStringLiteral("damaged"));
    const QByteArray stamp = platform::programStamp(platform::findDosBoxes().value(0)).value();
    writeCache(text.replace("STAMP", stamp.toHex()));
    QCOMPARE(launch::installedDosBoxes().value(0).name, QStringLiteral("DOSBox Staging 0.82.2"));
    QCOMPARE(game.read(QStringLiteral("count")), QByteArray("run\n"));
    QFile written(identityCache());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains(stamp.toHex() + " dosbox-staging 0.82.2\n"));
}

// A dosbox that the trust rule refuses is never run, not even to ask it.
void TestDosBoxVariants::refusedProgramNotAsked()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    const QString program = game.path(QStringLiteral("bin/dosbox"));
    writeProbeStandIn(program, game.path(QStringLiteral("count")),
                      "echo 'dosbox-staging, version 0.82.2'");
    QVERIFY(QFile::setPermissions(program, QFile::Permissions(0x7777)));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    QVERIFY(launch::installedDosBoxes().isEmpty());
    QVERIFY(!QFile::exists(game.path(QStringLiteral("count"))));
}

// The line each is given, as a whole.
void TestDosBoxVariants::lines_data()
{
    QTest::addColumn<DosBoxVariant>("variant");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("flatpak");
    QTest::addColumn<QString>("line");

    const QString tail =
        QStringLiteral("-c|mount -u c|-c|mount -u d|-c|mount c /g|-c|mount d /f/map|-c|c:|");
    QTest::newRow("0.74") << DosBoxVariant::Classic << false << QString()
                          << QStringLiteral("-userconf|") + tail +
                                 QStringLiteral("-c|DUKE3D.EXE -map D:\\E1L1.MAP|-c|exit");
    QTest::newRow("Staging, network")
        << DosBoxVariant::Staging << true << QString()
        << QStringLiteral("--noprimaryconf|--nolocalconf|--conf|/own.conf|--conf|/f/dosbox.conf|"
                          "--conf|/f/ipx.conf|") +
               tail + QStringLiteral("-c|Z:\\IPXNET.COM startserver 213|-c|DUKE3D.EXE -map D:\\E1L1.MAP|--exit");
    QTest::newRow("DOSBox-X") << DosBoxVariant::X << false << QString()
                              << QStringLiteral("-nopromptfolder|-conf|/f/dosbox.conf|") + tail +
                                     QStringLiteral("-c|DUKE3D.EXE -map D:\\E1L1.MAP|-c|exit|-exit");
    QTest::newRow("Staging as a Flatpak")
        << DosBoxVariant::Staging << false << launch::StagingFlatpakId
        << QStringLiteral("run|--filesystem=/f|--filesystem=/game\\:1|io.github.dosbox-staging|"
                          "--noprimaryconf|--nolocalconf|--conf|/own.conf|--conf|/f/dosbox.conf|") +
               tail + QStringLiteral("-c|DUKE3D.EXE -map D:\\E1L1.MAP|--exit");
}

void TestDosBoxVariants::lines()
{
    QFETCH(DosBoxVariant, variant);
    QFETCH(bool, network);
    QFETCH(QString, flatpak);
    QFETCH(QString, line);
    launch::DosBoxCall call;
    call.folder = QStringLiteral("/f");
    call.gameDir = QStringLiteral("/g");
    call.program = QStringLiteral("DUKE3D.EXE");
    call.mapName = QStringLiteral("E1L1.MAP");
    call.network = network;
    call.localConf = true;
    call.ipxnet = network ? QStringLiteral("Z:\\IPXNET.COM startserver 213") : QString();
    call.variant = variant;
    call.playerConf = QStringLiteral("/own.conf");
    call.flatpakId = flatpak;
    call.grantedGameDir = QStringLiteral("/game:1");
    if (variant == DosBoxVariant::Classic)
        call.localConf = false;
    QCOMPARE(launch::dosboxArguments(call).join(u'|'), line);
}

QTEST_MAIN(TestDosBoxVariants)
#include "tst_dosboxvariants.moc"
