// The desktop trash's own folders as others may have prepared them: a link
// where the trash should be is no trash of ours, and a file system's shared
// .Trash is used only when it is a sticky folder, not a link.
#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkInPlaceOfTheHomeTrash();
    void sharedTrashOfAFileSystem_data();
    void sharedTrashOfAFileSystem();
};

// Someone put a link where the home trash belongs: the map is not moved
// through it, and stays where it was.
void TestTrash::linkInPlaceOfTheHomeTrash()
{
    TestGame game;
    game.mkdir(QStringLiteral("elsewhere"));
    QVERIFY(QFile::link(game.path(QStringLiteral("elsewhere")),
                        game.path(QStringLiteral("data/Trash"))));
    game.write(QStringLiteral("game/arena.map"), "map bytes");

    const platform::TrashOutcome outcome =
        platform::moveToDesktopTrash(game.path(QStringLiteral("game/arena.map")));

    QCOMPARE(outcome.result, platform::TrashOutcome::NoTrash);
    QCOMPARE(game.read(QStringLiteral("game/arena.map")), QByteArray("map bytes"));
    QCOMPARE(entriesOf(game.path(QStringLiteral("elsewhere"))), QStringList());
}

void TestTrash::sharedTrashOfAFileSystem_data()
{
    QTest::addColumn<QString>("shared"); // what stands at the stick's .Trash
    QTest::addColumn<QString>("trash");  // the trash the map goes to, below the stick
    const QString uid = QString::number(::getuid());
    QTest::newRow("a sticky folder") << "sticky"
                                     << ".Trash/" + uid;
    QTest::newRow("a folder without the sticky bit") << "plain"
                                                     << ".Trash-" + uid;
    QTest::newRow("a link to a sticky folder") << "link"
                                               << ".Trash-" + uid;
}

// A map on another file system goes to that file system's shared
// .Trash/<uid> only where the administrator made .Trash a sticky folder;
// otherwise to the user's own .Trash-<uid> beside it.
void TestTrash::sharedTrashOfAFileSystem()
{
    QFETCH(QString, shared);
    QFETCH(QString, trash);
    TestGame game;
    game.mkdir(QStringLiteral("stick"));
    TmpfsMount stick(game.path(QStringLiteral("stick")), QStringLiteral("size=1m"));
    if (!stick.mounted())
        QSKIP("no tmpfs could be mounted to stand for another file system (needs root and a "
              "machine that allows mounts)");
    const QByteArray sharedPath = QFile::encodeName(game.path(QStringLiteral("stick/.Trash")));
    const QByteArray other = QFile::encodeName(game.path(QStringLiteral("stick/other")));
    if (shared == QStringLiteral("link")) {
        QCOMPARE(::mkdir(other.constData(), 0777), 0);
        QCOMPARE(::chmod(other.constData(), 01777), 0);
        QCOMPARE(::symlink("other", sharedPath.constData()), 0);
    } else {
        QCOMPARE(::mkdir(sharedPath.constData(), 0777), 0);
        QCOMPARE(::chmod(sharedPath.constData(), shared == QStringLiteral("sticky") ? 01777 : 0777),
                 0);
    }
    game.write(QStringLiteral("stick/maps/arena.map"), "map on the stick");

    const platform::TrashOutcome outcome =
        platform::moveToDesktopTrash(game.path(QStringLiteral("stick/maps/arena.map")));

    QCOMPARE(outcome.result, platform::TrashOutcome::Trashed);
    QCOMPARE(game.read(QStringLiteral("stick/") + trash + QStringLiteral("/files/arena.map")),
             QByteArray("map on the stick"));
    QVERIFY(
        game.read(QStringLiteral("stick/") + trash + QStringLiteral("/info/arena.map.trashinfo"))
            .contains("\nPath=maps/arena.map\n"));
    if (shared == QStringLiteral("plain"))
        QCOMPARE(entriesOf(QString::fromLocal8Bit(sharedPath)), QStringList());
    if (shared == QStringLiteral("link"))
        QCOMPARE(entriesOf(QString::fromLocal8Bit(other)), QStringList());
}

QTEST_MAIN(TestTrash)
#include "tst_trash.moc"
