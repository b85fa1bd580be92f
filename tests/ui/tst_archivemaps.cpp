// Maps inside archives as a user meets them: listed among the loose maps,
// their facts and text in the tool tip, copied out by the map handler,
// neither moved nor deleted, and started from a start folder of their own.
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/testarchive.h"
#include "common/testgame.h"
#include "common/testgrp.h"
#include "common/testmap.h"
#include "common/wineskips.h"
#include "launch/fakeprogram.h"
#include "maps/texts.h"
#include "platform/paths.h"
#include "platform/startfolder.h"
#include "ui/frmKopie.h"
#include "ui/frmMain.h"
#include "transfer/texts.h"
#include "ui/frmNetzwerk.h"
#include "ui/listboxes.h"
#include "ui/maptooltip.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTimeZone>
#include <QToolTip>

#include <memory>
#include <tuple>

#ifndef MARVOLT_ARCHIVE_SEEDS
#error "the tests' hostile archives are named by the build"
#endif

namespace {

QByteArray soundMap()
{
    TestMap map;
    map.addRoom(0, 0, 4096, 8);
    map.addSprites(2, 1405, 0);
    return map.bytes();
}

const QString SewerRow = QStringLiteral("SEWER.MAP  (sewer_v2.zip)");

// A game folder with loose maps and archives of every kind the list reads.
void fillFolder(const TestGame& game, const QByteArray& sewer)
{
    game.write("game/maps/A.MAP", "a");
    game.write("game/maps/zz.map", "z");
    TestArchive zip;
    zip.add("sewer/SEWER.MAP", sewer)
        .add("sewer/SEWER.TXT", "Title : Die Kanalisation\r\nAuthor : Ratte\r\n")
        .add("README.TXT", "readme")
        .add("GAME.CON", "con")
        .add("../EVIL.MAP", "refused");
    QVERIFY(zip.write(game.path("game/maps/sewer_v2.zip")));
    TestArchive sevenZip;
    sevenZip.format = TestArchive::Format::SevenZip;
    sevenZip.add("B\xc3\xa4r.MAP", "baer");
    QVERIFY(sevenZip.write(game.path("game/maps/other.7z")));
    TestArchive upper;
    upper.add("b.map", "b");
    QVERIFY(upper.write(game.path("game/maps/UPPER.ZIP")));
    TestArchive broken;
    QByteArray noise;
    for (int i = 0; i < 6000; ++i)
        noise.append(char((i * 7919) % 251));
    broken.add("FIRST.MAP", noise).add("GONE.MAP", noise);
    const QByteArray whole = broken.bytes();
    game.write("game/maps/broken.zip", whole.left(whole.size() * 3 / 4));
    game.write("game/maps/notes.txt", "no map");
}

std::unique_ptr<frmMain> mainOn(const TestGame& game, const QString& dir,
                                const QByteArray& profile = {})
{
    game.setProfileNamingGame(profile);
    auto main = std::make_unique<frmMain>();
    const MainControls c(*main);
    main->Form_Load();
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()) || c.Dir1->setPath(game.path(dir)))
        return nullptr;
    return main;
}

void select(FileListBox* list, const QString& row)
{
    const QModelIndex found = itemNamed(list, row);
    QVERIFY2(found.isValid(), qPrintable(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found).center());
}

} // namespace

class TestArchiveMaps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listedAmongLooseMaps();
    void secondVisitReadsNoArchive();
    void toolTipReadsTheArchive();
    void handlerCopiesOutAndChangesNoArchive();
    void ownProgramGetsAnUnpackedCopy_data();
    void ownProgramGetsAnUnpackedCopy();
    void brokenArchiveStopsTheStart();
    void dosStartAsksAboutTheArchivesFiles();
    void portFirstSaysWhy_data();
    void portFirstSaysWhy();
    void mapAsksBeforeItStarts_data();
    void mapAsksBeforeItStarts();
    void rarFilesEndNothing();
    void replacedArchiveOfSameSizeAndTime();
    void mapGoneSinceListedStopsTheDosStart();
};

void TestArchiveMaps::listedAmongLooseMaps()
{
    TestGame game;
    fillFolder(game, soundMap());
    auto main = mainOn(game, "game/maps");
    QVERIFY(main);
    const MainControls c(*main);
    // The broken archive lists nothing and leaves the rest standing; the
    // refused name is no row.
    QCOMPARE(texts(c.File1),
             (QStringList{"A.MAP", "b.map  (UPPER.ZIP)", QStringLiteral("B\u00e4r.MAP  (other.7z)"),
                          SewerRow, "zz.map"}));
    // Typing selects by the map's own name.
    c.File1->setFocus();
    QTest::keyClicks(c.File1, "se");
    QCOMPARE(c.File1->currentIndex().data().toString(), SewerRow);
    QCOMPARE(c.File1->fileName(), QString("SEWER.MAP"));
    const std::optional<maps::ArchiveMap> inArchive = c.File1->archiveMap();
    QVERIFY(inArchive);
    QCOMPARE(inArchive->archive, QString("sewer_v2.zip"));
    QCOMPARE(inArchive->entry, QString("sewer/SEWER.MAP"));
    select(c.File1, "A.MAP");
    QVERIFY(!c.File1->archiveMap());

    // Without archives, the folder lists as ever.
    game.write("game/plain/ONE.MAP", "1");
    game.write("game/plain/readme.txt", "x");
    QVERIFY(!c.Dir1->setPath(game.path("game/plain")));
    QCOMPARE(texts(c.File1), QStringList{"ONE.MAP"});
}

void TestArchiveMaps::secondVisitReadsNoArchive()
{
    TestGame game;
    fillFolder(game, soundMap());
    FileListBox list;
    list.setPath(game.path("game/maps"));
    const int first = list.archiveCache().reads();
    QCOMPARE(first, 4);
    list.refresh();
    list.setPath(game.path("game"));
    list.setPath(game.path("game/maps"));
    QCOMPARE(list.archiveCache().reads(), first);
    QCOMPARE(list.count(), 5);
    // An archive changed since is read again, and only that one.
    TestArchive more;
    more.add("b.map", "b").add("c.map", "c");
    QVERIFY(more.write(game.path("game/maps/UPPER.ZIP")));
    list.refresh();
    QCOMPARE(list.archiveCache().reads(), first + 1);
    QVERIFY(listed(&list, "c.map  (UPPER.ZIP)"));
}

void TestArchiveMaps::toolTipReadsTheArchive()
{
    TestGame game;
    fillFolder(game, soundMap());
    FileListBox list;
    list.setPath(game.path("game/maps"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QPoint at = list.visualRect(itemNamed(&list, SewerRow)).center();
    QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    QVERIFY(QToolTip::isVisible());
    const QString shown = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    // The map's own text of its base name, not README.TXT; its facts; its picture.
    QVERIFY2(shown.contains("Die Kanalisation") && shown.contains("von Ratte"), qPrintable(shown));
    QVERIFY2(shown.contains("Build-Karte v7 · 1 Sektor · 8 Wände"), qPrintable(shown));
    QVERIFY(QToolTip::text().contains("data:image/png;base64,"));
    // The 7z's only map has no text of its name, and the archive no other.
    const MapToolTip* tip = list.findChild<MapToolTip*>();
    QVERIFY(tip);
    const int reads = tip->cache().reads();
    QApplication::sendEvent(list.viewport(), &event);
    QCOMPARE(tip->cache().reads(), reads); // kept while the archive stays as it is
}

void TestArchiveMaps::handlerCopiesOutAndChangesNoArchive()
{
    TestGame game;
    const QByteArray sewer = soundMap();
    fillFolder(game, sewer);
    game.mkdir("game/target");
    const QByteArray archiveBefore = game.read("game/maps/sewer_v2.zip");
    auto main = mainOn(game, "game/maps");
    QVERIFY(main);
    const MainControls c(*main);
    select(c.File1, SewerRow);
    const QString stays = maps::text::ArchiveStays.arg("SEWER.MAP", "sewer_v2.zip");

    const auto inHandler = [&](const std::function<void(frmKopie*)>& act) {
        ModalDriver driver;
        const bool opened = openModal<frmKopie>(c.menFileHandling, driver, [&](frmKopie* dialog) {
            QVERIFY(!dialog->Dir1->setPath(game.path("game/target")));
            act(dialog);
        });
        return std::pair{opened, driver.messages()};
    };
    // Schieben and Löschen leave the archive as it is, and say why.
    for (const char* button : {"move", "delete"}) {
        const auto [opened, messages] = inHandler([&](frmKopie* dialog) {
            (QByteArray(button) == "move" ? dialog->cmdMove : dialog->cmdDelete)->click();
            QVERIFY(dialog->isVisible());
        });
        QVERIFY(opened);
        QCOMPARE(messages, QStringList{stays});
    }
    QCOMPARE(QDir(game.path("game/target")).entryList(QDir::Files), QStringList());

    // Kopieren takes the map and its own text out, as files of their own.
    auto [opened, messages] = inHandler([](frmKopie* dialog) { dialog->cmdCopy->click(); });
    QVERIFY(opened);
    QCOMPARE(messages, QStringList());
    QCOMPARE(game.read("game/target/SEWER.MAP"), sewer);
    QCOMPARE(game.read("game/target/SEWER.TXT"),
             QByteArray("Title : Die Kanalisation\r\nAuthor : Ratte\r\n"));
    QCOMPARE(QDir(game.path("game/target")).entryList(QDir::Files),
             (QStringList{"SEWER.MAP", "SEWER.TXT"}));
    // Once more: the copy's own message, nothing replaced.
    game.write("game/target/SEWER.MAP", "mine");
    std::tie(opened, messages) = inHandler([](frmKopie* dialog) { dialog->cmdCopy->click(); });
    QCOMPARE(messages, QStringList{maps::text::Exists});
    QCOMPARE(game.read("game/target/SEWER.MAP"), QByteArray("mine"));

    QCOMPARE(game.read("game/maps/sewer_v2.zip"), archiveBefore);
    QVERIFY(listed(c.File1, SewerRow));
}

namespace {

// The start button's tip as the pointer resting on it brings it up.
QString startTip(frmMain& main)
{
    QToolTip::hideText();
    (void)QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 2000);
    QPushButton* button = MainControls(main).cmdSpielStarten;
    const QPoint at = button->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &help);
    (void)QTest::qWaitFor([] { return !QToolTip::text().isEmpty(); }, 2000);
    return QToolTip::text();
}

// The files below `dir`, by their paths relative to it.
QStringList filesBelow(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

void TestArchiveMaps::ownProgramGetsAnUnpackedCopy_data()
{
    QTest::addColumn<int>("netzwerk");
    QTest::addColumn<QString>("program");
    QTest::newRow("alone, duke3d.exe") << 0 << QStringLiteral("duke3d.exe");
    QTest::newRow("network, commit.exe") << 1 << QStringLiteral("commit.exe");
}

// The player's own program gets the map's path in a start folder of this
// start that holds the archive's usable files, nothing goes into the game
// directory but the launcher's Commit.dat, and the folder goes once the
// program has ended.
void TestArchiveMaps::ownProgramGetsAnUnpackedCopy()
{
    QFETCH(int, netzwerk);
    QFETCH(QString, program);

    TestGame game;
    const QByteArray sewer = soundMap();
    fillFolder(game, sewer);
    game.mkdir("bin");
    fake::PathGuard path(game.path("bin"));
    const QString record = game.path("rec");
    fake::writeProgram(game.path("game/" + program), record);
    QStringList gameFiles = filesBelow(game.path("game"));
    auto main = mainOn(game, "game/maps",
                       "Netzwerk=" + QByteArray::number(netzwerk) + "\r\nAnzahlSpieler=4\r\n");
    QVERIFY(main);
    const MainControls c(*main);
    select(c.File1, SewerRow);
    QVERIFY2(startTip(*main).endsWith(
                 "\nKarte SEWER.MAP aus dem Archiv sewer_v2.zip, entpackt in einen eigenen "
                 "Startordner"),
             qPrintable(startTip(*main)));
    ModalDriver driver;
    c.cmdSpielStarten->click();
    QTRY_VERIFY(fake::hasRecord(record));
    QCOMPARE(driver.messages(), QStringList());
    QCOMPARE(driver.dialogsSeen(), 0);

    const QByteArrayList args = fake::readRecord(record).args;
    QCOMPARE(args.size(), 2);
    QCOMPARE(args[0], QByteArray("-map"));
    const QString map = QDir::fromNativeSeparators(platform::decodeName(args[1]));
    QVERIFY2(map.endsWith("/sewer/SEWER.MAP"), qPrintable(map));
    QCOMPARE(fake::readAll(map), sewer);
    const QString folder = QFileInfo(map).dir().absolutePath().chopped(int(qstrlen("/sewer")));
    QVERIFY(!folder.startsWith(game.gameDir()));
    QCOMPARE(filesBelow(folder),
             (QStringList{"GAME.CON", "README.TXT", "sewer/SEWER.MAP", "sewer/SEWER.TXT"}));
    if (netzwerk) {
        const QByteArray commitDat = game.read("game/Commit.dat");
        QVERIFY2(commitDat.contains("NUMPLAYERS=4\r\n") && commitDat.contains("COMMTYPE=3\r\n"),
                 commitDat.constData());
        gameFiles.append("Commit.dat");
        gameFiles.sort();
    }
    QCOMPARE(filesBelow(game.path("game")), gameFiles);

    QTRY_VERIFY([&] {
        platform::removeEndedStartFolders();
        return !QFileInfo::exists(folder);
    }());
}

// An archive broken since it was listed: the start says so, nothing starts.
void TestArchiveMaps::brokenArchiveStopsTheStart()
{
    TestGame game;
    fillFolder(game, soundMap());
    game.mkdir("bin");
    fake::PathGuard path(game.path("bin"));
    const QString record = game.path("rec");
    fake::writeProgram(game.path("game/duke3d.exe"), record);
    auto main = mainOn(game, "game/maps");
    QVERIFY(main);
    const MainControls c(*main);
    select(c.File1, SewerRow);
    const QByteArray whole = game.read("game/maps/sewer_v2.zip");
    game.write("game/maps/sewer_v2.zip", whole.left(whole.size() / 2));
    ModalDriver driver;
    c.cmdSpielStarten->click();
    QTRY_COMPARE(driver.messages().size(), 1);
    QCOMPARE(driver.messages().first(),
             QDir::toNativeSeparators(QDir(game.path("game")).canonicalPath()) + "->" +
                 maps::text::ArchiveBroken.arg("sewer_v2.zip"));
    QCOMPARE(fake::starts(record), 0);
}

namespace {

// What DOSBox was told to put on D: and run there: the folder mounted as D:
// and the game's command line.
struct DosBoxCall {
    QString driveD;
    QByteArray command;
    QByteArray tunnel;
};

DosBoxCall dosboxCall(const QString& record)
{
    DosBoxCall call;
    for (const QByteArray& arg : fake::readRecord(record).args) {
        if (arg.startsWith("mount d "))
            call.driveD = platform::decodeName(arg.mid(int(qstrlen("mount d "))));
        else if (arg.contains(" -map "))
            call.command = arg;
        else if (arg.contains("IPXNET"))
            call.tunnel = arg;
    }
    return call;
}

// Presses the button captioned `answer` on the next message box, noting its text.
class Answer : public QObject {
public:
    explicit Answer(const QString& answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !asked.isEmpty())
                return;
            asked.append(box->text());
            for (QAbstractButton* button : box->buttons())
                if (button->text() == answer)
                    button->click();
        });
        m_timer.start(20);
    }
    QStringList asked;

private:
    MessageBoxesExpected m_expected;
    QTimer m_timer;
};

} // namespace

// Through DOSBox the DOS game gets the map alone: an archive that brings
// files of its own asks first, naming them; "Nein" starts nothing, "Ja"
// starts with the map alone on D:. One with maps and texts only starts
// without a question, in a network game too.
void TestArchiveMaps::dosStartAsksAboutTheArchivesFiles()
{
    TestGame game;
    const QByteArray sewer = soundMap();
    fillFolder(game, sewer);
    game.mkdir("bin");
    fake::PathGuard path(game.path("bin"));
    const QString record = game.path("rec");
    game.write("game/DUKE3D.EXE", QByteArray("MZ") + QByteArray(62, '\0'));
    game.write("game/COMMIT.EXE", QByteArray("MZ") + QByteArray(62, '\0'));
    fake::writeProgram(game.path("bin/dosbox"), record);
    auto main = mainOn(game, "game/maps");
    QVERIFY(main);
    const MainControls c(*main);
    select(c.File1, SewerRow);
    QVERIFY2(startTip(*main).endsWith(
                 "\nKarte SEWER.MAP aus dem Archiv sewer_v2.zip, allein als Laufwerk D:"),
             qPrintable(startTip(*main)));
    const QString question =
        QStringLiteral("Das Archiv sewer_v2.zip bringt zur Karte SEWER.MAP eigene "
                       "Dateien mit: GAME.CON.\n\nDie DOS-Version des Spiels liest "
                       "solche Dateien nur aus dem Spielverzeichnis, und Marvolt legt "
                       "dort nichts ab. Ein Source-Port (etwa EDuke32) lädt sie aus dem "
                       "Archiv; er lässt sich unter \"Datei\" > \"Spielprogramm "
                       "wählen\" wählen.\n\nTrotzdem nur mit der Karte in DOSBox "
                       "starten?");
    {
        ModalDriver driver; // answers the question with Nein
        c.cmdSpielStarten->click();
        QTRY_COMPARE(driver.messages().size(), 1);
        QCOMPARE(driver.messages().first(), question);
        QTest::qWait(300);
        QCOMPARE(fake::starts(record), 0);
    }
    SKIP_DOSBOX_START_UNDER_WINE();
    const QStringList gameFiles = filesBelow(game.path("game"));
    {
        Answer ja(QStringLiteral("&Ja"));
        c.cmdSpielStarten->click();
        QTRY_VERIFY(fake::hasRecord(record));
        QCOMPARE(ja.asked, QStringList{question});
    }
    DosBoxCall call = dosboxCall(record);
    QCOMPARE(call.command, QByteArray("DUKE3D.EXE -map D:\\SEWER.MAP"));
    QCOMPARE(filesBelow(call.driveD), QStringList{"SEWER.MAP"});
    QCOMPARE(fake::readAll(call.driveD + "/SEWER.MAP"), sewer);
    // Nor does any other file of the archive lie elsewhere in the start folder.
    for (const QString& file : filesBelow(QFileInfo(call.driveD).path()))
        QVERIFY2(!QStringList({"GAME.CON", "README.TXT", "SEWER.TXT"})
                      .contains(QFileInfo(file).fileName()),
                 qPrintable(file));
    QCOMPARE(filesBelow(game.path("game")), gameFiles);

    // A network game through DOSBox: its window first, then the launcher on
    // the map alone, with no question.
    const QString netRecord = game.path("rec-net");
    fake::writeProgram(game.path("bin/dosbox"), netRecord);
    c.chkNetzwerk->setCheckState(Qt::Checked);
    select(c.File1, QStringLiteral("b.map  (UPPER.ZIP)"));
    ModalDriver driver;
    // No host here answers for its map (none listens on 127.0.0.2): joining
    // goes on unchecked.
    driver.answerYesTo(transfer::text::JoinUnchecked.section(u'%', 0, 0));
    driver.then([](QWidget* modal) {
        if (auto* dialog = qobject_cast<frmNetzwerk*>(modal)) {
            dialog->optBeitreten->click(); // joining holds no port here
            dialog->edAdresse->setText(QStringLiteral("127.0.0.2"));
            dialog->cmdStarten->click();
            (void)QTest::qWaitFor([modal] { return !modal->isVisible(); }, 20000);
        }
        if (modal->isVisible()) // a failed check: do not hang
            qobject_cast<QDialog*>(modal)->reject();
    });
    c.cmdSpielStarten->click();
    QTRY_VERIFY(fake::hasRecord(netRecord));
    QCOMPARE(driver.messages(), QStringList());
    QCOMPARE(driver.dialogsSeen(), 1);
    call = dosboxCall(netRecord);
    QCOMPARE(call.command, QByteArray("COMMIT.EXE -map D:\\B.MAP"));
    QCOMPARE(call.tunnel, QByteArray("Z:\\IPXNET.COM connect 127.0.0.2 21300"));
    QCOMPARE(filesBelow(call.driveD), QStringList{"B.MAP"});
    QCOMPARE(fake::readAll(call.driveD + "/B.MAP"), QByteArray("b"));
}

namespace {

QByteArray mapOfVersion(qint32 version)
{
    TestMap map;
    map.version = version;
    map.addRoom(0, 0, 4096, 8);
    map.addSprites(1, 1405, 0);
    return map.bytes();
}

} // namespace

void TestArchiveMaps::portFirstSaysWhy_data()
{
    QTest::addColumn<qint32>("version");
    QTest::addColumn<QByteArrayList>("files"); // beside MAP.MAP in pack.zip
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("reason"); // the tip's last line; empty for none

    const QString noDos = QStringLiteral("Automatisch ein Source-Port statt DOSBox: ");
    QTest::newRow("CON and art") << 7 << QByteArrayList{"GAME.CON", "art/TILES020.ART", "X.VOC"}
                                 << QByteArray()
                                 << noDos + "das Archiv pack.zip bringt GAME.CON, "
                                            "art/TILES020.ART mit, was die DOS-Version des "
                                            "Spiels nicht lädt.";
    QTest::newRow("a DEF") << 7 << QByteArrayList{"maps.def"} << QByteArray()
                           << noDos + "das Archiv pack.zip bringt maps.def mit, was die "
                                      "DOS-Version des Spiels nicht lädt.";
    QTest::newRow("map v9") << 9 << QByteArrayList{"MAP.TXT"} << QByteArray()
                            << noDos + "MAP.MAP ist eine Build-Karte v9, die die DOS-Version "
                                       "des Spiels nicht laden kann.";
    // Sounds and music the DOS game would miss too, but they do not stop it.
    QTest::newRow("v7, sounds only")
        << 7 << QByteArrayList{"SONG.MID", "X.VOC"} << QByteArray() << QString();
    // The player's own choice needs no reason.
    QTest::newRow("eduke32 chosen")
        << 9 << QByteArrayList{"GAME.CON"} << QByteArray("Spielprogramm=eduke32\r\n") << QString();
}

// The automatic choice runs a port where DOSBox could start too; when the
// map needs one, the start button's tip says why.
void TestArchiveMaps::portFirstSaysWhy()
{
    QFETCH(qint32, version);
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, profile);
    QFETCH(QString, reason);

    TestGame game;
    TestArchive zip;
    zip.add("MAP.MAP", mapOfVersion(version));
    game.mkdir("game/maps");
    for (const QByteArray& file : std::as_const(files))
        zip.add(file);
    QVERIFY(zip.write(game.path("game/maps/pack.zip")));
    game.write("game/DUKE3D.EXE", QByteArray("MZ") + QByteArray(62, '\0'));
    game.mkdir("bin");
    fake::PathGuard path(game.path("bin"));
    fake::writeProgram(game.path("bin/dosbox"), game.path("dosbox.rec"));
    fake::writeProgram(game.path("bin/eduke32"), game.path("eduke32.rec"));
    auto main = mainOn(game, "game/maps", profile);
    QVERIFY(main);
    select(MainControls(*main).File1, QStringLiteral("MAP.MAP  (pack.zip)"));
    const QString tip = startTip(*main);
    QVERIFY2(tip.startsWith(QStringLiteral("Startet eduke32 ")), qPrintable(tip));
    if (reason.isEmpty())
        QVERIFY2(!tip.contains(QStringLiteral("statt DOSBox")), qPrintable(tip));
    else
        QVERIFY2(tip.endsWith(u'\n' + reason), qPrintable(tip));
}

void TestArchiveMaps::mapAsksBeforeItStarts_data()
{
    QTest::addColumn<bool>("shareware"); // the game directory's GRP; else DOSBox runs
    QTest::addColumn<QString>("question");
    QTest::newRow("v8 map through DOSBox")
        << false
        << QStringLiteral("MAP.MAP ist eine Build-Karte v8; die DOS-Version des Spiels kann sie "
                          "nicht laden.\n\nTrotzdem mit DOSBox starten?");
    QTest::newRow("shareware, the own program")
        << true
        << QStringLiteral("Im Spielverzeichnis liegt die Shareware-Version des Spiels; sie "
                          "spielt keine eigenen Karten wie MAP.MAP.\n\nTrotzdem starten?");
}

// A map from an archive is asked about as a loose one: of a later engine
// before DOSBox, and with the shareware version before any start. "Nein"
// starts nothing.
void TestArchiveMaps::mapAsksBeforeItStarts()
{
    QFETCH(bool, shareware);
    QFETCH(QString, question);

    TestGame game;
    TestArchive zip;
    zip.add("MAP.MAP", mapOfVersion(shareware ? 7 : 8));
    game.mkdir("game/maps");
    QVERIFY(zip.write(game.path("game/maps/pack.zip")));
    game.mkdir("bin");
    fake::PathGuard path(game.path("bin"));
    const QString record = game.path("rec");
    if (shareware) {
        QVERIFY(testgrp::writeGrp(game.path("game/DUKE3D.GRP"), testgrp::Shareware13.bytes,
                                  testgrp::Shareware13.crc));
        fake::writeProgram(game.path("game/duke3d.exe"), record);
    } else {
        game.write("game/DUKE3D.EXE", QByteArray("MZ") + QByteArray(62, '\0'));
        fake::writeProgram(game.path("bin/dosbox"), record);
    }
    auto main = mainOn(game, "game/maps");
    QVERIFY(main);
    const MainControls c(*main);
    select(c.File1, QStringLiteral("MAP.MAP  (pack.zip)"));
    ModalDriver driver; // answers with Nein
    c.cmdSpielStarten->click();
    QTRY_COMPARE(driver.messages().size(), 1);
    QCOMPARE(driver.messages().first(), question);
    QTest::qWait(300);
    QCOMPARE(fake::starts(record), 0);
}

// Two small rar files that, read one after the other, once ended the
// program from inside libarchive: each folder lists all the same. Two
// folders hold them under the same names, swapped, so that one of them is
// read in that order whatever order the directory gives.
void TestArchiveMaps::rarFilesEndNothing()
{
    TestGame game;
    const auto seed = [](const char* name) {
        return fake::readAll(QStringLiteral(MARVOLT_ARCHIVE_SEEDS "/") + name);
    };
    TestArchive zip;
    zip.add("sewer/SEWER.MAP", soundMap());
    FileListBox list;
    for (const auto& [dir, first, second] :
         {std::tuple{"game/one", "a.rar", "b.rar"}, {"game/two", "b.rar", "a.rar"}}) {
        game.write(QString(dir) + "/first.rar", seed(first));
        game.write(QString(dir) + "/second.rar", seed(second));
        game.write(QString(dir) + "/A.MAP", "a");
        QVERIFY(zip.write(game.path(QString(dir) + "/sewer_v2.zip")));
        list.setPath(game.path(dir));
        QCOMPARE(texts(&list), (QStringList{"A.MAP", SewerRow}));
    }
}

// An archive replaced by another of the same size, its time set back to the
// old one's, is read again: its change time tells.
void TestArchiveMaps::replacedArchiveOfSameSizeAndTime()
{
    TestGame game;
    game.mkdir("game/maps");
    const QString path = game.path("game/maps/UPPER.ZIP");
    const QDateTime when(QDate(2023, 5, 1), QTime(12, 0), Qt::UTC);
    const auto setTime = [&] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    TestArchive before;
    before.add("b.map", "b");
    QVERIFY(before.write(path));
    setTime();
    FileListBox list;
    list.setPath(game.path("game/maps"));
    QCOMPARE(texts(&list), QStringList{"b.map  (UPPER.ZIP)"});

    TestArchive after;
    after.add("c.map", "c");
    QCOMPARE(after.bytes().size(), before.bytes().size());
    QTest::qWait(20); // a change time of its own, on any clock
    QVERIFY(after.write(path));
    setTime();
    QCOMPARE(QFileInfo(path).lastModified(), when);
    list.refresh();
    QCOMPARE(texts(&list), QStringList{"c.map  (UPPER.ZIP)"});
}

// The map gone from its archive since the listing: the DOSBox start stops
// with the message, and DOSBox is not started on an empty map.
void TestArchiveMaps::mapGoneSinceListedStopsTheDosStart()
{
    TestGame game;
    fillFolder(game, soundMap());
    game.mkdir("bin");
    fake::PathGuard path(game.path("bin"));
    const QString record = game.path("rec");
    game.write("game/DUKE3D.EXE", QByteArray("MZ") + QByteArray(62, '\0'));
    fake::writeProgram(game.path("bin/dosbox"), record);
    auto main = mainOn(game, "game/maps");
    QVERIFY(main);
    const MainControls c(*main);
    select(c.File1, QStringLiteral("b.map  (UPPER.ZIP)"));
    TestArchive without;
    without.add("a.txt", "no map any more");
    QVERIFY(without.write(game.path("game/maps/UPPER.ZIP")));
    ModalDriver driver;
    c.cmdSpielStarten->click();
    QTRY_COMPARE(driver.messages().size(), 1);
    QVERIFY2(driver.messages().first().endsWith(maps::text::ArchiveEntryGone.arg("b.map")),
             qPrintable(driver.messages().first()));
    QTest::qWait(300);
    QCOMPARE(fake::starts(record), 0);
}

QTEST_MAIN(TestArchiveMaps)
#include "tst_archivemaps.moc"
