#include "common/testgame.h"
#include "dirs/texts.h"
#include "dirs/verzeichnis.h"
#include "platform/win32/winio.h"
#include "wine.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Removing a directory on Windows: only below the game directory as the
// file system has it, decided on the directory opened once and removed
// through that same handle, never through a junction or link.
class TestWinDirs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void remove_data();
    void remove();
    void junctionIsNotFollowed();
};

void TestWinDirs::remove_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("gone");
    const QStringList none;
    using R = dirs::RemovalResult;
    QTest::newRow("empty, below") << QStringList{"game/maps/"} << "game\\maps" << int(R::Removed)
                                  << QString() << true;
    QTest::newRow("named in other letters, with slashes")
        << QStringList{"game/Maps/"} << "GAME/maps/" << int(R::Removed) << QString() << true;
    QTest::newRow("holding a file")
        << QStringList{"game/maps/A.MAP"} << "game\\maps" << int(R::Failed)
        << dirs::text::KannNichtLoeschen << false;
    QTest::newRow("holding a directory")
        << QStringList{"game/maps/old/"} << "game\\maps" << int(R::Failed)
        << dirs::text::KannNichtLoeschen << false;
    QTest::newRow("the game directory") << none << "game" << int(R::IsGameDir)
                                        << dirs::text::NichtDukeLoeschen << false;
    QTest::newRow("the game directory in other letters")
        << none << "GAME\\" << int(R::IsGameDir) << dirs::text::NichtDukeLoeschen << false;
    QTest::newRow("outside") << QStringList{"other/"} << "other" << int(R::NotInGameDir)
                             << dirs::text::NurImDukeVerzeichnis << false;
    QTest::newRow("climbing out") << QStringList{"other/"} << "game\\..\\other"
                                  << int(R::NotInGameDir) << dirs::text::NurImDukeVerzeichnis
                                  << false;
    QTest::newRow("a name that only starts like the game directory")
        << QStringList{"game2/"} << "game2" << int(R::NotInGameDir)
        << dirs::text::NurImDukeVerzeichnis << false;
    QTest::newRow("not there: silent") << none << "game\\gone" << int(R::Failed) << QString()
                                       << true;
    QTest::newRow("a file: silent") << QStringList{"game/A.MAP"} << "game\\A.MAP" << int(R::Failed)
                                    << QString() << false;
}

void TestWinDirs::remove()
{
    QFETCH(QStringList, files);
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(bool, gone);
    TestGame game;
    for (const QString& file : files) {
        if (file.endsWith('/'))
            game.mkdir(file);
        else
            game.write(file, "x");
    }
    const dirs::RemovalResult result = dirs::VerzeichnisEntfernen(game.dukeVerz(), game.path(path));
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.message, message);
    QCOMPARE(!QFileInfo::exists(game.path(path)), gone);
    if (!gone) {
        for (const QString& file : files)
            QVERIFY2(QFileInfo::exists(game.path(file)), qPrintable(file));
    }
    QVERIFY(QFileInfo(game.gameDir()).isDir());
}

// A junction in the game directory that leads out of it: neither the
// junction's target nor anything below it is removed through it, and the
// junction itself is no directory to remove either (as a link on Linux).
void TestWinDirs::junctionIsNotFollowed()
{
    TestGame game;
    game.mkdir("outside/empty");
    game.mkdir("game");
    if (!platform::win::makeJunction(platform::win::wide(game.path("game/out")),
                                     platform::win::wide(game.path("outside")))) {
        if (underWine())
            QSKIP("Wine 8 makes no junctions (FSCTL_SET_REPARSE_POINT is not implemented)");
        QFAIL("no junction could be made");
    }
    const auto remove = [&](const QString& path) {
        return dirs::VerzeichnisEntfernen(game.dukeVerz(), game.path(path));
    };
    QCOMPARE(remove("game\\out\\empty").kind, dirs::RemovalResult::NotInGameDir);
    QVERIFY(QFileInfo(game.path("outside/empty")).isDir());
    QCOMPARE(remove("game\\out").kind, dirs::RemovalResult::Failed);
    QVERIFY(platform::win::attributesOf(platform::win::wide(game.path("game/out"))) &
            FILE_ATTRIBUTE_REPARSE_POINT);
    QVERIFY(QFileInfo(game.path("outside/empty")).isDir());
    // One that leads to the game directory is the game directory.
    QVERIFY(platform::win::makeJunction(platform::win::wide(game.path("game/self")),
                                        platform::win::wide(game.gameDir())));
    QCOMPARE(remove("game\\self").kind, dirs::RemovalResult::IsGameDir);
}

QTEST_MAIN(TestWinDirs)
#include "tst_windirs.moc"
