#include "common/readcount.h"
#include "common/testgame.h"
#include "common/testmap.h"
#ifdef _WIN32
#include "windows/wine.h"
#endif
#include "maps/mapinfo.h"
#include "platform/paths.h"

#include <QFile>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using maps::MapInfo;
using maps::readMapInfo;

namespace {

// A map of `sectors` rooms of `wallsPerRoom` walls each, plus `sprites`
// sprites that are no player starts.
TestMap rooms(qint32 version, int sectors, int wallsPerRoom, int sprites)
{
    TestMap map;
    map.version = version;
    for (int i = 0; i < sectors; ++i)
        map.addRoom(i * 2048, 0, 512, wallsPerRoom);
    map.addSprites(sprites, 1);
    return map;
}

bool writeNative(const QString& path, const QByteArray& bytes)
{
#ifdef _WIN32
    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(
        ::_wfopen(path.toStdWString().c_str(), L"wb"), &std::fclose);
#else
    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(
        std::fopen(platform::encodeName(path).constData(), "wb"), &std::fclose);
#endif
    return f && std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f.get()) ==
                    std::size_t(bytes.size());
}

// Bytes this process has read so far.
qint64 rchar()
{
    return bytesReadSoFar();
}

// The bytes `read` takes from files, less what looking costs (reading the
// counter itself, give or take a digit).
template <typename F> qint64 bytesRead(F read)
{
    const qint64 a = rchar();
    const qint64 b = rchar();
    read();
    const qint64 c = rchar();
    return (a < 0 || b < 0 || c < 0) ? -1 : c - b - (b - a);
}

// Reads the bytes both ways, straight and through a file, and insists both agree.
std::optional<MapInfo> readBothWays(const QByteArray& bytes)
{
    TestGame game;
    game.write(QStringLiteral("game/test.map"), bytes);
    const auto fromBytes = readMapInfo(QByteArrayView(bytes));
    const auto fromFile = readMapInfo(game.path(QStringLiteral("game/test.map")));
    if (fromBytes.has_value() != fromFile.has_value()) {
        qWarning("the bytes and the file give different answers");
        return std::nullopt;
    }
    if (fromBytes && fromBytes->lines.size() != fromFile->lines.size()) {
        qWarning("the bytes and the file give different walls");
        return std::nullopt;
    }
    return fromBytes;
}

} // namespace

class TestMapInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void facts_data();
    void facts();
    void refusals_data();
    void refusals();
    void wallLinesAndStart();
    void readsOnlyWhatTheCountsName();
    void filesThatAreNoMaps();
};

void TestMapInfo::facts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("counts"); // version, sectors, walls, sprites
    QTest::addColumn<int>("dukematch");
    QTest::addColumn<int>("coop");
    QTest::addColumn<bool>("fitsDos");

    TestMap starts = rooms(7, 2, 4, 0);
    starts.addSprites(3, 1405, 0);
    starts.addSprites(2, 1405, 1);
    starts.addSprites(1, 1405, 2); // a start with another tag counts for neither
    starts.addSprites(1, 1406, 0); // the picture beside the start's
    starts.addSprites(1, 1405, -1);
    QTest::newRow("v7 with starts") << starts.bytes() << QList<int>{7, 2, 8, 8} << 3 << 2 << true;

    QTest::newRow("v7 empty") << rooms(7, 0, 0, 0).bytes() << QList<int>{7, 0, 0, 0} << 0 << 0
                              << true;
    QTest::newRow("v7 at the DOS limits")
        << rooms(7, 1024, 8, 4096).bytes() << QList<int>{7, 1024, 8192, 4096} << 0 << 0 << true;
    // Beyond what the DOS game allows, but what later engines load: a v7 map
    // all the same, only not for the DOS game.
    QTest::newRow("v7 with 1025 sectors")
        << rooms(7, 1025, 3, 0).bytes() << QList<int>{7, 1025, 3075, 0} << 0 << 0 << false;
    QTest::newRow("v7 with 8193 walls")
        << rooms(7, 1, 8193, 0).bytes() << QList<int>{7, 1, 8193, 0} << 0 << 0 << false;
    QTest::newRow("v7 with 4097 sprites")
        << rooms(7, 1, 4, 4097).bytes() << QList<int>{7, 1, 4, 4097} << 0 << 0 << false;
    QTest::newRow("v7 at the later limits")
        << rooms(7, 4096, 4, 16384).bytes() << QList<int>{7, 4096, 16384, 16384} << 0 << 0 << false;
    QTest::newRow("v8 small") << rooms(8, 1, 4, 0).bytes() << QList<int>{8, 1, 4, 0} << 0 << 0
                              << false;
    QTest::newRow("v9 small") << rooms(9, 1, 4, 0).bytes() << QList<int>{9, 1, 4, 0} << 0 << 0
                              << false;
    QTest::newRow("v8 beyond the DOS sectors")
        << rooms(8, 1025, 3, 0).bytes() << QList<int>{8, 1025, 3075, 0} << 0 << 0 << false;
    QTest::newRow("v9 at its limits")
        << rooms(9, 4096, 4, 16384).bytes() << QList<int>{9, 4096, 16384, 16384} << 0 << 0 << false;
    QTest::newRow("v7 with bytes after the sprites")
        << rooms(7, 1, 4, 1).bytes() + QByteArray(5000, 'x') << QList<int>{7, 1, 4, 1} << 0 << 0
        << true;
}

void TestMapInfo::facts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, counts);
    QFETCH(int, dukematch);
    QFETCH(int, coop);
    QFETCH(bool, fitsDos);

    const auto info = readBothWays(bytes);

    QVERIFY(info.has_value());
    QCOMPARE((QList<int>{info->version, info->sectors, info->walls, info->sprites}), counts);
    QCOMPARE(info->dukematchStarts, dukematch);
    QCOMPARE(info->coopStarts, coop);
    QCOMPARE(info->fitsDos, fitsDos);
}

void TestMapInfo::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const TestMap good = [] {
        TestMap map = rooms(7, 2, 4, 0);
        map.addSprites(2, 1405);
        return map;
    }();
    const QByteArray sound = good.bytes();
    QVERIFY(readMapInfo(QByteArrayView(sound)).has_value());

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << sound.left(21);
    QTest::newRow("cut in the sectors") << sound.left(good.wallCountOffset() - 1);
    QTest::newRow("cut before the wall count") << sound.left(good.wallCountOffset() + 1);
    QTest::newRow("cut in the walls") << sound.left(good.spriteCountOffset() - 1);
    QTest::newRow("cut in the sprites") << sound.left(sound.size() - 1);
    for (const qint32 version : {0, 6, 10, -1, 0x07000000}) {
        TestMap map = good;
        map.version = version;
        QTest::addRow("version %d", version) << map.bytes();
    }
    // Counts the file does not hold.
    QByteArray moreSectors = sound;
    poke16(moreSectors, 20, 3);
    QTest::newRow("sector count beyond the file") << moreSectors;
    QByteArray moreSprites = sound;
    poke16(moreSprites, good.spriteCountOffset(), 3);
    QTest::newRow("sprite count beyond the file") << moreSprites;
    // Counts the version does not allow, though the file holds them.
    QTest::newRow("v7 with 4097 sectors") << rooms(7, 4097, 3, 0).bytes();
    QTest::newRow("v7 with 16385 walls") << rooms(7, 1, 16385, 0).bytes();
    QTest::newRow("v7 with 16385 sprites") << rooms(7, 1, 4, 16385).bytes();
    QTest::newRow("v8 with 4097 sectors") << rooms(8, 4097, 3, 0).bytes();
    QTest::newRow("v9 with 16385 walls") << rooms(9, 1, 16385, 0).bytes();
    QTest::newRow("v8 with 16385 sprites") << rooms(8, 1, 4, 16385).bytes();
    // Sectors whose walls lie outside the wall list.
    const auto withSector = [&](qint16 first, qint16 count) {
        TestMap map = good;
        map.sectors[1] = {first, count};
        return map.bytes();
    };
    QTest::newRow("sector's first wall negative") << withSector(-1, 4);
    QTest::newRow("sector's wall count negative") << withSector(4, -1);
    QTest::newRow("sector's walls run past the list") << withSector(5, 4);
    QTest::newRow("sector starts after the list") << withSector(9, 0);
    QTest::newRow("sector's walls overflow 16 bits") << withSector(32767, 32767);
    // Walls whose second point lies outside the list.
    for (const qint16 point2 : {qint16(-1), qint16(8), qint16(-32768)}) {
        TestMap map = good;
        map.walls[7].point2 = point2;
        QTest::addRow("point2 %d", point2) << map.bytes();
    }
}

void TestMapInfo::refusals()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!readBothWays(bytes).has_value());
}

void TestMapInfo::wallLinesAndStart()
{
    // Two square rooms side by side that share one wall, seen from both sides.
    TestMap map;
    map.sectors = {{0, 4}, {4, 4}};
    map.walls = {{71, 71, 1},  {-71, 71, 2},  {-71, -71, 3}, {71, -71, 0},
                 {71, -71, 5}, {213, -71, 6}, {213, 71, 7},  {71, 71, 4}};
    map.startX = 10;
    map.startY = -20;
    map.startAngle = 512;
    map.join(3, 7, 0, 1);
    map.walls[0].nextWall = 9000; // a broken partner counts as no partner

    const auto info = readBothWays(map.bytes());

    QVERIFY(info.has_value());
    QCOMPARE(info->start, QPoint(10, -20));
    QCOMPARE(info->startAngle, 512);
    QCOMPARE(info->lines.size(), 7u); // the shared wall once
    int twoSided = 0;
    for (const maps::WallLine& line : info->lines) {
        if (line.twoSided) {
            ++twoSided;
            QCOMPARE(line.from, QPoint(71, -71));
            QCOMPARE(line.to, QPoint(71, 71));
        }
    }
    QCOMPARE(twoSided, 1);
    QCOMPARE(info->lines.front().from, QPoint(71, 71));
    QCOMPARE(info->lines.front().to, QPoint(-71, 71));
}

void TestMapInfo::readsOnlyWhatTheCountsName()
{
#ifdef _WIN32
    if (underWine())
        QSKIP("Wine counts no bytes read: GetProcessIoCounters answers zeros");
#endif
    // A sound map at the head of a 256 MiB file: the reader takes the map's
    // bytes once and nothing of the rest.
    TestGame game;
    const QByteArray bytes = rooms(7, 3, 5, 7).bytes();
    const QString path = game.path(QStringLiteral("game/big.map"));
    QVERIFY(writeNative(path, bytes));
    QVERIFY(::truncate(platform::encodeName(path).constData(), qint64(256) << 20) == 0);

    std::optional<MapInfo> info;
    const qint64 read = bytesRead([&] { info = readMapInfo(path); });

    QVERIFY(info.has_value());
    QCOMPARE(info->sectors, 3);
    QVERIFY2(qAbs(read - bytes.size()) < 8, QByteArray::number(read));

    // A header claiming more walls than the version allows is refused
    // before the walls are read.
    TestMap tooMany = rooms(7, 1, 3, 0);
    QByteArray claim = tooMany.bytes();
    poke16(claim, tooMany.wallCountOffset(), qint16(20000));
    QVERIFY(writeNative(path, claim));
    QVERIFY(::truncate(platform::encodeName(path).constData(), qint64(1) << 20) == 0);
    const qint64 readForClaim = bytesRead([&] { info = readMapInfo(path); });
    QVERIFY(!info.has_value());
    QVERIFY2(qAbs(readForClaim - (tooMany.wallCountOffset() + 2)) < 8,
             QByteArray::number(readForClaim));
}

void TestMapInfo::filesThatAreNoMaps()
{
    TestGame game;
    const QByteArray sound = rooms(7, 1, 4, 0).bytes();
#ifdef _WIN32 // names there are UTF-16 and hold no '"'
    const QString odd = QStringLiteral("karte-\u00ff $; 'x'.map");
#else
    const QString odd = platform::decodeName(QByteArrayLiteral("karte-\xff $; \"x\".map"));
#endif
    QVERIFY(writeNative(game.path("game/" + odd), sound));
    QVERIFY(readMapInfo(game.path("game/" + odd)).has_value());

    game.mkdir(QStringLiteral("game/folder.map"));
    QVERIFY(!readMapInfo(game.path(QStringLiteral("game/folder.map"))).has_value());
    QVERIFY(!readMapInfo(game.path(QStringLiteral("game/missing.map"))).has_value());
#ifndef _WIN32 // no named pipes in a directory, no mode bits on Windows
    const QString fifo = game.path(QStringLiteral("game/pipe.map"));
    QVERIFY(::mkfifo(platform::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(!readMapInfo(fifo).has_value()); // returns at once, no writer needed
    if (::geteuid() != 0) {
        const QString locked = game.path(QStringLiteral("game/locked.map"));
        QVERIFY(writeNative(locked, sound));
        QVERIFY(::chmod(platform::encodeName(locked).constData(), 0) == 0);
        QVERIFY(!readMapInfo(locked).has_value());
    }
    // A link is read while it stays in the map's folder; one planted there
    // that leads out of it (to a map of the player's own) reads as nothing.
    game.mkdir(QStringLiteral("game/sub"));
    QVERIFY(writeNative(game.path(QStringLiteral("game/sub/real.map")), sound));
    QVERIFY(writeNative(game.path(QStringLiteral("home/private.map")), sound));
    QVERIFY(::symlink("sub/real.map", platform::encodeName(game.path("game/inside.map"))) == 0);
    QVERIFY(::symlink("../home/private.map",
                      platform::encodeName(game.path("game/outside.map"))) == 0);
    QVERIFY(readMapInfo(game.path(QStringLiteral("game/inside.map"))).has_value());
    QVERIFY(!readMapInfo(game.path(QStringLiteral("game/outside.map"))).has_value());
#endif
}

QTEST_GUILESS_MAIN(TestMapInfo)
#include "tst_mapinfo.moc"
