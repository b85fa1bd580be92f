#include "common/testgame.h"
#include "maps/mapcopy.h"
#include "platform/filecopy.h"
#include "platform/listeddir.h"
#include "platform/namelist.h"
#include "platform/trash.h"
#include "platform/win32/winio.h"
#include "wine.h"

#include <QDir>
#include <QTest>

// A folder of the map lists, shared with another user, who swaps it for
// another folder or a junction after it was listed: each action opens the
// folder anew and checks that it is the one listed, so it is refused and
// reaches nothing, neither what the path leads to now nor the folder moved
// away. (No handle is kept open between actions: on Windows it would keep a
// folder that someone removes in place until it closes.)
class TestWinListedDir : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void swappedFolderIsRefused_data();
    void swappedFolderIsRefused();
};

namespace {

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

platform::ListedDirectory listed(const QString& dir)
{
    platform::ListedDirectory held;
    (void)platform::holdDirectory(dir, held); // a failure is the action's answer
    return held;
}

// Puts a junction to <root>/home/private where `dir` was; under Wine, which
// makes no junctions, a Unix link, which it follows as one.
bool swapForJunction(const TestGame& game, const QString& dir)
{
    if (underWine())
        return makeUnixLink(game.path(dir), QStringLiteral("../home/private"));
    return platform::win::makeJunction(platform::win::wide(game.path(dir)),
                                       platform::win::wide(game.path("home/private")));
}

} // namespace

void TestWinListedDir::swappedFolderIsRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("junction");
    for (const char* action : {"copy", "move", "remove", "trash"}) {
        QTest::addRow("%s, swapped for another folder", action) << action << false;
        QTest::addRow("%s, swapped for a junction", action) << action << true;
    }
}

void TestWinListedDir::swappedFolderIsRefused()
{
    QFETCH(QString, action);
    QFETCH(bool, junction);
    TestGame game;
    game.write("game/maps/arena.map", "shared map");
    game.mkdir("game/target");
    game.write("home/private/arena.map", "private map");
    const platform::ListedDirectory from = listed(game.path("game/maps"));
    const platform::ListedDirectory to = listed(game.path("game/target"));
    QVERIFY(platform::isUnchanged(from) && platform::isUnchanged(to));

    // Each folder's path leads elsewhere now; `elsewhere` is where.
    QStringList elsewhere;
    for (const char* dir : {"game/maps", "game/target"}) {
        const QString path = game.path(dir);
        QVERIFY(QDir().rename(path, path + "-listed"));
        if (junction) {
            QVERIFY(swapForJunction(game, dir));
            elsewhere = {game.path("home/private")};
        } else {
            game.mkdir(dir);
            elsewhere.append(path);
        }
    }
    if (!junction)
        game.write("game/maps/arena.map", "private map");
    QList<QStringList> before;
    for (const QString& dir : elsewhere)
        before.append(entries(dir));

    // The action's answer: empty when it was done.
    QString refused;
    if (action == "copy") {
        const platform::CopyOutcome copy = platform::copyFileNoReplace(from, "arena.map", to);
        refused = copy.result == platform::CopyOutcome::Copied ? QString() : copy.error.message;
    } else if (action == "move") {
        const platform::MoveOutcome move = platform::moveFileNoReplace(from, "arena.map", to);
        refused = move.result == platform::MoveOutcome::Moved ? QString() : move.error.message;
    } else if (action == "remove") {
        if (const auto error = platform::removeFile(from, "arena.map"))
            refused = error->message;
    } else {
        const platform::TrashOutcome trashed = platform::moveToDesktopTrash(from, "arena.map");
        if (trashed.result != platform::TrashOutcome::Trashed)
            refused = trashed.result == platform::TrashOutcome::NoTrash ? QStringLiteral("no trash")
                                                                        : trashed.error.message;
    }

    // Wherever the paths lead now, nothing there changed.
    for (qsizetype i = 0; i < elsewhere.size(); ++i)
        QCOMPARE(entries(elsewhere[i]), before[i]);
    QCOMPARE(game.read("game/maps/arena.map"), "private map");
    // The action is refused: the listed folders stay as they were too.
    QVERIFY(!refused.isEmpty());
    QCOMPARE(entries(game.path("game/maps-listed")), QStringList{"arena.map"});
    QCOMPARE(entries(game.path("game/target-listed")), QStringList());
    platform::NameList files;
    QVERIFY(platform::readDirectory(to, {nullptr, [](QByteArrayView) { return true; }}, nullptr,
                                    &files));
    // The map handler looks first and says so.
    QVERIFY(!platform::isUnchanged(from));
    QVERIFY(!platform::isUnchanged(to));
    QCOMPARE(maps::copyMap("arena.map", from, to).error, maps::folderChanged(from));
}

QTEST_MAIN(TestWinListedDir)
#include "tst_winlisteddir.moc"
