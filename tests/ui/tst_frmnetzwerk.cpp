// The network game's dialog, as a player meets it: a network start through
// DOSBox asks how to play first; what is chosen there reaches DOSBox and the
// profile, and a cancelled or refused choice leaves everything as it was.
// DOSBox here is a stand-in that records its arguments; the real tunnel is
// tried in tst_ipxtunnel.
#include "common/dosboxlog.h"
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "common/udpport.h"
#include "common/wineskips.h"
#include "launch/fakeprogram.h"
#include "launch/portstandin.h"
#include "launch/startaktion.h"
#include "launch/texts.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "transfer/texts.h"
#include "ui/texts.h"
#include "ui/frmMain.h"
#include "ui/frmNetzwerk.h"

#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A game directory whose launcher is a DOS program, a recording DOSBox on
// PATH, and a profile naming the game with the network switch on, followed
// by `stored`.
class NetWorld {
public:
    explicit NetWorld(const QByteArray& stored = {}, int netzwerk = 1)
        : path(game.path(QStringLiteral("bin")))
    {
        // No host here answers for its map: joining goes on unchecked.
        driver.answerYesTo(transfer::text::JoinUnchecked.section(u'%', 0, 0));
        game.mkdir(QStringLiteral("bin"));
        fake::writeProgram(game.path(QStringLiteral("bin/dosbox")), dosbox());
        game.write(QStringLiteral("game/COMMIT.EXE"), QByteArray("MZ") + QByteArray(62, '\0'));
        game.write(QStringLiteral("game/DUKE3D.EXE"), QByteArray("MZ") + QByteArray(62, '\0'));
        game.write(QStringLiteral("game/E1L1.MAP"), "map");
        game.setProfileNamingGame("Netzwerk=" + QByteArray::number(netzwerk) + "\r\n" + stored);
        main = std::make_unique<frmMain>();
        main->Form_Load();
        main->show();
        if (!QTest::qWaitForWindowActive(main.get()))
            qWarning("main window not active");
        const MainControls c(*main);
        c.File1->setCurrentIndex(itemNamed(c.File1, QStringLiteral("E1L1.MAP")));
    }

    QString dosbox() const { return game.path(QStringLiteral("rec-dosbox")); }
    // Presses "Spiel starten" and hands the dialog, if one comes, to `inDialog`.
    void start(const std::function<void(frmNetzwerk*)>& inDialog)
    {
        driver.then([inDialog](QWidget* modal) {
            if (auto* dialog = qobject_cast<frmNetzwerk*>(modal))
                inDialog(dialog);
            // A join asks the host for its map first; none answers here.
            (void)QTest::qWaitFor([modal] { return !modal->isVisible(); }, 20000);
            if (modal->isVisible()) // a failed check: do not hang
                qobject_cast<QDialog*>(modal)->reject();
        });
        QTest::mouseClick(MainControls(*main).cmdSpielStarten, Qt::LeftButton);
    }
    // The arguments DOSBox was started with, into `args`. Empty once it was
    // started; otherwise, when a message came instead or nothing came within
    // two minutes, the failure, naming what DOSBox was to do (`expected`).
    [[nodiscard]] QString dosboxStarted(QByteArrayList& args, const QString& expected) const
    {
        if (!QTest::qWaitFor([this] { return fake::hasRecord(dosbox()) ||
                                             !driver.messages().isEmpty(); },
                             120000) ||
            !fake::hasRecord(dosbox()))
            return QStringLiteral("DOSBox (a stand-in) to %1: not started; messages: %2")
                .arg(expected, driver.messages().join(u'|'));
        args = fake::readRecord(dosbox()).args;
        return {};
    }
    // Nothing started: no private folder was made for a DOSBox start.
    bool nothingStarted() const
    {
        // The private folders: in the runtime folder; on Windows in LOCALAPPDATA.
        for (const char* base : {"runtime/marvolt", "local/Marvolt"}) {
            if (!QDir(game.path(QLatin1String(base)))
                     .entryList({QStringLiteral("start-*")}, QDir::Dirs | QDir::Hidden)
                     .isEmpty())
                return false;
        }
        return !fake::hasRecord(dosbox());
    }

    TestGame game;
    fake::PathGuard path;
    ModalDriver driver;
    std::unique_ptr<frmMain> main;
};

// The tunnel's command among DOSBox's arguments, empty when there is none.
QByteArray tunnelLine(const QByteArrayList& args)
{
    for (const QByteArray& arg : args)
        if (arg.contains("IPXNET"))
            return arg;
    return {};
}

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class TestFrmNetzwerk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyForNetworkThroughDosBox_data();
    void onlyForNetworkThroughDosBox();
    void enterAloneHosts();
    void joinStoredAndReadBack();
    void portOffersItsOwnDefault();
    void everyoneJoinsAServer();
    void joinFetchesTheHostsMap();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void refusedChoiceStaysOpen_data();
    void refusedChoiceStaysOpen();
    void takenPortStartsNothing();
    void accessKeys_data();
    void accessKeys();
};

// No dialog for a start alone, nor for a launcher of the player's own (a
// script wins over the DOS program): they start as before.
void TestFrmNetzwerk::onlyForNetworkThroughDosBox_data()
{
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<bool>("ownLauncher");
    QTest::newRow("alone, through DOSBox") << 0 << false;
    QTest::newRow("network, own launcher script") << 1 << true;
}

void TestFrmNetzwerk::onlyForNetworkThroughDosBox()
{
    QFETCH(int, netzwerk);
    QFETCH(bool, ownLauncher);
    NetWorld world({}, netzwerk);
    const QString launcher = world.game.path(QStringLiteral("rec-launcher"));
    if (!ownLauncher)
        SKIP_DOSBOX_START_UNDER_WINE();
    if (ownLauncher)
        fake::writeProgram(world.game.path(QStringLiteral("game/commit.exe")), launcher);

    QTest::mouseClick(MainControls(*world.main).cmdSpielStarten, Qt::LeftButton);
    QTRY_VERIFY2(fake::hasRecord(ownLauncher ? launcher : world.dosbox()),
                 qPrintable(world.driver.messages().join(u'|')));
    QCOMPARE(world.driver.dialogsSeen(), 0);
    if (ownLauncher)
        return;
    QByteArrayList args;
    QVERIFY_DOSBOX(world.dosboxStarted(args, QStringLiteral("start alone")));
    QCOMPARE(tunnelLine(args), QByteArray());
}

// Nothing stored: hosting on 21300 is chosen, and Enter alone hosts (here on
// a free port typed in, as 21300 may be another program's); the computer's
// addresses are there to read out.
void TestFrmNetzwerk::enterAloneHosts()
{
    NetWorld world;
    const QByteArray before = world.game.profile();
    const QString port = QString::number(freeUdpPort());
    world.start([&port](frmNetzwerk* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Netzwerkspiel"));
        QVERIFY(dialog->optEroeffnen->isChecked());
        QCOMPARE(dialog->edPort->text(), QStringLiteral("21300"));
        QVERIFY(dialog->edAdressen->isReadOnly());
        QCOMPARE(dialog->edAdressen->text(),
                 platform::ownIPv4Addresses().join(QStringLiteral(", ")));
        typeInto(dialog->edPort, port);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QCOMPARE(world.game.profile(),
             before + "NetzServer=1\r\nNetzAdresse=\r\nNetzPort=" + port.toLatin1() + "\r\n");
    SKIP_DOSBOX_START_UNDER_WINE();
    const QByteArray tunnel = "Z:\\IPXNET.COM startserver " + port.toLatin1();
    QByteArrayList args;
    QVERIFY_DOSBOX(world.dosboxStarted(
        args, QStringLiteral("host on UDP port %1 ('%2')").arg(port, QString::fromLatin1(tunnel))));
    QCOMPARE(tunnelLine(args), tunnel);
    QCOMPARE(world.driver.messages(), QStringList());
}

// A join typed in is stored when "Starten" is pressed, reaches DOSBox as
// checked, and fills the dialog the next time.
void TestFrmNetzwerk::joinStoredAndReadBack()
{
    NetWorld world;
    world.start([](frmNetzwerk* dialog) {
        QTest::keyClick(dialog, Qt::Key_B, Qt::AltModifier);
        typeInto(dialog->edAdresse, QStringLiteral("127.000.000.002"));
        typeInto(dialog->edPort, QStringLiteral("31000"));
        dialog->cmdStarten->click();
    });
    QVERIFY(world.game.profile().contains(
        "NetzServer=0\r\nNetzAdresse=127.000.000.002\r\nNetzPort=31000\r\n"));

    bool seen = false;
    world.start([&seen](frmNetzwerk* dialog) {
        seen = true;
        QVERIFY(dialog->optBeitreten->isChecked());
        QVERIFY(!dialog->optEroeffnen->isChecked());
        QCOMPARE(dialog->edAdresse->text(), QStringLiteral("127.000.000.002"));
        QCOMPARE(dialog->edPort->text(), QStringLiteral("31000"));
        dialog->cmdAbbruch->click();
    });
    QVERIFY(seen);
    SKIP_DOSBOX_START_UNDER_WINE();
    QByteArrayList args;
    QVERIFY_DOSBOX(world.dosboxStarted(args, QStringLiteral("join 127.0.0.2 on UDP port 31000")));
    QCOMPARE(tunnelLine(args), QByteArray("Z:\\IPXNET.COM connect 127.0.0.2 31000"));
}

// With a source port that plays a network game, the window offers that
// port's default (23513) rather than the tunnel's, remembers the player's own
// choice for ports apart from the tunnel's, and the port gets it with the
// player count and the name.
void TestFrmNetzwerk::portOffersItsOwnDefault()
{
    NetWorld world("NetzPort=31000\r\n");
    fake::writePort(world.game.path(QStringLiteral("bin/netduke32")),
                    world.game.path(QStringLiteral("rec-netduke32")), fake::PortFlavour::NetDuke32);
    const MainControls c(*world.main);
    typeInto(c.edName, QStringLiteral("Duke"));
    typeInto(c.edAnzahl, QStringLiteral("3"));
    const QString port = QString::number(freeUdpPort());
    world.start([&port](frmNetzwerk* dialog) {
        QCOMPARE(dialog->edPort->text(), QStringLiteral("23513"));
        typeInto(dialog->edPort, port);
        dialog->cmdStarten->click();
    });
    const QString record = world.game.path(QStringLiteral("rec-netduke32"));
    QTRY_VERIFY2(fake::hasRecord(record), qPrintable(world.driver.messages().join(u'|')));
    const QByteArrayList args = fake::readRecord(record).args;
    QCOMPARE(args.mid(args.size() - 3), (QByteArrayList{"-net", "/n0:3", "/p" + port.toLatin1()}));
    QCOMPARE(args.mid(0, 2), (QByteArrayList{"-name", "Duke"}));
    const QByteArray profile = world.game.profile();
    QVERIFY2(profile.contains("NetzPort=31000\r\n") &&
                 profile.contains("NetzPortQuelle=" + port.toLatin1() + "\r\n"),
             profile.constData());

    world.start([&port](frmNetzwerk* dialog) {
        QCOMPARE(dialog->edPort->text(), port);
        dialog->cmdAbbruch->click();
    });
}

// "Über einen Server": every player, the host too, joins the tunnel server
// elsewhere; no host is asked for its map, and the window says that the
// players see to the map themselves. The choice is kept for the next time.
void TestFrmNetzwerk::everyoneJoinsAServer()
{
    NetWorld world;
    world.start([](frmNetzwerk* dialog) {
        QVERIFY(dialog->optUeberServer->isVisible());
        QVERIFY(dialog->labKarte->text().isEmpty());
        dialog->optUeberServer->click();
        QCOMPARE(dialog->labKarte->text(), ui::text::GleicheKarteSelbst);
        typeInto(dialog->edAdresse, QStringLiteral("127.000.000.002"));
        typeInto(dialog->edPort, QStringLiteral("31000"));
        QVERIFY(dialog->optUeberServer->isChecked()); // typing the address keeps the choice
        dialog->cmdStarten->click();
    });
    QCOMPARE(world.driver.questionsAnswered(), 0);
    QVERIFY(world.game.profile().contains("NetzServer=2\r\n"));
    SKIP_DOSBOX_START_UNDER_WINE();
    QByteArrayList args;
    QVERIFY_DOSBOX(world.dosboxStarted(args, QStringLiteral("join the server 127.0.0.2:31000")));
    QCOMPARE(tunnelLine(args), QByteArray("Z:\\IPXNET.COM connect 127.0.0.2 31000"));
    QCOMPARE(world.driver.messages(), QStringList());

    world.start([](frmNetzwerk* dialog) {
        QVERIFY(dialog->optUeberServer->isChecked());
        dialog->cmdAbbruch->click();
    });
}

// A join asks the host for its map before anything starts: the window says
// which map the host chose and its size, fetches it, and the joiner's DOSBox
// gets it on D: under the host's name, the selected map aside.
void TestFrmNetzwerk::joinFetchesTheHostsMap()
{
    SKIP_DOSBOX_START_UNDER_WINE();
    NetWorld world;
    TestGame& game = world.game;
    const QByteArray map = "the host's map " + QByteArray(3000, 'h');
    const int udp = freeUdpPort();
    game.write(QStringLiteral("game/DUKE3D.GRP"), "KenSilverman");
    game.write(QStringLiteral("host/DUKE3D.GRP"), "KenSilverman");
    game.write(QStringLiteral("host/COMMIT.EXE"), QByteArray("MZ") + QByteArray(62, '\0'));
    game.write(QStringLiteral("host/DUKE3D.EXE"), QByteArray("MZ") + QByteArray(62, '\0'));
    game.write(QStringLiteral("host/HOSTMAP.MAP"), map);
    game.mkdir(QStringLiteral("hostbin"));
    // The host's DOSBox runs until the test lets it end.
    fake::writeProgram(game.path(QStringLiteral("hostbin/dosbox")),
                       game.path(QStringLiteral("rec-hostdosbox")), fake::Executable,
                       game.path(QStringLiteral("host-may-end")));
    {
        fake::PathGuard hostPath(game.path(QStringLiteral("hostbin")));
        launch::StartRequest host{game.path(QStringLiteral("host")) + u'/', 1,
                                  QStringLiteral("2"), game.path(QStringLiteral("host")),
                                  QStringLiteral("HOSTMAP.MAP")};
        host.netzSpiel = launch::pruefeNetzSpiel(true, {}, QString::number(udp)).spiel;
        QCOMPARE(launch::Startaktion(host), std::nullopt);
    }
    QString told;
    world.start([&](frmNetzwerk* dialog) {
        dialog->optBeitreten->click();
        typeInto(dialog->edAdresse, QStringLiteral("127.0.0.1"));
        typeInto(dialog->edPort, QString::number(udp));
        dialog->cmdStarten->click();
        (void)QTest::qWaitFor([&] {
            if (dialog->labKarte->text().startsWith(QStringLiteral("Der Gastgeber")))
                told = dialog->labKarte->text();
            return !dialog->isVisible();
        }, 20000);
    });
    QCOMPARE(told, ui::text::KarteWirdGeholt.arg(QStringLiteral("HOSTMAP.MAP"), QStringLiteral("3")));
    QByteArrayList args;
    QVERIFY_DOSBOX(world.dosboxStarted(args, QStringLiteral("join with the host's map")));
    QString driveD;
    for (const QByteArray& arg : args)
        if (arg.startsWith("mount d "))
            driveD = platform::decodeName(arg.mid(int(qstrlen("mount d "))));
    QCOMPARE(fake::readAll(driveD + QStringLiteral("/HOSTMAP.MAP")), map);
    QVERIFY(!QFile::exists(driveD + QStringLiteral("/E1L1.MAP")));
    QCOMPARE(world.driver.messages(), QStringList());
    QCOMPARE(world.driver.questionsAnswered(), 0);
    game.write(QStringLiteral("host-may-end"), {});
}

// "Abbruch", Esc and closing the window: no file written, nothing started.
void TestFrmNetzwerk::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbruch") << QStringLiteral("Abbruch");
    QTest::newRow("Esc") << QStringLiteral("Esc");
    QTest::newRow("closed") << QStringLiteral("close");
}

void TestFrmNetzwerk::cancelChangesNothing()
{
    QFETCH(QString, how);
    NetWorld world("NetzServer=1\r\nNetzPort=21300\r\n");
    const QByteArray profile = world.game.profile();
    world.start([&how](frmNetzwerk* dialog) {
        QTest::keyClick(dialog, Qt::Key_B, Qt::AltModifier); // a changed choice, not taken
        typeInto(dialog->edAdresse, QStringLiteral("spiel.example.de"));
        if (how == QStringLiteral("Abbruch"))
            QTest::mouseClick(dialog->cmdAbbruch, Qt::LeftButton);
        else if (how == QStringLiteral("Esc"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(world.driver.dialogsSeen(), 1);
    QTest::qWait(200); // a start would have begun by now
    QVERIFY(world.nothingStarted());
    QCOMPARE(world.game.profile(), profile);
    QVERIFY(!QFile::exists(world.game.path(QStringLiteral("game/Commit.dat"))));
    QCOMPARE(world.driver.messages(), QStringList());
}

// A choice that cannot be taken is named in a message; the dialog stays open
// for the player to mend it, and cancelling it then changes nothing.
void TestFrmNetzwerk::refusedChoiceStaysOpen_data()
{
    QTest::addColumn<bool>("join");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // the field the player is sent back to

    const QString bad = QStringLiteral("spiel.example.de; mount c /");
    QTest::newRow("address with a command")
        << true << bad << QStringLiteral("21300") << launch::text::AdresseUngueltig.arg(bad)
        << QStringLiteral("edAdresse");
    QTest::newRow("no address") << true << QString() << QStringLiteral("21300")
                                << launch::text::AdresseFehlt << QStringLiteral("edAdresse");
    QTest::newRow("privileged port")
        << false << QString() << QStringLiteral("213") << launch::text::PortUngueltig.arg(1024)
        << QStringLiteral("edPort");
    QTest::newRow("no port") << true << QStringLiteral("spiel.example.de") << QString()
                             << launch::text::PortUngueltig.arg(1024) << QStringLiteral("edPort");
}

void TestFrmNetzwerk::refusedChoiceStaysOpen()
{
    QFETCH(bool, join);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    NetWorld world;
    const QByteArray profile = world.game.profile();
    bool stayedOpen = false;
    QString focused;
    world.start([&](frmNetzwerk* dialog) {
        (join ? dialog->optBeitreten : dialog->optEroeffnen)->setChecked(true);
        dialog->edAdresse->setText(address);
        dialog->edPort->setText(port);
        dialog->cmdStarten->click(); // the message box comes and is answered
        stayedOpen = dialog->isVisible();
        focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
        dialog->cmdAbbruch->click();
    });
    QCOMPARE(world.driver.messages(), QStringList{message});
    QVERIFY(stayedOpen);
    QCOMPARE(focused, focus);
    QVERIFY(world.nothingStarted());
    QCOMPARE(world.game.profile(), profile);
    QVERIFY(!QFile::exists(world.game.path(QStringLiteral("game/Commit.dat"))));
}

// Hosting on a port another program holds: the message names the port, and
// nothing is started or written into the game directory.
void TestFrmNetzwerk::takenPortStartsNothing()
{
    const HeldUdpPort held;
    NetWorld world;
    world.game.write(QStringLiteral("game/Commit.dat"), "[Commit]\r\nNUMPLAYERS=8\r\n");
    world.start([&held](frmNetzwerk* dialog) {
        typeInto(dialog->edPort, QString::number(held.port()));
        dialog->cmdStarten->click();
    });
    QCOMPARE(world.driver.messages(), QStringList{launch::text::PortBelegt.arg(held.port())});
    QVERIFY(world.driver.messages().first().contains(QString::number(held.port())));
    QVERIFY(world.nothingStarted());
    QCOMPARE(world.game.read(QStringLiteral("game/Commit.dat")),
             QByteArray("[Commit]\r\nNUMPLAYERS=8\r\n"));
}

// Every access key reaches its own control at once.
void TestFrmNetzwerk::accessKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("joined");     // "Spiel beitreten" chosen before
    QTest::addColumn<QString>("control"); // focused afterwards; empty: the dialog closed
    QTest::addColumn<bool>("joins");      // "Spiel beitreten" chosen afterwards
    QTest::addColumn<int>("result");

    QTest::newRow("E") << int(Qt::Key_E) << true << QStringLiteral("optEroeffnen") << false << -1;
    QTest::newRow("B") << int(Qt::Key_B) << false << QStringLiteral("optBeitreten") << true << -1;
    QTest::newRow("V: the address means joining")
        << int(Qt::Key_V) << false << QStringLiteral("edAdresse") << true << -1;
    QTest::newRow("P") << int(Qt::Key_P) << false << QStringLiteral("edPort") << false << -1;
    QTest::newRow("S") << int(Qt::Key_S) << false << QString() << false << int(QDialog::Accepted);
    QTest::newRow("A") << int(Qt::Key_A) << false << QString() << false << int(QDialog::Rejected);
}

void TestFrmNetzwerk::accessKeys()
{
    QFETCH(int, key);
    QFETCH(bool, joined);
    QFETCH(QString, control);
    QFETCH(bool, joins);
    QFETCH(int, result);

    frmNetzwerk dialog({!joined, QStringLiteral("spiel.example.de"), QStringLiteral("21300")},
                       {QStringLiteral("192.168.0.10")});
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.edPort->setFocus(); // away from the radio buttons
    if (key == Qt::Key_P)
        dialog.edAdresse->setFocus();
    QTest::keyClick(&dialog, Qt::Key(key), Qt::AltModifier);
    if (control.isEmpty()) {
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        return;
    }
    QCOMPARE(dialog.focusWidget()->objectName(), control);
    // A radio button's key clicks it as a mouse would, pressed for a moment.
    QTRY_COMPARE(dialog.optBeitreten->isChecked(), joins);
    QCOMPARE(dialog.optEroeffnen->isChecked(), !joins);
    QCOMPARE(finished.size(), 0);
}

QTEST_MAIN(TestFrmNetzwerk)
#include "tst_frmnetzwerk.moc"
