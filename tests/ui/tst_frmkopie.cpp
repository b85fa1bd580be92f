// The map handler as a user meets it: opened on a map, copying, moving and
// deleting it, its keys and layout; and once the whole way from the main window.
#include "common/listrows.h"
#include "common/maincontrols.h"
#include "common/testgame.h"
#include "platform/paths.h"
#include "platform/runtimeerror.h"
#include "ui/frmKopie.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"
#include "ui/windowhelpers.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

const QString ExistsText = QStringLiteral("Die Datei besteht bereits im angegebenen Verzeichnis!");

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A main window loaded from a profile that names the game directory (so no
// dialog opens), showing `dir` (relative to the test's root), with `map` selected.
std::unique_ptr<frmMain> mainWindowOn(const TestGame& game, const QString& dir, const QString& map)
{
    game.setProfileNamingGame();
    auto main = std::make_unique<frmMain>();
    const MainControls c(*main);
    main->Form_Load();
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()))
        return nullptr;
    if (c.Dir1->setPath(game.path(dir)))
        return nullptr;
    const QModelIndex found = itemNamed(c.File1, map);
    if (!found.isValid())
        return nullptr;
    QTest::mouseClick(c.File1->viewport(), Qt::LeftButton, {}, centreOf(c.File1, found));
    return main;
}

// The map handler opened on `map` of `dir` (relative to the test's root),
// with the test's game directory, as the main window fills it.
std::unique_ptr<frmKopie> handlerFor(const TestGame& game, const QString& dir, const QString& map,
                                     QWidget* parent = nullptr)
{
    platform::ListedDirectory listed;
    if (platform::holdDirectory(game.path(dir), listed))
        return nullptr;
    auto dialog = std::make_unique<frmKopie>(listed, game.dukeVerz(), parent);
    dialog->Datei = map;
    dialog->show();
    return QTest::qWaitForWindowExposed(dialog.get()) ? std::move(dialog) : nullptr;
}

// A tmpfs mounted over a directory for one test (root only), unmounted at the end.
class TmpfsMount {
public:
    TmpfsMount(const QString& dir, const QString& options) : m_dir(dir)
    {
        m_mounted = ::geteuid() == 0 &&
                    QProcess::execute("mount", {"-t", "tmpfs", "-o", options, "tmpfs", dir}) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted && QProcess::execute("umount", {m_dir}) != 0)
            QProcess::execute("umount", {"-l", m_dir});
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return m_mounted; }
    bool remountReadOnly() const
    {
        return QProcess::execute("mount", {"-o", "remount,ro", m_dir}) == 0;
    }

private:
    QString m_dir;
    bool m_mounted = false;
};

// Makes `relative` a directory nobody may write into (root: a read-only
// tmpfs, since root writes through permission bits; others: mode 0555).
// `seed` is written into it first. False when this machine cannot do it.
bool makeReadOnlyDir(const TestGame& game, const QString& relative,
                     std::unique_ptr<TmpfsMount>& mount, const QString& seed = {})
{
    game.mkdir(relative);
    if (::geteuid() != 0) {
        if (!seed.isEmpty())
            game.write(relative + "/" + seed, "map bytes");
        return QFile::setPermissions(game.path(relative), QFile::ReadOwner | QFile::ExeOwner);
    }
    mount = std::make_unique<TmpfsMount>(game.path(relative), "size=1m");
    if (!mount->mounted())
        return false;
    if (!seed.isEmpty())
        game.write(relative + "/" + seed, "map bytes");
    return mount->remountReadOnly();
}

} // namespace

class tst_FrmKopie : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutAndStart_data();
    void layoutAndStart();
    void enterOffTheButtonsPressesNothingEscCloses();
    void copyButton_data();
    void copyButton();
    void moveIntoADirectoryHoldingTheMap();
    void moveFromTheMainWindow();
    void moveWhoseRemovalFails();
    void deleteButton_data();
    void deleteButton();
    void deleteWithoutTrash_data();
    void deleteWithoutTrash();
};

void tst_FrmKopie::layoutAndStart_data()
{
    QTest::addColumn<QString>("dir");
    QTest::newRow("map in the game directory") << "game";
    QTest::newRow("map in a sub-directory") << "game/maps";
}

void tst_FrmKopie::layoutAndStart()
{
    QFETCH(QString, dir);
    TestGame game;
    game.write(dir + "/Arena.map", "x");
    QWidget parent;
    parent.setGeometry(40, 30, 500, 420);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    auto dialog = handlerFor(game, dir, "Arena.map", &parent);
    QVERIFY(dialog);

    QCOMPARE(dialog->windowTitle(), QStringLiteral("MAP - HANDLER"));
    QCOMPARE(dialog->size(), QSize(ui::twips(dialog.get(), 3450), ui::twips(dialog.get(), 2595)));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(qAbs(dialog->frameGeometry().center().x() - parent.frameGeometry().center().x()) <= 1);
    QVERIFY(qAbs(dialog->frameGeometry().center().y() - parent.frameGeometry().center().y()) <= 1);

    // The target list starts in the game directory; the label joins it with the
    // name even when the map lies in a sub-directory.
    QCOMPARE(dialog->Dir1->path(), game.gameDir());
    QCOMPARE(dialog->labDatei->text(), game.dukeVerz() + "Arena.map");
    QVERIFY(dialog->labDatei->alignment() & Qt::AlignLeft);
    QCOMPARE(dialog->labDatei->geometry(), ui::twipsRect(dialog.get(), 30, 60, 3375, 195));
    QCOMPARE(dialog->Dir1->geometry(), ui::twipsRect(dialog.get(), 30, 300, 3375, 1830));

    QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (const QPushButton* b : std::as_const(buttons)) {
        captions.append(b->text());
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
        QCOMPARE(b->y(), ui::twips(dialog.get(), 2190));
    }
    QCOMPARE(captions, (QStringList{"&Abbruch", "&Löschen", "&Schieben", "&Kopieren"}));

    QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->Dir1));
    // Tab walks Dir1, Kopieren, Schieben, Abbruch, Löschen and round again.
    const QList<QWidget*> order{dialog->cmdCopy, dialog->cmdMove, dialog->cmdCancel,
                                dialog->cmdDelete, dialog->Dir1};
    for (QWidget* next : order) {
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget(), next);
    }
}

void tst_FrmKopie::enterOffTheButtonsPressesNothingEscCloses()
{
    TestGame game;
    game.write("game/maps/arena.map", "x");
    game.mkdir("game/target");
    auto dialog = handlerFor(game, "game/maps", "arena.map");
    QVERIFY(dialog);
    QVERIFY(!dialog->Dir1->setPath(game.path("game/target")));
    ModalDriver driver;

    // With the focus off the buttons Enter presses none (a focused one it presses).
    dialog->Dir1->setFocus();
    QTest::keyClick(dialog->Dir1, Qt::Key_Return);
    QTest::keyClick(dialog->Dir1, Qt::Key_Enter);
    QTest::qWait(50);
    QVERIFY(dialog->isVisible());
    QCOMPARE(driver.messages(), QStringList());
    QCOMPARE(filesIn(game.path("game/target")), QStringList());
    QVERIFY(!dialog->mapGone());

    QTest::keyClick(dialog->Dir1, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(filesIn(game.path("game/maps")), QStringList{"arena.map"});
    QVERIFY(!dialog->mapGone()); // cancelling changes nothing
}

void tst_FrmKopie::copyButton_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("present"); // a file standing in the target beforehand
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("copied");
    QTest::newRow("into another directory") << "game/target"
                                            << ""
                                            << "" << true;
    QTest::newRow("into the directory it came from") << "game/maps"
                                                     << "" << ExistsText << false;
    QTest::newRow("name there in upper case") << "game/target"
                                              << "ARENA.MAP" << ExistsText << false;
    QTest::newRow("directory we may not write")
        << "game/locked"
        << "" << platform::makeError(platform::err::PermissionDenied).message << false;
}

// Copy closes only when the copy was made; otherwise the reason is shown and
// the dialog stays open for another choice.
void tst_FrmKopie::copyButton()
{
    QFETCH(QString, target);
    QFETCH(QString, present);
    QFETCH(QString, message);
    QFETCH(bool, copied);
    TestGame game;
    const QByteArray bytes(5000, 'm');
    game.write("game/maps/arena.map", bytes);
    std::unique_ptr<TmpfsMount> mount;
    if (target == "game/locked" && !makeReadOnlyDir(game, target, mount))
        QSKIP("running as root and no read-only tmpfs could be mounted here, so no unwritable "
              "directory can be made");
    game.mkdir(target);
    if (!present.isEmpty())
        game.write(target + "/" + present, "old");
    const QStringList before = filesIn(game.path(target));
    auto dialog = handlerFor(game, "game/maps", "arena.map");
    QVERIFY(dialog);
    QVERIFY(!dialog->Dir1->setPath(game.path(target)));
    ModalDriver driver;

    dialog->cmdCopy->click();

    QCOMPARE(driver.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dialog->isVisible(), !copied);
    if (copied)
        QVERIFY(game.read(target + "/arena.map") == bytes);
    else if (target != "game/maps")
        QCOMPARE(filesIn(game.path(target)), before);
    if (!present.isEmpty())
        QCOMPARE(game.read(target + "/" + present), QByteArray("old"));
    QVERIFY(game.read("game/maps/arena.map") == bytes);
    QVERIFY(!dialog->mapGone());
}

void tst_FrmKopie::moveIntoADirectoryHoldingTheMap()
{
    TestGame game;
    game.write("game/maps/arena.map", "new");
    game.write("game/target/arena.map", "old");
    auto dialog = handlerFor(game, "game/maps", "arena.map");
    QVERIFY(dialog);
    QVERIFY(!dialog->Dir1->setPath(game.path("game/target")));
    ModalDriver driver;

    dialog->cmdMove->click();

    QCOMPARE(driver.messages(), QStringList{ExistsText});
    QVERIFY(dialog->isVisible());
    QCOMPARE(game.read("game/maps/arena.map"), QByteArray("new"));
    QCOMPARE(game.read("game/target/arena.map"), QByteArray("old"));
    QVERIFY(!dialog->mapGone());
}

// The whole way: the main window's button opens the handler on the selected
// map, the move takes it away, the main window follows.
void tst_FrmKopie::moveFromTheMainWindow()
{
    TestGame game;
    game.write("game/maps/arena.map", "arena bytes");
    game.write("game/maps/other.map", "other");
    game.mkdir("game/target");
    auto main = mainWindowOn(game, "game/maps", "arena.map");
    QVERIFY(main);
    const MainControls c(*main);
    QVERIFY(c.cmdMapHandler->isEnabled());
    ModalDriver driver;
    QString label;
    driver.then([&](QWidget* w) {
        auto* dialog = qobject_cast<frmKopie*>(w);
        QVERIFY(dialog);
        label = dialog->labDatei->text();
        if (dialog->Dir1->setPath(game.path("game/target")))
            dialog->reject();
        else
            dialog->cmdMove->click();
        if (dialog->isVisible())
            dialog->reject(); // never leave the test hanging in exec()
    });

    c.cmdMapHandler->click();

    QCOMPARE(driver.dialogsSeen(), 1);
    QCOMPARE(driver.messages(), QStringList());
    QCOMPARE(label, game.dukeVerz() + "arena.map");
    QCOMPARE(game.read("game/target/arena.map"), QByteArray("arena bytes"));
    QCOMPARE(filesIn(game.path("game/maps")), QStringList{"other.map"});
    QCOMPARE(texts(c.File1), QStringList{"other.map"});
    QVERIFY(!c.cmdMapHandler->isEnabled());
    QVERIFY(!c.menFileHandling->isEnabled());
}

// The copy stands, but the source cannot be removed: the error is shown, the
// dialog closes all the same, and the map is in both places.
void tst_FrmKopie::moveWhoseRemovalFails()
{
    TestGame game;
    std::unique_ptr<TmpfsMount> mount;
    if (!makeReadOnlyDir(game, "game/cd", mount, "arena.map"))
        QSKIP("running as root and no read-only tmpfs could be mounted here, so no source "
              "directory that refuses the removal can be made");
    game.mkdir("game/target");
    auto dialog = handlerFor(game, "game/cd", "arena.map");
    QVERIFY(dialog);
    QVERIFY(!dialog->Dir1->setPath(game.path("game/target")));
    ModalDriver driver;

    dialog->cmdMove->click();

    QCOMPARE(driver.messages(),
             QStringList{platform::makeError(platform::err::PermissionDenied).message});
    QVERIFY(!dialog->isVisible());
    QCOMPARE(game.read("game/target/arena.map"), QByteArray("map bytes"));
    QCOMPARE(game.read("game/cd/arena.map"), QByteArray("map bytes"));
    QVERIFY(dialog->mapGone()); // the caller re-reads its list and drops the selection
}

void tst_FrmKopie::deleteButton_data()
{
    QTest::addColumn<bool>("removable");
    QTest::newRow("into the trash") << true;
    QTest::newRow("refused: said, and the map stays") << false;
}

// Delete asks nothing; a deleted map waits in the trash. A map that can be
// neither trashed nor removed is no success: the reason is shown, the dialog
// stays open and the map stays listed.
void tst_FrmKopie::deleteButton()
{
    QFETCH(bool, removable);
    TestGame game;
    std::unique_ptr<TmpfsMount> mount;
    if (removable)
        game.write("game/maps/arena.map", "map bytes");
    else if (!makeReadOnlyDir(game, "game/maps", mount, "arena.map"))
        QSKIP("running as root and no read-only tmpfs could be mounted here, so no map that "
              "refuses deletion can be made");
    auto dialog = handlerFor(game, "game/maps", "arena.map");
    QVERIFY(dialog);
    ModalDriver driver;

    dialog->cmdDelete->click();

    if (removable) {
        QCOMPARE(driver.messages(), QStringList());
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->mapGone());
        QCOMPARE(filesIn(game.path("game/maps")), QStringList());
        QCOMPARE(filesIn(game.path("data/Trash/files")), QStringList{"arena.map"});
        QCOMPARE(game.read("data/Trash/files/arena.map"), QByteArray("map bytes"));
        QVERIFY(QFile::exists(game.path("data/Trash/info/arena.map.trashinfo")));
    } else {
        QCOMPARE(driver.messages(),
                 QStringList{platform::makeError(platform::err::PermissionDenied).message});
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->mapGone());
        QCOMPARE(filesIn(game.path("game/maps")), QStringList{"arena.map"});
        QCOMPARE(game.read("game/maps/arena.map"), QByteArray("map bytes"));
    }
}

void tst_FrmKopie::deleteWithoutTrash_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("Nein keeps the map") << "&Nein" << false;
    QTest::newRow("Ja removes it") << "&Ja" << true;
}

// No trash can take the map (the data directory is a file): a map is never
// removed for good without the user's say.
void tst_FrmKopie::deleteWithoutTrash()
{
    QFETCH(QString, answer);
    QFETCH(bool, removed);
    TestGame game;
    game.write("blocked", "a file where the data directory should be");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", game.path("blocked").toUtf8());
    game.write("game/maps/arena.map", "map bytes");
    auto dialog = handlerFor(game, "game/maps", "arena.map");
    QVERIFY(dialog);
    const MessageBoxesExpected expected;
    QStringList asked, buttons;
    QTimer answering;
    answering.setInterval(10);
    connect(&answering, &QTimer::timeout, &answering, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        asked.append(box->text());
        buttons.clear();
        for (QAbstractButton* button : box->buttons())
            buttons.append(button->text());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                button->click();
        if (box->isVisible())
            box->reject();
    });
    answering.start();

    dialog->cmdDelete->click();
    qputenv("XDG_DATA_HOME", oldData);

    QCOMPARE(asked, QStringList{"Die Karte kann nicht in den Papierkorb verschoben werden. "
                                "Endgültig löschen?"});
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"&Ja", "&Nein"}));
    QCOMPARE(dialog->isVisible(), !removed);
    QCOMPARE(dialog->mapGone(), removed);
    QCOMPARE(filesIn(game.path("game/maps")), removed ? QStringList() : QStringList{"arena.map"});
}

QTEST_MAIN(tst_FrmKopie)
#include "tst_frmkopie.moc"
