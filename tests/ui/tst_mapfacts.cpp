// The facts lines and the drawing of a map's walls as the map list shows them.
#include "common/testmap.h"
#include "ui/mapfacts.h"

#include <QApplication>
#include <QTest>

using maps::MapFacts;
using maps::MapInfo;

namespace {

MapFacts factsOf(int version, int sectors, int walls, int sprites, int dukematch, int coop,
                 bool fitsDos)
{
    MapInfo info;
    info.version = version;
    info.sectors = sectors;
    info.walls = walls;
    info.sprites = sprites;
    info.dukematchStarts = dukematch;
    info.coopStarts = coop;
    info.fitsDos = fitsDos;
    return {1000, info, std::nullopt};
}

MapFacts noMap(qint64 size)
{
    return {size, std::nullopt, std::nullopt};
}

// Two rooms side by side, 1000 units square each, sharing the wall at x = 1000,
// with the start in the left room looking along +x.
MapInfo twoRooms()
{
    TestMap map;
    map.sectors = {{0, 4}, {4, 4}};
    map.walls = {{0, 0, 1},    {1000, 0, 2}, {1000, 1000, 3}, {0, 1000, 0},
                 {1000, 0, 5}, {2000, 0, 6}, {2000, 1000, 7}, {1000, 1000, 4}};
    map.join(1, 7, 0, 1);
    map.startX = 500;
    map.startY = 500;
    const QByteArray bytes = map.bytes();
    return *maps::readMapInfo(QByteArrayView(bytes));
}

} // namespace

class TestMapFacts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void previewKeepsProportionsAndPixelRatio_data();
    void previewKeepsProportionsAndPixelRatio();
    void previewTellsTheWallsApart();
};

void TestMapFacts::lines_data()
{
    QTest::addColumn<MapFacts>("facts");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("DOS map") << factsOf(7, 312, 2048, 500, 8, 4, true)
                             << QStringList{
                                    "Build-Karte v7 · 312 Sektoren · 2.048 Wände · 500 Sprites",
                                    "Dukematch: 8 Startpunkte · Koop: 4"};
    QTest::newRow("one of each") << factsOf(7, 1, 1, 1, 1, 1, true)
                                 << QStringList{"Build-Karte v7 · 1 Sektor · 1 Wand · 1 Sprite",
                                                "Dukematch: 1 Startpunkt · Koop: 1"};
    QTest::newRow("later engine")
        << factsOf(9, 4096, 16384, 16384, 0, 1200, false)
        << QStringList{"Build-Karte v9 · 4.096 Sektoren · 16.384 Wände · 16.384 Sprites",
                       "Dukematch: 0 Startpunkte · Koop: 1.200", "Nicht für die DOS-Version"};
    QTest::newRow("no map") << noMap(12345)
                            << QStringList{"12.345 Bytes", "Keine lesbare Build-Karte"};
    QTest::newRow("one byte") << noMap(1) << QStringList{"1 Byte", "Keine lesbare Build-Karte"};
    QTest::newRow("empty file") << noMap(0) << QStringList{"0 Bytes", "Keine lesbare Build-Karte"};
}

void TestMapFacts::lines()
{
    QFETCH(MapFacts, facts);
    QFETCH(QStringList, expected);
    QCOMPARE(ui::mapFactsLines(facts), expected);
}

void TestMapFacts::previewKeepsProportionsAndPixelRatio_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("96 dpi") << 1.0;
    QTest::newRow("192 dpi") << 2.0;
    QTest::newRow("144 dpi") << 1.5;
}

void TestMapFacts::previewKeepsProportionsAndPixelRatio()
{
    QFETCH(qreal, dpr);
    // Twice as wide as high: the long side takes the whole 256 logical pixels.
    const QImage image = ui::mapPreview(twoRooms(), 256, dpr, QApplication::palette());
    QCOMPARE(image.deviceIndependentSize().toSize(), QSize(256, 128 + 8));
    QCOMPARE(image.size(), (QSizeF(256, 136) * dpr).toSize());
}

void TestMapFacts::previewTellsTheWallsApart()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, Qt::black);
    for (const qreal dpr : {1.0, 2.0}) {
        const QImage image = ui::mapPreview(twoRooms(), 256, dpr, palette);
        // Map units to device pixels: 240 logical pixels for 2000 units, 8 of margin.
        const auto pixel = [&](double x, double y) {
            return image.pixelColor(QPointF((8 + x * 0.12) * dpr, (8 + y * 0.12) * dpr).toPoint());
        };
        const QColor outer = pixel(1500, 0);    // top wall of the right room
        const QColor shared = pixel(1000, 500); // the wall between the rooms
        const QColor inside = pixel(1500, 500);
        const QColor start = pixel(500, 500);
        QVERIFY2(outer.alpha() > 0 && outer.lightness() < 100, qPrintable(outer.name()));
        QVERIFY2(shared.alpha() > 0 && shared.red() > 2 * shared.green(),
                 qPrintable(shared.name()));
        QCOMPARE(inside.alpha(), 0); // the tooltip shows through
        QVERIFY2(start.alpha() > 0 && start.blue() > 2 * start.red(), qPrintable(start.name()));
    }
}

QTEST_MAIN(TestMapFacts)
#include "tst_mapfacts.moc"
