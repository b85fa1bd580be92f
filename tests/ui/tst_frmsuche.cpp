/*
 * Drives the map search window through the main window, as a user would, and checks its rows, the
 * selection it hands back and the game it starts. A test builds a SearchWorld first, then the main
 * window, then calls openSearch, which returns once the index has been counted. From there type()
 * feeds the search box and shown() reads the table back, so most checks compare plain lists of
 * file names. The world has to exist before openMain, because its profile, maps and fake program
 * are what the windows find. Tests share no state: each slot builds its own world.
 */
#include "common/maincontrols.h"
#include "common/openmain.h"
#include "common/testgame.h"
#include "index/collection.h"
#include "index/indexrunner.h"
#include "launch/fakeprogram.h"
#include "ui/frmMain.h"
#include "ui/frmSuche.h"
#include "ui/listboxes.h"
#include "ui/suchmodel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace collectiontest;

namespace {

// The collection's game directory with the stand-in game, named by the
// profile, and PATH leading nowhere of the machine's.
class SearchWorld {
public:
    // The guard's argument comes from game, so game must stay declared before path: members are
    // constructed in declaration order, whatever the initializer list says. They are destroyed in
    // reverse, the guard first.
    SearchWorld() : path(game.path(QStringLiteral("bin")))
    {
        game.mkdir(QStringLiteral("bin"));
        fill(game);
        fake::writeProgram(game.path(QStringLiteral("game/duke3d.exe")), record());
        game.setProfileNamingGame("Netzwerk=0\r\n");
    }
    // Handed to the fake program in the constructor and polled by startsAndRecords, so both sides
    // agree on one path.
    QString record() const { return game.path(QStringLiteral("rec-duke3d")); }
    TestGame game;
    fake::PathGuard path;
};

// Returns null if the menu item or the window is missing, or if the count has not shown within 20
// seconds. Callers must check the result before passing it on, since shown() and type() take a
// reference.
frmSuche* openSearch(frmMain& main)
{
    QAction* action = main.findChild<QAction*>(QStringLiteral("menSuche"));
    if (!action)
        return nullptr;
    action->trigger();
    auto* window = main.findChild<frmSuche*>(QStringLiteral("frmSuche"));
    if (!window)
        return nullptr;
    // The first index is done when the count of the collection shows.
    auto* label = window->findChild<QLabel*>(QStringLiteral("labIndex"));
    QElapsedTimer waited;
    waited.start();
    // qWait keeps the event loop running between looks at the label; a plain sleep would block the
    // very events that update it.
    while (!label->text().contains(QStringLiteral("in der Sammlung")) && waited.elapsed() < 20000)
        QTest::qWait(20);
    // The loop also ends on the timeout, so the text is looked at once more to tell the two apart.
    return label->text().contains(QStringLiteral("in der Sammlung")) ? window : nullptr;
}

// Lists the names in the model's row order, duplicates included, so comparing the result also
// checks the sorting and the number of hits.
QStringList shown(frmSuche& window)
{
    auto* table = window.findChild<QTableView*>(QStringLiteral("tblKarten"));
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names << table->model()->index(row, SuchModel::Name).data().toString();
    return names;
}

// An empty text sends no keys and just clears the box, which the tests use to drop the search
// before trying a filter. Events are sent, not posted, so they are handled before this returns;
// callers read the rows straight afterwards without waiting.
void type(frmSuche& window, const QString& text)
{
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("edSuche"));
    box->clear();
    // Key by key, as typed (also the letters Qt Test has no key for).
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
    // A failure here is recorded but leaves only this helper; the calling test goes on.
    QCOMPARE(box->text(), text);
}

} // namespace

class TstFrmSuche : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuItem();
    void typing_data();
    void typing();
    void enterGoesToTheMap_data();
    void enterGoesToTheMap();
    void startsAndRecords();
    void writtenInPlaceIsReadWhenShown();
    void starAndFilters();
    void damagedIndexIsNoticed();
};

void TstFrmSuche::menuItem()
{
    SearchWorld world;
    auto main = openMain();
    QAction* action = main->findChild<QAction*>(QStringLiteral("menSuche"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Karten &suchen…"));
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // The other items keep their places: it comes after the last.
    const QList<QAction*> items = qobject_cast<QWidget*>(action->parent())->actions();
    QCOMPARE(items.last(), action);
    QCOMPARE(items.at(items.size() - 2)->objectName(), QStringLiteral("menExit"));
    // Goes through the shortcut instead of triggering the action, so the key binding itself is
    // tested.
    QTest::keyClick(main.get(), Qt::Key_F, Qt::ControlModifier);
    auto* window = main->findChild<frmSuche*>(QStringLiteral("frmSuche"));
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QVERIFY(main->isEnabled());
    // The position is checked only where the screen has room. With the main window's right edge at
    // 799 and a search window 600 wide, 1399 pixels are needed: a 1920 wide screen is checked, a
    // 1366 wide one is not.
    if (main->screen()->availableGeometry().width() >= main->frameGeometry().right() + window->width())
        QVERIFY(window->x() >= main->frameGeometry().right()); // beside, not over it
}

void TstFrmSuche::typing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("name") << "rochi" << QStringList{"RochIsle.map"};
    // The order counts: the shorter name must come before the longer one.
    QTest::newRow("name prefix first") << "roch" << QStringList{"Roch.map", "RochIsle.map"};
    // mid(0, 1) cuts the list to one name, so a single row is expected here although
    // starAndFilters finds two maps of that name.
    QTest::newRow("title") << "fluss" << QStringList{"E1L1X.MAP", "E1L1X.MAP"}.mid(0, 1);
    QTest::newRow("author with umlaut") << "Müller" << QStringList{"E1L1X.MAP"};
    QTest::newRow("inside an archive") << "levels/sewer" << QStringList{"SEWER.MAP"};
    // Quotes, minus, star and NEAR are query syntax in FTS5. The row passes only if such input
    // still gives a result, and exactly this one.
    QTest::newRow("FTS5's own characters") << "\"zero\" -ultra* NEAR" << QStringList{"zero.map"};
    QTest::newRow("unreadable, by name") << "bad" << QStringList{"bad.map"};
}

void TstFrmSuche::typing()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    SearchWorld world;
    auto main = openMain();
    frmSuche* window = openSearch(*main);
    QVERIFY(window);
    type(*window, text);
    QCOMPARE(shown(*window), names);
    // Tied to the search text of the data row, not to its title: changing "bad" there would
    // silently drop this check.
    if (text == QLatin1String("bad")) {
        auto* table = window->findChild<QTableView*>(QStringLiteral("tblKarten"));
        QCOMPARE(table->model()->index(0, SuchModel::Version).data().toString(),
                 QStringLiteral("unlesbar"));
    }
}

void TstFrmSuche::enterGoesToTheMap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("entry");
    QTest::newRow("loose") << "rochisle" << "game/maps" << "RochIsle.map" << "";
    // The map list shows an archived map with its archive's name, while the entry keeps the full
    // path inside the archive.
    QTest::newRow("in an archive") << "sewer" << "game/downloads" << "SEWER.MAP  (pack.zip)"
                                   << "levels/SEWER.MAP";
}

void TstFrmSuche::enterGoesToTheMap()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, entry);
    SearchWorld world;
    auto main = openMain();
    frmSuche* window = openSearch(*main);
    QVERIFY(window);
    type(*window, text);
    QTest::keyClick(window->findChild<QLineEdit*>(QStringLiteral("edSuche")), Qt::Key_Return);
    const MainControls c(*main);
    QCOMPARE(c.Dir1->path(), world.game.path(folder));
    QCOMPARE(c.File1->currentIndex().data().toString(), file);
    // value_or lets one comparison serve both rows: without an archive map, a default one's entry
    // is compared with the empty text.
    QCOMPARE(c.File1->archiveMap().value_or(maps::ArchiveMap{}).entry, entry);
}

void TstFrmSuche::startsAndRecords()
{
    SearchWorld world;
    auto main = openMain();
    frmSuche* window = openSearch(*main);
    QVERIFY(window);
    type(*window, QStringLiteral("rochisle"));
    auto* start = window->findChild<QPushButton*>(QStringLiteral("cmdSpielStarten"));
    QVERIFY(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    // The program runs as a process of its own, so its record turns up some time after the click
    // and has to be polled for.
    QTRY_VERIFY(fake::hasRecord(world.record()));
    QCOMPARE(fake::readRecord(world.record()).args,
             (QByteArrayList{"-map", platform::encodeName(
                                         world.game.path(QStringLiteral("game/maps/RochIsle.map")))}));
    // The start is among the recently played, and can be started again.
    type(*window, {});
    // With the search box emptied first, the filter alone decides which rows remain.
    window->findChild<QCheckBox*>(QStringLiteral("chkZuletzt"))->setChecked(true);
    QCOMPARE(shown(*window), QStringList{"RochIsle.map"});
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblKarten"));
    QVERIFY(table->model()->index(0, SuchModel::Gespielt).data().toString().contains(
        QStringLiteral("allein")));
}

// A map saved into the same file leaves its folder's stamp as it was: the
// row shows what the file holds now once it is selected.
void TstFrmSuche::writtenInPlaceIsReadWhenShown()
{
    SearchWorld world;
    age(world.game.gameDir());
    auto main = openMain();
    frmSuche* window = openSearch(*main);
    QVERIFY(window);
    auto* runner = window->findChild<collection::IndexRunner*>();
    QVERIFY(runner);
    // The count can show while the runner is still busy. Writing the file before it has finished
    // could let that pass pick up the new content, and the test would no longer show that
    // selecting the row does.
    QTRY_VERIFY_WITH_TIMEOUT(!runner->isRunning(), 20000); // the full pass too
    {
        // ReadWrite does not truncate, so the bytes are replaced in place. The enclosing block
        // closes the file, and so flushes it, before the search looks at it.
        QFile f(world.game.path(QStringLiteral("game/maps/Roch.map")));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(map(7, 0, 0, 2)), f.size()); // was version 8, the same size
    }
    type(*window, QStringLiteral("roch.map"));
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblKarten"));
    QCOMPARE(shown(*window), QStringList{"Roch.map"});
    // Nothing here selects a row: typing must have selected the hit itself, and that selection is
    // what brings the new version into the table.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->model()->index(0, SuchModel::Version).data().toString(), QStringLiteral("7"));
}

void TstFrmSuche::starAndFilters()
{
    SearchWorld world;
    auto main = openMain();
    frmSuche* window = openSearch(*main);
    QVERIFY(window);
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblKarten"));
    type(*window, QStringLiteral("roch"));
    table->setFocus();
    // Row 1 is RochIsle.map, as "roch" lists Roch.map first; the favourites filter below relies on
    // this.
    table->selectRow(1);
    QTest::keyClick(table, Qt::Key_Space);
    QCOMPARE(table->model()->index(1, SuchModel::Stern).data().toString(), QStringLiteral("★"));
    type(*window, {});
    window->findChild<QCheckBox*>(QStringLiteral("chkFavoriten"))->setChecked(true);
    QCOMPARE(shown(*window), QStringList{"RochIsle.map"});
    // Filters add up, so each is switched off before the next is tried alone.
    window->findChild<QCheckBox*>(QStringLiteral("chkFavoriten"))->setChecked(false);
    window->findChild<QCheckBox*>(QStringLiteral("chkDoppelt"))->setChecked(true);
    QCOMPARE(shown(*window), (QStringList{"E1L1X.MAP", "E1L1X.MAP"}));
    window->findChild<QCheckBox*>(QStringLiteral("chkDoppelt"))->setChecked(false);
    window->findChild<QCheckBox*>(QStringLiteral("chkKoop"))->setChecked(true);
    QCOMPARE(shown(*window), (QStringList{"E1L1X.MAP", "E1L1X.MAP", "Übersicht.map"}));
    // Set on top of the previous filter: a map must meet both, which drops Übersicht.map and
    // leaves two of the three rows.
    window->findChild<QCheckBox*>(QStringLiteral("chkDos"))->setChecked(true);
    QCOMPARE(shown(*window), (QStringList{"E1L1X.MAP", "E1L1X.MAP"}));
    // Sorted by a column: the index orders them.
    window->findChild<QCheckBox*>(QStringLiteral("chkKoop"))->setChecked(false);
    window->findChild<QCheckBox*>(QStringLiteral("chkDos"))->setChecked(false);
    window->findChild<QCheckBox*>(QStringLiteral("chkDukematch"))->setChecked(true);
    table->sortByColumn(SuchModel::Dukematch, Qt::DescendingOrder);
    // Only the top row is compared, so the order of the maps below it is left open.
    QCOMPARE(shown(*window).first(), QStringLiteral("SEWER.MAP"));
}

void TstFrmSuche::damagedIndexIsNoticed()
{
    SearchWorld world;
    // Written before the main window exists, so the search meets a file that is no database when
    // it first opens its index.
    world.game.write(QStringLiteral("data/marvolt/karten.db"), QByteArray(4096, 'x'));
    auto main = openMain();
    frmSuche* window = openSearch(*main);
    QVERIFY(window);
    auto* notice = window->findChild<QLabel*>(QStringLiteral("labHinweis"));
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().contains(QStringLiteral("beiseitegelegt")), qPrintable(notice->text()));
    type(*window, QStringLiteral("roch"));
    // The same two names in the same order as in the undamaged case of typing(), so the notice
    // alone is not enough: the index must have been filled again.
    QCOMPARE(shown(*window), (QStringList{"Roch.map", "RochIsle.map"}));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstFrmSuche)
#include "tst_frmsuche.moc"
