// Removing the open directory through the main window's menu item.
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "platform/paths.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

const QString Outside = QStringLiteral("Nur im Duke-Verzeichnis !");
const QString NotDuke = QStringLiteral("Wir wollen doch nicht Duke löschen... oder!");
const QString HoldsFiles =
    QStringLiteral("Verzeichnis kann nicht gelöscht werden!\r\nWahrscheinlich enthät es Dateien.");

} // namespace

class tst_DeleteDir : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removal_data();
    void removal();
};

void tst_DeleteDir::removal_data()
{
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("gameDirChosen");
    QTest::addColumn<QString>("open");    // the directory the list has open
    QTest::addColumn<bool>("vanishes");   // removed behind the program's back first
    QTest::addColumn<QString>("message"); // empty: no message box
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("openAfter");
    QTest::addColumn<QString>("listedAfter"); // an entry the list shows afterwards

    QTest::newRow("empty sub-directory") << QStringList{"game/maps", "game/other"} << QStringList{}
                                         << true << "game/maps" << false << "" << true << "game"
                                         << "other";
    QTest::newRow("empty sub-sub-directory: back to the game directory")
        << QStringList{"game/a/b"} << QStringList{} << true << "game/a/b" << false << "" << true
        << "game"
        << "a";
    QTest::newRow("holding a file")
        << QStringList{"game/maps"} << QStringList{"game/maps/E1L1.MAP"} << true << "game/maps"
        << false << HoldsFiles << false << "game/maps"
        << "maps";
    QTest::newRow("holding a directory")
        << QStringList{"game/maps/sub"} << QStringList{} << true << "game/maps" << false
        << HoldsFiles << false << "game/maps"
        << "sub";
    QTest::newRow("the game directory") << QStringList{"game/maps"} << QStringList{} << true
                                        << "game" << false << NotDuke << false << "game"
                                        << "maps";
    QTest::newRow("outside the game directory") << QStringList{"other"} << QStringList{} << true
                                                << "other" << false << Outside << false << "other"
                                                << "other";
    QTest::newRow("look-alike beside the game directory")
        << QStringList{"game2"} << QStringList{} << true << "game2" << false << Outside << false
        << "game2"
        << "game2";
#ifdef _WIN32
    // Names there match without regard to letter case: GAME is the game
    // directory, and its empty sub-directory goes as any other.
    QTest::newRow("other letter case") << QStringList{"GAME/maps"} << QStringList{} << true
                                       << "GAME/maps" << false << "" << true << "game"
                                       << "game";
#else
    QTest::newRow("other letter case") << QStringList{"GAME/maps"} << QStringList{} << true
                                       << "GAME/maps" << false << Outside << false << "GAME/maps"
                                       << "maps";
#endif
    QTest::newRow("no game directory chosen")
        << QStringList{"game/maps"} << QStringList{} << false << "game/maps" << false << Outside
        << false << "game/maps"
        << "maps";
    QTest::newRow("gone meanwhile: nothing shown")
        << QStringList{"game/maps"} << QStringList{} << true << "game/maps" << true << "" << false
        << "game/maps"
        << "maps";
}

void tst_DeleteDir::removal()
{
    QFETCH(QStringList, dirs);
    QFETCH(QStringList, files);
    QFETCH(bool, gameDirChosen);
    QFETCH(QString, open);
    QFETCH(bool, vanishes);
    QFETCH(QString, message);
    QFETCH(bool, removed);
    QFETCH(QString, openAfter);
    QFETCH(QString, listedAfter);

    TestGame game;
    for (const QString& dir : std::as_const(dirs))
        game.mkdir(dir);
    for (const QString& file : std::as_const(files))
        game.write(file, "MAP");
    if (gameDirChosen)
        game.setProfileNamingGame();

    frmMain main;
    const MainControls c(main);
    if (gameDirChosen)
        main.Form_Load();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QString openPath = game.path(open);
    QVERIFY(!c.Dir1->setPath(openPath));
    if (vanishes)
        QVERIFY(QDir().rmdir(openPath));

    ModalDriver driver;
    c.menDeleteDir->trigger();

    QCOMPARE(driver.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(platform::isDirectory(openPath), !removed && !vanishes);
    for (const QString& file : std::as_const(files))
        QCOMPARE(game.read(file), QByteArray("MAP"));
    QCOMPARE(c.Dir1->path(), game.path(openAfter));
    QVERIFY2(listed(c.Dir1, listedAfter), qPrintable(listedAfter));
    if (removed)
        QVERIFY(!listed(c.Dir1, QFileInfo(openPath).fileName()));
}

QTEST_MAIN(tst_DeleteDir)
#include "tst_deletedir.moc"
