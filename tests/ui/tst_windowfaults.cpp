// Faults met through the real windows: a settings file of random bytes, the
// shown directory vanishing or turning unreadable, a map deleted between the
// listing and the copy. Each time the defaults or a clear message, nothing
// lost, and the windows go on working.
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "common/unprivileged.h"
#include "maps/texts.h"
#include "platform/paths.h"
#include "platform/runtimeerror.h"
#include "ui/frmKopie.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Fill { AnyBytes, IniLikeBytes };

// `size` bytes from a fixed seed: any byte at all, or bytes drawn from what
// a settings file is made of, so that sections, keys and line endings of
// every kind stand in odd places.
QByteArray randomBytes(qsizetype size, quint32 seed, Fill fill)
{
    static const char iniAlphabet[] = "[]=;\r\n\x1A\t K aM\"";
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = fill == AnyBytes ? char(generator.bounded(256))
                             : iniAlphabet[generator.bounded(int(sizeof iniAlphabet - 1))];
    return bytes;
}

// What a file read as a settings file holds before its DOS end mark.
QByteArray withoutEndMark(QByteArray bytes)
{
    if (bytes.endsWith('\x1A'))
        bytes.chop(1);
    return bytes;
}

struct Shown {
    QString name, anzahl;
    Qt::CheckState netzwerk;
    bool operator==(const Shown&) const = default;
};

// The main window loaded as at a start. Where the settings name no game
// directory, the question for it is answered with Abbruch.
std::unique_ptr<frmMain> started(ModalDriver& driver, bool asked = false)
{
    if (asked)
        driver.then([](QWidget* dialog) { dialog->close(); });
    auto main = std::make_unique<frmMain>();
    main->Form_Load();
    main->show();
    return main;
}

Shown shownBy(const frmMain& main)
{
    const MainControls c(main);
    return {c.edName->text(), c.edAnzahl->text(), c.chkNetzwerk->checkState()};
}

// The main window showing `dir` (relative to the test's root) with `map` selected.
std::unique_ptr<frmMain> showing(const TestGame& game, ModalDriver& driver, const QString& dir,
                                 const QString& map)
{
    game.setProfileNamingGame();
    auto main = started(driver);
    const MainControls c(*main);
    if (!QTest::qWaitForWindowExposed(main.get()) || c.Dir1->setPath(game.path(dir)))
        return nullptr;
    const QModelIndex found = itemNamed(c.File1, map);
    if (!found.isValid())
        return nullptr;
    QTest::mouseClick(c.File1->viewport(), Qt::LeftButton, {}, centreOf(c.File1, found));
    return main;
}

// Double-clicks the directory list's row for `path`.
bool openInList(DirListBox* list, const QString& path)
{
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::UserRole).toString() != path)
            continue;
        const QPoint at = centreOf(list, index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents(); // the list opens the entry once the click is done
        return true;
    }
    return false;
}

} // namespace

class tst_WindowFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownProfileOfRandomBytes_data();
    void ownProfileOfRandomBytes();
    void gameConfigurationOfRandomBytes_data();
    void gameConfigurationOfRandomBytes();
    void shownDirectoryGoes_data();
    void shownDirectoryGoes();
    void mapDeletedBeforeTheCopy();
    void folderSwappedUnderTheHandler_data();
    void folderSwappedUnderTheHandler();
};

void tst_WindowFaults::ownProfileOfRandomBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (quint32 seed = 1; seed <= 3; ++seed) {
        QTest::addRow("any bytes, seed %u", seed) << randomBytes(8192, seed, AnyBytes);
        QTest::addRow("settings-like bytes, seed %u", seed)
            << randomBytes(8192, seed, IniLikeBytes);
    }
}

// Marvolt's own settings file holds random bytes: the program starts as with
// no settings at all (asks for the game directory, shows the defaults); the
// settings it stores, at the start and later, go after the bytes, none of
// which is lost, and read back.
void tst_WindowFaults::ownProfileOfRandomBytes()
{
    QFETCH(QByteArray, bytes);
    Shown defaults;
    {
        TestGame fresh;
        ModalDriver driver;
        defaults = shownBy(*started(driver, true));
    }
    TestGame game;
    game.setProfile(bytes);
    ModalDriver driver;
    auto main = started(driver, true);
    const MainControls c(*main);

    QCOMPARE(driver.dialogsSeen(), 1);
    QCOMPARE(driver.messages(), QStringList());
    QCOMPARE(shownBy(*main), defaults);
    QVERIFY(game.profile().startsWith(withoutEndMark(bytes)));

    c.chkNetzwerk->click();
    const Qt::CheckState chosen = c.chkNetzwerk->checkState();
    QVERIFY(chosen != defaults.netzwerk);
    QCOMPARE(driver.messages(), QStringList());
    QVERIFY(game.profile().startsWith(withoutEndMark(bytes)));
    ModalDriver again;
    QCOMPARE(MainControls(*started(again, true)).chkNetzwerk->checkState(), chosen);
}

void tst_WindowFaults::gameConfigurationOfRandomBytes_data()
{
    ownProfileOfRandomBytes_data();
}

// The game's configuration holds random bytes: no message, the default name,
// the file untouched; a name typed is stored and read back, every byte kept.
void tst_WindowFaults::gameConfigurationOfRandomBytes()
{
    QFETCH(QByteArray, bytes);
    TestGame game;
    game.setProfileNamingGame();
    Shown defaults;
    {
        ModalDriver driver;
        defaults = shownBy(*started(driver));
    }
    game.write("game/Duke3d.cfg", bytes);
    ModalDriver driver;
    auto main = started(driver);
    const MainControls c(*main);

    QCOMPARE(driver.dialogsSeen(), 0);
    QCOMPARE(shownBy(*main), defaults);
    QVERIFY(game.read("game/Duke3d.cfg") == bytes);

    c.edName->setFocus();
    QTest::keyClicks(c.edName, QStringLiteral("Duke"));
    QCOMPARE(driver.messages(), QStringList());
    QVERIFY(game.read("game/Duke3d.cfg").startsWith(withoutEndMark(bytes)));
    ModalDriver again;
    QCOMPARE(MainControls(*started(again)).edName->text(), defaults.name + QStringLiteral("Duke"));
}

void tst_WindowFaults::shownDirectoryGoes_data()
{
    QTest::addColumn<bool>("removed"); // else turned unreadable
    QTest::newRow("removed") << true;
#ifndef _WIN32 // closed there by its access list, not by mode bits
    QTest::newRow("unreadable") << false;
#endif
}

// The directory the lists show is removed or closed to the user while shown:
// opening it again says why in German and leaves the lists as they were; the
// map handler's copy of a listed map says why; the parent opens as usual.
void tst_WindowFaults::shownDirectoryGoes()
{
    QFETCH(bool, removed);
    QVERIFY(asUnprivilegedUser([removed] {
        TestGame game;
        game.write("game/maps/arena.map", "map bytes");
        game.mkdir("game/target");
        ModalDriver driver;
        auto main = showing(game, driver, "game/maps", "arena.map");
        QVERIFY(main);
        const MainControls c(*main);
        const QByteArray maps = platform::encodeName(game.path("game/maps"));
        if (removed) {
            QVERIFY(::unlink(platform::encodeName(game.path("game/maps/arena.map")).constData()) ==
                    0);
            QVERIFY(::rmdir(maps.constData()) == 0);
        } else {
            QVERIFY(::chmod(maps.constData(), 0) == 0);
        }
        const int expected =
            removed ? platform::err::PathNotFound : platform::err::PermissionDenied;

        QVERIFY(openInList(c.Dir1, game.path("game/maps")));
        QTRY_COMPARE(driver.messages(), QStringList{platform::makeError(expected).message});
        QCOMPARE(c.Dir1->path(), game.path("game/maps"));
        QCOMPARE(texts(c.File1), QStringList{"arena.map"});

        driver.then([&](QWidget* w) {
            auto* dialog = qobject_cast<frmKopie*>(w);
            QVERIFY(dialog);
            QVERIFY(!dialog->Dir1->setPath(game.path("game/target")));
            dialog->cmdCopy->click();
            QVERIFY(dialog->isVisible()); // the copy failed: the handler stays for another choice
            dialog->cmdCancel->click();
        });
        c.cmdMapHandler->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(driver.messages().size(), 2);
        // The map's directory is gone: it is no longer the one listed.
        QCOMPARE(driver.messages().last(),
                 removed ? maps::text::FolderChanged.arg(game.path("game/maps"))
                         : platform::makeError(expected).message);
        QVERIFY(!QFile::exists(game.path("game/target/arena.map")));

        QVERIFY(openInList(c.Dir1, game.path("game")));
        QTRY_COMPARE(c.Dir1->path(), game.path("game"));
        QCOMPARE(driver.messages().size(), 2);
        if (!removed)
            ::chmod(maps.constData(), 0755);
    }));
}

// A map deleted by another program after the list was read: the copy and the
// move say the file is not found and keep the handler open; delete finds
// nothing to do and closes it, and the list no longer shows the map.
void tst_WindowFaults::mapDeletedBeforeTheCopy()
{
    TestGame game;
    game.write("game/maps/arena.map", "map bytes");
    game.write("game/maps/other.map", "other");
    game.mkdir("game/target");
    ModalDriver driver;
    auto main = showing(game, driver, "game/maps", "arena.map");
    QVERIFY(main);
    const MainControls c(*main);
    QVERIFY(c.cmdMapHandler->isEnabled());
    QVERIFY(QFile::remove(game.path("game/maps/arena.map")));
    bool closedByDelete = false;
    driver.then([&](QWidget* w) {
        auto* dialog = qobject_cast<frmKopie*>(w);
        QVERIFY(dialog);
        QVERIFY(!dialog->Dir1->setPath(game.path("game/target")));
        dialog->cmdCopy->click();
        QVERIFY(dialog->isVisible());
        dialog->cmdMove->click();
        QVERIFY(dialog->isVisible());
        dialog->cmdDelete->click();
        closedByDelete = !dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
    });

    c.cmdMapHandler->click();

    const QString notFound = platform::makeError(platform::err::FileNotFound).message;
    QCOMPARE(driver.messages(), (QStringList{notFound, notFound}));
    QVERIFY(closedByDelete);
    QCOMPARE(texts(c.File1), QStringList{"other.map"});
    QVERIFY(!c.cmdMapHandler->isEnabled());
    QCOMPARE(QDir(game.path("game/target")).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(game.read("game/maps/other.map"), QByteArray("other"));
}

void tst_WindowFaults::folderSwappedUnderTheHandler_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("sourceSwapped"); // else the target
    QTest::newRow("Löschen, the map's folder swapped") << "cmdDelete" << true;
    QTest::newRow("Schieben, the map's folder swapped") << "cmdMove" << true;
    QTest::newRow("Kopieren, the map's folder swapped") << "cmdCopy" << true;
    QTest::newRow("Schieben, the target swapped") << "cmdMove" << false;
    QTest::newRow("Kopieren, the target swapped") << "cmdCopy" << false;
}

// Another user of a shared game folder swaps a listed folder for a link to a
// private folder of the player's while the map handler is open. Acting by
// path would send the player's own map of that name to the trash, or move or
// copy it into the shared folder (or the shared map into the private one).
// The handler says the folder has changed, stays open, and changes nothing.
void tst_WindowFaults::folderSwappedUnderTheHandler()
{
#ifdef _WIN32
    QSKIP("no symbolic links under Wine");
#else
    QFETCH(QString, button);
    QFETCH(bool, sourceSwapped);
    TestGame game;
    game.write("game/maps/arena.map", "shared map");
    game.mkdir("game/target");
    game.write("home/private/arena.map", "private map");
    ModalDriver driver;
    auto main = showing(game, driver, "game/maps", "arena.map");
    QVERIFY(main);
    const MainControls c(*main);
    const QString swapped = game.path(sourceSwapped ? "game/maps" : "game/target");
    const QString listedAway = swapped + QStringLiteral("-listed");
    bool stayedOpen = false;
    driver.then([&](QWidget* w) {
        auto* dialog = qobject_cast<frmKopie*>(w);
        QVERIFY(dialog);
        QVERIFY(!dialog->Dir1->setPath(game.path("game/target")));
        QVERIFY(::rename(platform::encodeName(swapped).constData(),
                         platform::encodeName(listedAway).constData()) == 0);
        QVERIFY(::symlink(platform::encodeName(game.path("home/private")).constData(),
                          platform::encodeName(swapped).constData()) == 0);
        QPushButton* pressed = button == "cmdDelete" ? dialog->cmdDelete
                               : button == "cmdMove" ? dialog->cmdMove
                                                     : dialog->cmdCopy;
        pressed->click();
        stayedOpen = dialog->isVisible();
        if (stayedOpen)
            dialog->reject();
    });

    c.cmdMapHandler->click();

    QCOMPARE(driver.messages(), QStringList{maps::text::FolderChanged.arg(swapped)});
    QVERIFY(stayedOpen);
    QCOMPARE(QDir(game.path("home/private")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"arena.map"});
    QCOMPARE(game.read("home/private/arena.map"), QByteArray("private map"));
    const QString mapsNow = sourceSwapped ? listedAway : game.path("game/maps");
    const QString targetNow = sourceSwapped ? game.path("game/target") : listedAway;
    QCOMPARE(QDir(mapsNow).entryList(QDir::Files | QDir::Hidden), QStringList{"arena.map"});
    QCOMPARE(QDir(targetNow).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!QFileInfo::exists(game.path("data/Trash/files/arena.map")));
#endif
}

QTEST_MAIN(tst_WindowFaults)
#include "tst_windowfaults.moc"
