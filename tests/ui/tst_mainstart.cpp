// Starting the game from the main window: the start button, Enter wherever no
// other button has the focus, a double click on a map; and what a user sees
// when the start fails.
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/openmain.h"
#include "common/testgame.h"
#include "common/testgrp.h"
#include "common/testmap.h"
#include "common/wineskips.h"
#include "launch/fakeprogram.h"
#include "launch/portstandin.h"
#include "platform/paths.h"
#include "platform/runtimeerror.h"
#include "ui/frmKopie.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>

namespace {

// In the system's own form, as messages show it.
QString canonical(const QString& dir)
{
    return QDir::toNativeSeparators(QDir(dir).canonicalPath());
}

// A game directory with two maps (one in MAPS), the fake game and launcher
// (when wanted), a profile that names it, and PATH pointing at an empty
// directory so that nothing of the machine's own is found.
class StartWorld {
public:
    explicit StartWorld(int netzwerk, bool withPrograms = true)
        : path(game.path(QStringLiteral("bin")))
    {
        game.mkdir(QStringLiteral("bin"));
        game.write(QStringLiteral("game/E1L1.MAP"), "map");
        game.write(QStringLiteral("game/MAPS/ARENA.MAP"), "map");
        if (withPrograms) {
            fake::writeProgram(game.path(QStringLiteral("game/duke3d.exe")), duke());
            fake::writeProgram(game.path(QStringLiteral("game/commit.exe")), commit());
        }
        game.setProfileNamingGame("Netzwerk=" + QByteArray::number(netzwerk) +
                                  "\r\nAnzahlSpieler=4\r\n");
    }

    QString duke() const { return game.path(QStringLiteral("rec-duke3d")); }
    QString commit() const { return game.path(QStringLiteral("rec-commit")); }
    QByteArray map(const QString& relative) const
    {
        return platform::encodeName(game.path(QStringLiteral("game/") + relative));
    }

    TestGame game;
    fake::PathGuard path;
};

void clickMap(frmMain& main, const QString& name)
{
    const MainControls c(main);
    const QModelIndex item = itemNamed(c.File1, name);
    QVERIFY2(item.isValid(), qPrintable(name));
    QTest::mouseClick(c.File1->viewport(), Qt::LeftButton, {}, centreOf(c.File1, item));
    QCOMPARE(c.File1->fileName(), name);
}

// The control a user would focus, by its name.
QWidget* control(frmMain& main, const QString& name)
{
    return main.findChild<QWidget*>(name);
}

} // namespace

class tst_MainStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterStarts_data();
    void enterStarts();
    void enterOnTheMapHandlerButtonOpensIt();
    void doubleClickOnAMapStartsIt();
    void failedStartShowsOneMessage_data();
    void failedStartShowsOneMessage();
    void laterMapAsksBeforeDosBox_data();
    void laterMapAsksBeforeDosBox();
    void enterOnAMapOutsideStartsAPort();
    void sharewareAsksBeforeAMap_data();
    void sharewareAsksBeforeAMap();
};

void tst_MainStart::enterStarts_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("netzwerk");

    QTest::newRow("map list") << QStringLiteral("File1") << int(Qt::Key_Return) << 0;
    QTest::newRow("map list, keypad Enter") << QStringLiteral("File1") << int(Qt::Key_Enter) << 0;
    QTest::newRow("directory list") << QStringLiteral("Dir1") << int(Qt::Key_Return) << 0;
    QTest::newRow("name box") << QStringLiteral("edName") << int(Qt::Key_Return) << 1;
    QTest::newRow("player-count box") << QStringLiteral("edAnzahl") << int(Qt::Key_Enter) << 1;
    QTest::newRow("slider") << QStringLiteral("sliderAnzahl") << int(Qt::Key_Return) << 1;
    QTest::newRow("network switch") << QStringLiteral("chkNetzwerk") << int(Qt::Key_Return) << 1;
    QTest::newRow("start button") << QStringLiteral("cmdSpielStarten") << int(Qt::Key_Return) << 0;
}

void tst_MainStart::enterStarts()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, netzwerk);

    StartWorld world(netzwerk);
    ModalDriver driver;
    auto main = openMain();
    const MainControls c(*main);
    clickMap(*main, QStringLiteral("E1L1.MAP"));
    const QString dirBefore = c.Dir1->path();
    QWidget* target = control(*main, focus);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key));

    const QString record = netzwerk ? world.commit() : world.duke();
    QTRY_VERIFY(fake::hasRecord(record));
    QCOMPARE(fake::readRecord(record).args, (QByteArrayList{"-map", world.map("E1L1.MAP")}));
    QTest::qWait(200);
    QCOMPARE(fake::starts(record), 1);
    QCOMPARE(fake::starts(netzwerk ? world.duke() : world.commit()), 0);
    QCOMPARE(driver.messages(), QStringList());
    QCOMPARE(driver.dialogsSeen(), 0);
    QCOMPARE(c.Dir1->path(), dirBefore); // Enter opened nothing in the list
}

void tst_MainStart::enterOnTheMapHandlerButtonOpensIt()
{
    StartWorld world(0);
    ModalDriver driver;
    auto main = openMain();
    const MainControls c(*main);
    clickMap(*main, QStringLiteral("E1L1.MAP"));
    QVERIFY(c.cmdMapHandler->isEnabled());
    c.cmdMapHandler->setFocus();
    QString datei;
    bool wasMapHandler = false;
    driver.then([&](QWidget* w) {
        auto* dialog = qobject_cast<frmKopie*>(w);
        wasMapHandler = dialog != nullptr;
        if (dialog)
            datei = dialog->Datei;
        qobject_cast<QDialog*>(w)->reject();
    });

    QTest::keyClick(c.cmdMapHandler, Qt::Key_Return);

    QCOMPARE(driver.dialogsSeen(), 1);
    QVERIFY(wasMapHandler);
    QCOMPARE(datei, QStringLiteral("E1L1.MAP"));
    QTest::qWait(300);
    QCOMPARE(fake::starts(world.duke()), 0);
    QCOMPARE(driver.messages(), QStringList());
}

// The typical network start: four players, a map below the game directory.
void tst_MainStart::doubleClickOnAMapStartsIt()
{
    StartWorld world(1);
    ModalDriver driver;
    auto main = openMain();
    const MainControls c(*main);
    QCOMPARE(c.edAnzahl->text(), QStringLiteral("4"));
    QVERIFY(!c.Dir1->setPath(world.game.path(QStringLiteral("game/MAPS"))));
    const QModelIndex arena = itemNamed(c.File1, QStringLiteral("ARENA.MAP"));
    QVERIFY(arena.isValid());
    const QPoint at = centreOf(c.File1, arena);
    // A double click is the second click of a pair: the first alone starts nothing.
    QTest::mouseClick(c.File1->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(200);
    QCOMPARE(fake::starts(world.commit()), 0);
    QTest::mouseDClick(c.File1->viewport(), Qt::LeftButton, {}, at);

    QTRY_VERIFY(fake::hasRecord(world.commit()));
    const fake::Record got = fake::readRecord(world.commit());
    QCOMPARE(got.args, (QByteArrayList{"-map", world.map("MAPS/ARENA.MAP")}));
    QCOMPARE(got.cwd, canonical(world.game.gameDir()).toLocal8Bit());
    const QByteArray commitDat = world.game.read(QStringLiteral("game/Commit.dat"));
    QVERIFY2(commitDat.contains("[Commit]"), commitDat.constData());
    QVERIFY2(commitDat.contains("NUMPLAYERS=4"), commitDat.constData());
    QVERIFY2(commitDat.contains("COMMTYPE=3"), commitDat.constData());
    QTest::qWait(200);
    QCOMPARE(fake::starts(world.commit()), 1);
    QCOMPARE(driver.messages(), QStringList());
}

void tst_MainStart::failedStartShowsOneMessage_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("start button") << QStringLiteral("button");
    QTest::newRow("Enter in the map list") << QStringLiteral("enter");
    QTest::newRow("double click") << QStringLiteral("double click");
}

void tst_MainStart::failedStartShowsOneMessage()
{
    QFETCH(QString, how);

    StartWorld world(0, false);
    ModalDriver driver;
    auto main = openMain();
    const MainControls c(*main);
    clickMap(*main, QStringLiteral("E1L1.MAP"));

    if (how == QStringLiteral("button")) {
        QTest::mouseClick(c.cmdSpielStarten, Qt::LeftButton);
    } else if (how == QStringLiteral("enter")) {
        QTest::keyClick(c.File1, Qt::Key_Return);
    } else {
        const QModelIndex item = itemNamed(c.File1, QStringLiteral("E1L1.MAP"));
        QTest::mouseDClick(c.File1->viewport(), Qt::LeftButton, {}, centreOf(c.File1, item));
    }
    QTest::qWait(200); // a second box would have come by now

    QCOMPARE(driver.messages(),
             QStringList{canonical(world.game.gameDir()) + QStringLiteral("->") +
                         platform::makeError(platform::err::ProgramNotFound).message});
    QCOMPARE(driver.titles(), QStringList{QStringLiteral("Marvolt")});
    QCOMPARE(driver.dialogsSeen(), 0);
}

void tst_MainStart::laterMapAsksBeforeDosBox_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("dosbox");    // the start goes through DOSBox, not a script
    QTest::addColumn<QString>("answer"); // the button pressed, empty when no question comes
    QTest::addColumn<bool>("started");
    QTest::newRow("later map, Nein") << "NEU.MAP" << true << "&Nein" << false;
    QTest::newRow("later map, Esc") << "NEU.MAP" << true << "Esc" << false;
    QTest::newRow("later map, Ja") << "NEU.MAP" << true << "&Ja" << true;
    // A name that looks like a placeholder stays the name in the question.
    QTest::newRow("later map named E1L1%1.MAP") << "E1L1%1.MAP" << true << "&Ja" << true;
    QTest::newRow("v7 map beyond the DOS limits") << "GROSS.MAP" << true << "&Nein" << false;
    QTest::newRow("DOS map") << "ALT.MAP" << true << "" << true;
    QTest::newRow("no readable map") << "KAPUTT.MAP" << true << "" << true;
    QTest::newRow("later map, own script") << "NEU.MAP" << false << "" << true;
}

void tst_MainStart::laterMapAsksBeforeDosBox()
{
    QFETCH(QString, map);
    QFETCH(bool, dosbox);
    QFETCH(QString, answer);
    QFETCH(bool, started);
    if (dosbox && started)
        SKIP_DOSBOX_START_UNDER_WINE();

    TestGame game;
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    const QString record = game.path(QStringLiteral("rec"));
    game.write(QStringLiteral("game/DUKE3D.EXE"), QByteArray("MZ") + QByteArray(62, '\0'));
    if (dosbox) {
        game.mkdir(QStringLiteral("bin"));
        fake::writeProgram(game.path(QStringLiteral("bin/dosbox")), record);
    } else {
        fake::writeProgram(game.path(QStringLiteral("game/duke3d.exe")), record);
    }
    TestMap later;
    later.version = 8;
    later.addRoom(0, 0);
    TestMap dos = later;
    dos.version = 7;
    game.write(QStringLiteral("game/NEU.MAP"), later.bytes());
    game.write(QStringLiteral("game/ALT.MAP"), dos.bytes());
    game.write(QStringLiteral("game/KAPUTT.MAP"), "kein Build");
    game.write(QStringLiteral("game/E1L1%1.MAP"), later.bytes());
    TestMap large = dos;
    for (int i = 0; i < 1024; ++i)
        large.addRoom(0, 0, 512, 3);
    game.write(QStringLiteral("game/GROSS.MAP"), large.bytes());
    game.setProfileNamingGame();
    auto main = openMain();
    clickMap(*main, map);

    // Answers the question as the row says and notes what it read.
    const MessageBoxesExpected expected;
    QStringList asked;
    QTimer answering;
    connect(&answering, &QTimer::timeout, main.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !asked.isEmpty())
            return;
        asked.append(box->text());
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons.append(button->text());
        asked.append(buttons.join(QLatin1Char('|')));
        if (answer == QStringLiteral("Esc"))
            QTest::keyClick(box, Qt::Key_Escape);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                button->click();
    });
    answering.start(20);
    QTest::mouseClick(MainControls(*main).cmdSpielStarten, Qt::LeftButton);
    answering.stop();
    if (QApplication::activeModalWidget())
        QApplication::activeModalWidget()->close(); // a failed check must not hang the test

    if (answer.isEmpty()) {
        QCOMPARE(asked, QStringList());
    } else {
        QCOMPARE(asked.size(), 2);
        const QString version =
            map == QStringLiteral("GROSS.MAP") ? QStringLiteral("7") : QStringLiteral("8");
        QCOMPARE(asked[0], map + QStringLiteral(" ist eine Build-Karte v") + version +
                               QStringLiteral("; die DOS-Version des Spiels kann sie nicht "
                                              "laden.\n\nTrotzdem mit DOSBox starten?"));
        QCOMPARE(asked[1], QStringLiteral("&Ja|&Nein"));
    }
    if (started) {
        QTRY_VERIFY(fake::hasRecord(record));
    } else {
        QTest::qWait(300);
        QVERIFY(!fake::hasRecord(record));
    }
}

// With only a source port installed, Enter on a map in a folder outside the
// game directory starts the port so that it finds the map and the game data;
// a map of a later engine raises no question, as the port loads it.
void tst_MainStart::enterOnAMapOutsideStartsAPort()
{
    StartWorld world(0, false);
    world.game.write(QStringLiteral("game/DUKE3D.GRP"), "KenSilverman");
    const QString record = world.game.path(QStringLiteral("rec-eduke32"));
    fake::writePort(world.game.path(QStringLiteral("bin/eduke32")), record,
                    fake::PortFlavour::EDuke32);
    TestMap later;
    later.version = 8;
    later.addRoom(0, 0);
    world.game.write(QStringLiteral("Meine Karten/NEU LEVEL.MAP"), later.bytes());
    ModalDriver driver;
    auto main = openMain();
    const MainControls c(*main);
    QVERIFY(!c.Dir1->setPath(world.game.path(QStringLiteral("Meine Karten"))));
    clickMap(*main, QStringLiteral("NEU LEVEL.MAP"));
    c.File1->setFocus();

    QTest::keyClick(c.File1, Qt::Key_Return);

    QTRY_VERIFY(fake::hasRecord(record));
    const fake::PortFindings found = fake::readFindings(record);
    QCOMPARE(QFileInfo(platform::decodeName(found.map)).canonicalFilePath(),
             QFileInfo(world.game.path(QStringLiteral("Meine Karten/NEU LEVEL.MAP")))
                 .canonicalFilePath());
    QCOMPARE(QFileInfo(platform::decodeName(found.grp)).canonicalFilePath(),
             QFileInfo(world.game.path(QStringLiteral("game/DUKE3D.GRP"))).canonicalFilePath());
    QCOMPARE(driver.messages(), QStringList());
    QCOMPARE(driver.dialogsSeen(), 0);
}

void tst_MainStart::sharewareAsksBeforeAMap_data()
{
    QTest::addColumn<quint32>("crc");    // of the game directory's shareware-sized DUKE3D.GRP
    QTest::addColumn<QString>("answer"); // the button pressed, empty when no question comes
    QTest::addColumn<bool>("started");
    QTest::newRow("shareware, Nein") << testgrp::Shareware13.crc << "&Nein" << false;
    QTest::newRow("shareware, Ja") << testgrp::Shareware13.crc << "&Ja" << true;
    // Its size alone is no shareware.
    QTest::newRow("shareware's size, other CRC") << quint32(0x12345678) << "" << true;
}

// The shareware version plays no maps of players: a map start with it asks
// first, by keys, on the first start (CRC computed) and on the next (from the cache).
void tst_MainStart::sharewareAsksBeforeAMap()
{
    QFETCH(quint32, crc);
    QFETCH(QString, answer);
    QFETCH(bool, started);

    StartWorld world(0);
    const QString grp = world.game.path(QStringLiteral("game/duke3d.grp"));
    QVERIFY(testgrp::writeGrp(grp, testgrp::Shareware13.bytes, crc));
    auto main = openMain();
    clickMap(*main, QStringLiteral("E1L1.MAP"));
    const MainControls c(*main);
    const MessageBoxesExpected expected;

    for (int round = 0; round < 2; ++round) {
        QStringList asked;
        QTimer answering;
        connect(&answering, &QTimer::timeout, main.get(), [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !asked.isEmpty())
                return;
            asked.append(box->text());
            if (answer.isEmpty())
                QTest::keyClick(box, Qt::Key_Escape); // an unexpected box: fail, not hang
            for (QAbstractButton* button : box->buttons())
                if (button->text() == answer)
                    QTest::keyClick(button, Qt::Key_Space);
        });
        answering.start(20);
        c.File1->setFocus();
        QTest::keyClick(c.File1, Qt::Key_Return);
        answering.stop();
        if (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close(); // a failed check must not hang the test

        if (answer.isEmpty())
            QCOMPARE(asked, QStringList());
        else
            QCOMPARE(asked, QStringList{QStringLiteral(
                                "Im Spielverzeichnis liegt die Shareware-Version des Spiels; "
                                "sie spielt keine eigenen Karten wie E1L1.MAP.\n\n"
                                "Trotzdem starten?")});
        if (started) {
            QTRY_COMPARE(fake::starts(world.duke()), round + 1);
        } else {
            QTest::qWait(300);
            QVERIFY(!fake::hasRecord(world.duke()));
        }
        // The next start goes by the cache (path, size, time): another GRP
        // under the same three would be read as the first.
        QFile file(grp);
        const QDateTime modified = QFileInfo(grp).lastModified();
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() - 4) &&
                file.write("\0\0\0\0", 4) == 4 && file.flush());
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();
    }
}

QTEST_MAIN(tst_MainStart)
#include "tst_mainstart.moc"
