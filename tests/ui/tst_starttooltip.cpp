// The start button's tool tip: which program a start would run now and
// where it was found, worked out each time the tip is asked for.
#include "common/maincontrols.h"
#include "common/openmain.h"
#include "common/testgame.h"
#include "launch/fakeprogram.h"
#include "launch/portstandin.h"
#include "ui/frmMain.h"
#include "ui/frmSpielprogramm.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QListWidget>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

const QByteArray DosProgram("MZP\x00\x02\x00", 6);

// The tip as the pointer resting on the button brings it up; empty when none shows.
QString tipOf(frmMain& main)
{
    QToolTip::hideText();
    (void)QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 2000);
    QPushButton* button = named<QPushButton>(main, "cmdSpielStarten");
    const QPoint at = button->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &help);
    (void)QTest::qWaitFor([] { return !QToolTip::text().isEmpty(); }, 2000);
    return QToolTip::text();
}

} // namespace

class tst_StartToolTip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesTheProgram_data();
    void namesTheProgram();
    void followsTheSwitchAndTheChoice();
};

void tst_StartToolTip::namesTheProgram_data()
{
    QTest::addColumn<QStringList>("files"); // below the test's root: ports, own program, DOS game
    QTest::addColumn<QByteArray>(
        "more"); // profile lines; %root% the test's root, %exe% ".exe" on Windows
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<QStringList>("says"); // each in the tip

    QTest::newRow("port beside the game")
        << QStringList{"game/eduke32"} << QByteArray() << 0
        << QStringList{"Startet eduke32 aus dem Spielverzeichnis"};
    QTest::newRow("port on PATH") << QStringList{"bin/raze"} << QByteArray() << 0
                                  << QStringList{"raze", "PATH"};
    QTest::newRow("beside the game before PATH")
        << QStringList{"bin/eduke32", "game/raze"} << QByteArray() << 0
        << QStringList{"raze", "Spielverzeichnis"};
    QTest::newRow("the player's own program wins")
        << QStringList{"game/duke3d.exe", "game/eduke32"} << QByteArray("Spielprogramm=eduke32\r\n")
        << 0 << QStringList{"duke3d.exe"};
    QTest::newRow("chosen port") << QStringList{"game/eduke32", "bin/raze"}
                                 << QByteArray("Spielprogramm=raze\r\n") << 0
                                 << QStringList{"raze", "PATH"};
    QTest::newRow("DOS game through DOSBox") << QStringList{"game/DUKE3D.EXE", "bin/dosbox"}
                                             << QByteArray() << 0 << QStringList{"DOSBox"};
    QTest::newRow("chosen by its path, with a blank")
        << QStringList{"game/eduke32", "Mein Spiel/eduke32 neu"}
        << QByteArray("Spielprogramm=%root%/Mein Spiel/eduke32 neu%exe%\r\n") << 0
        << QStringList{"eduke32 neu"};
    QTest::newRow("chosen by its path, gone")
        << QStringList{"game/eduke32"} << QByteArray("Spielprogramm=%root%/weg/eduke32\r\n") << 0
        << QStringList{"weg"};
    QTest::newRow("network game only a port could start")
        << QStringList{"game/eduke32"} << QByteArray() << 1 << QStringList{"eduke32", "Netzwerk"};
}

void tst_StartToolTip::namesTheProgram()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, more);
    QFETCH(int, netzwerk);
    QFETCH(QStringList, says);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/DUKE3D.GRP"), "grp");
    game.write(QStringLiteral("game/E1L1.MAP"), "map");
    for (const QString& file : files) {
        game.mkdir(file.section(QLatin1Char('/'), 0, -2));
        const QString name = file.section(QLatin1Char('/'), -1);
        const QString record = game.path(QStringLiteral("rec-") + name);
        if (name == u"DUKE3D.EXE")
            game.write(file, DosProgram);
        else if (name == u"duke3d.exe" || name == u"dosbox")
            fake::writeProgram(game.path(file), record);
        else
            fake::writePort(game.path(file), record,
                            name == u"raze" ? fake::PortFlavour::Raze : fake::PortFlavour::EDuke32);
    }
#ifdef _WIN32
    more.replace("%exe%", ".exe");
#else
    more.replace("%exe%", "");
#endif
    game.setProfileNamingGame(more.replace("%root%", game.root().toUtf8()) +
                              "Netzwerk=" + QByteArray::number(netzwerk) + "\r\n");
    auto main = openMain();
    const QString tip = tipOf(*main);
    for (const QString& part : says)
        QVERIFY2(tip.contains(part), qPrintable(tip));
}

// The tip is worked out anew each time: it follows the network switch and
// the program chosen in the window "Spielprogramm".
void tst_StartToolTip::followsTheSwitchAndTheChoice()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/DUKE3D.GRP"), "grp");
    fake::writePort(game.path(QStringLiteral("game/eduke32")), game.path(QStringLiteral("rec-e")),
                    fake::PortFlavour::EDuke32);
    fake::writePort(game.path(QStringLiteral("bin/raze")), game.path(QStringLiteral("rec-r")),
                    fake::PortFlavour::Raze);
    game.setProfileNamingGame("Netzwerk=0\r\n");
    auto main = openMain();
    const QString alone = tipOf(*main);
    QVERIFY2(alone.contains(QStringLiteral("eduke32")), qPrintable(alone));

    named<QCheckBox>(*main, "chkNetzwerk")->setCheckState(Qt::Checked);
    const QString network = tipOf(*main);
    QVERIFY2(network != alone, qPrintable(network));
    named<QCheckBox>(*main, "chkNetzwerk")->setCheckState(Qt::Unchecked);
    QCOMPARE(tipOf(*main), alone);

    ModalDriver driver;
    const bool opened = openModal<frmSpielprogramm>(
        named<QAction>(*main, "menSpielprogramm"), driver, [](frmSpielprogramm* d) {
            QTest::keyClick(d->lstProgramme, Qt::Key_End); // raze, from PATH
            QTest::keyClick(d->lstProgramme, Qt::Key_Return);
        });
    QVERIFY(opened);
    const QString chosen = tipOf(*main);
    QVERIFY2(chosen.contains(QStringLiteral("raze")) && !chosen.contains(QStringLiteral("eduke32")),
             qPrintable(chosen));
}

QTEST_MAIN(tst_StartToolTip)
#include "tst_starttooltip.moc"
