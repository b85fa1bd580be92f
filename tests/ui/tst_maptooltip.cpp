// The map list's tooltip: what a user reads when resting the mouse on a map or
// moving onto it with the keyboard.
#include "common/testgame.h"
#include "common/testmap.h"
#include "ui/listboxes.h"
#include "ui/maptooltip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace {

QByteArray soundMap()
{
    TestMap map;
    map.addRoom(0, 0, 4096, 2048);
    map.addSprites(8, 1405, 0);
    map.addSprites(4, 1405, 1);
    map.addSprites(3, 1);
    return map.bytes();
}

// The tooltip as the user reads it, the picture left out.
QStringList shownLines()
{
    if (!QToolTip::isVisible())
        return {QStringLiteral("<no tooltip>")};
    QString text = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text.trimmed().split(QLatin1Char('\n'));
}

bool showsPicture()
{
    return QToolTip::text().contains(QStringLiteral("<img src=\"data:image/png;base64,"));
}

QModelIndex rowNamed(const QAbstractItemView& list, const QString& name)
{
    const QModelIndexList found =
        list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void hover(QAbstractItemView& list, const QString& name)
{
    const QPoint at = list.visualRect(rowNamed(list, name)).center();
    QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
}

} // namespace

class TestMapToolTip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QToolTip::hideText(); }
    void hoverShowsTheFacts_data();
    void hoverShowsTheFacts();
    void hoverShowsWhatTheTextFileSays();
    void keyboardShowsTheFactsOfTheNewEntry();
    void factsAreReadOnlyWhenWanted();
};

void TestMapToolTip::hoverShowsTheFacts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("picture");
    QTest::newRow("sound map")
        << "ARENA.MAP"
        << QStringList{"ARENA.MAP", "Build-Karte v7 · 1 Sektor · 2.048 Wände · 15 Sprites",
                       "Dukematch: 8 Startpunkte · Koop: 4"}
        << true;
    QTest::newRow("later engine")
        << "neu.map"
        << QStringList{"neu.map", "Build-Karte v8 · 1 Sektor · 2.048 Wände · 15 Sprites",
                       "Dukematch: 8 Startpunkte · Koop: 4", "Nicht für die DOS-Version"}
        << true;
    QTest::newRow("damaged map") << "kaputt.map"
                                 << QStringList{"kaputt.map", "1.000 Bytes",
                                                "Keine lesbare Build-Karte"}
                                 << false;
}

void TestMapToolTip::hoverShowsTheFacts()
{
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QFETCH(bool, picture);
    TestGame game;
    game.write(QStringLiteral("game/ARENA.MAP"), soundMap());
    game.write(QStringLiteral("game/neu.map"), soundMap().replace(0, 1, "\x08"));
    game.write(QStringLiteral("game/kaputt.map"), soundMap().left(1000));
    FileListBox list;
    list.setPath(game.gameDir());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    hover(list, name);

    QCOMPARE(shownLines(), lines);
    QCOMPARE(showsPicture(), picture);
}

// Title, author, the first lines of the description and the claims stand
// above the facts, as plain text: markup in the file is shown, not obeyed.
void TestMapToolTip::hoverShowsWhatTheTextFileSays()
{
    TestGame game;
    game.write(QStringLiteral("game/ARENA.MAP"), soundMap());
    QByteArray words;
    while (words.size() < 400)
        words += "Ein langer Weg durch die Arena ";
    game.write(QStringLiteral("game/arena.txt"), "Title       : <b>Arena</b> & Co\r\n"
                                                 "Author      : J\x94rg\r\n"
                                                 "Description : " +
                                                     words +
                                                     "\r\n"
                                                     "\r\n"
                                                     "Single Player          : No\r\n"
                                                     "DukeMatch 2-8 Player   : Yes\r\n"
                                                     "Cooperative 2-8 Player : 4 starts\r\n");
    FileListBox list;
    list.setPath(game.gameDir());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    hover(list, QStringLiteral("ARENA.MAP"));

    const QStringList lines = shownLines();
    QVERIFY(lines.size() > 7);
    QCOMPARE(lines.mid(0, 3), (QStringList{"ARENA.MAP", "<b>Arena</b> & Co", "von Jörg"}));
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{"Laut Textdatei – Einzelspieler: nein · Koop: 4 starts · Dukematch: ja",
                          "Build-Karte v7 · 1 Sektor · 2.048 Wände · 15 Sprites",
                          "Dukematch: 8 Startpunkte · Koop: 4"}));
    const QStringList description = lines.mid(3, lines.size() - 6);
    QVERIFY(description.size() > 1);
    for (const QString& line : description)
        QVERIFY2(line.size() <= 60, qPrintable(line));
    QString shown = description.join(QLatin1Char(' '));
    QVERIFY2(shown.size() <= 300 && shown.endsWith(QChar(0x2026)), qPrintable(shown));
    shown.chop(1);
    const QString full = QString::fromLatin1(words);
    QVERIFY(full.startsWith(shown));
    QCOMPARE(full.at(shown.size()), QLatin1Char(' ')); // cut at a word
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;Arena&lt;/b&gt; &amp; Co")));
    QVERIFY(showsPicture());
}

void TestMapToolTip::keyboardShowsTheFactsOfTheNewEntry()
{
    TestGame game;
    game.write(QStringLiteral("game/a.map"), soundMap());
    game.write(QStringLiteral("game/b.map"), "no map");
    FileListBox list;
    list.setPath(game.gameDir());
    list.show();
    list.setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QTest::keyClick(&list, Qt::Key_Home);
    QCOMPARE(list.fileName(), QStringLiteral("a.map"));
    QTRY_COMPARE(shownLines().value(0), QStringLiteral("a.map"));
    QVERIFY(showsPicture());

    QTest::keyClick(&list, Qt::Key_Down);
    QTRY_COMPARE(shownLines(), (QStringList{"b.map", "6 Bytes", "Keine lesbare Build-Karte"}));
    // Still there after the key is let go.
    QTest::qWait(400);
    QCOMPARE(shownLines().value(0), QStringLiteral("b.map"));
}

void TestMapToolTip::factsAreReadOnlyWhenWanted()
{
    TestGame game;
    for (int i = 0; i < 50; ++i)
        game.write(QStringLiteral("game/map%1.map").arg(i), soundMap());
    FileListBox list;
    list.setPath(game.gameDir());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const MapToolTip* tip = list.findChild<MapToolTip*>();
    QVERIFY(tip);
    QCOMPARE(tip->cache().reads(), 0);

    hover(list, QStringLiteral("map1.map"));
    hover(list, QStringLiteral("map1.map"));
    list.refresh();
    hover(list, QStringLiteral("map1.map"));
    QCOMPARE(tip->cache().reads(), 1);
    QCOMPARE(shownLines().value(0), QStringLiteral("map1.map"));
}

QTEST_MAIN(TestMapToolTip)
#include "tst_maptooltip.moc"
