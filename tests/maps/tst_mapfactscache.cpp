#include "common/testgame.h"
#include "common/testmap.h"
#include "maps/mapfactscache.h"
#include "platform/paths.h"

#include <QFile>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>

using maps::MapFactsCache;

namespace {

TestMap room(int sprites = 0)
{
    TestMap map;
    map.addRoom(0, 0);
    map.addSprites(sprites, 1405);
    return map;
}

// Sets the file's modification time to `seconds` after the epoch.
bool setMtime(const QString& path, time_t seconds)
{
#ifdef _WIN32
    // A directory too: opened for its attributes only.
    const HANDLE h = ::CreateFileW(path.toStdWString().c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // 100-nanosecond steps since 1601.
    const quint64 ticks = (quint64(seconds) + 11644473600ULL) * 10000000ULL;
    const FILETIME time{DWORD(ticks), DWORD(ticks >> 32)};
    const bool set = ::SetFileTime(h, nullptr, &time, &time);
    ::CloseHandle(h);
    return set;
#else
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, platform::encodeName(path).constData(), times, 0) == 0;
#endif
}

} // namespace

class TestMapFactsCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsOnceWhileTheFileStaysTheSame();
    void readsAgainWhenSizeOrTimeChange();
    void filesThatAreNoMaps();
#ifndef _WIN32 // the Windows build reads the text again each time (no directory stamps kept)
    void textKeptUntilItChanges();
#endif
};

void TestMapFactsCache::readsOnceWhileTheFileStaysTheSame()
{
    TestGame game;
    game.write(QStringLiteral("game/a.map"), room(2).bytes());
    game.write(QStringLiteral("game/b.map"), room(3).bytes());
    MapFactsCache cache;
    const QString a = game.path(QStringLiteral("game/a.map"));

    const auto first = cache.facts(a);
    const auto again = cache.facts(a);
    const auto other = cache.facts(game.path(QStringLiteral("game/b.map")));

    QVERIFY(first && first->info);
    QCOMPARE(first->info->dukematchStarts, 2);
    QCOMPARE(again, first);
    QCOMPARE(other->info->dukematchStarts, 3);
    QCOMPARE(cache.reads(), 2);
}

void TestMapFactsCache::readsAgainWhenSizeOrTimeChange()
{
    TestGame game;
    const QString path = game.path(QStringLiteral("game/a.map"));
    game.write(QStringLiteral("game/a.map"), room(1).bytes());
    QVERIFY(setMtime(path, 1000));
    MapFactsCache cache;
    QCOMPARE(cache.facts(path)->info->dukematchStarts, 1);

    // Same size, new time.
    game.write(QStringLiteral("game/a.map"), room(1).bytes().replace(0, 1, "\x08"));
    QVERIFY(setMtime(path, 2000));
    QCOMPARE(cache.facts(path)->info->version, 8);

    // New size, time set back to the old one.
    game.write(QStringLiteral("game/a.map"), room(2).bytes());
    QVERIFY(setMtime(path, 2000));
    QCOMPARE(cache.facts(path)->info->dukematchStarts, 2);
    QCOMPARE(cache.reads(), 3);

    // Damaged in place.
    game.write(QStringLiteral("game/a.map"), room(2).bytes().left(100));
    const auto damaged = cache.facts(path);
    QVERIFY(damaged && !damaged->info);
    QCOMPARE(damaged->size, 100);
}

void TestMapFactsCache::filesThatAreNoMaps()
{
    TestGame game;
    game.write(QStringLiteral("game/sound.map"), QByteArray(12345, 'x'));
    game.mkdir(QStringLiteral("game/folder.map"));
    MapFactsCache cache;

    const auto sound = cache.facts(game.path(QStringLiteral("game/sound.map")));
    QVERIFY(sound && !sound->info);
    QCOMPARE(sound->size, 12345);
    QVERIFY(!cache.facts(game.path(QStringLiteral("game/folder.map"))));
    QVERIFY(!cache.facts(game.path(QStringLiteral("game/gone.map"))));
}

// The text file beside a map is looked up again when the directory or the file
// changed, and only then; the map itself is not read again for it.
#ifndef _WIN32
void TestMapFactsCache::textKeptUntilItChanges()
{
    TestGame game;
    const QString dir = game.gameDir();
    const QString map = game.path(QStringLiteral("game/a.map"));
    const QString text = game.path(QStringLiteral("game/A.TXT"));
    game.write(QStringLiteral("game/a.map"), room(1).bytes());
    QVERIFY(setMtime(map, 1000));
    QVERIFY(setMtime(dir, 1000));
    MapFactsCache cache;
    const auto bare = cache.facts(map);
    QVERIFY(bare && bare->info && !bare->text);
    QCOMPARE(cache.facts(map), bare);
    QCOMPARE(cache.textReads(), 1);

    // A text file appears: just now, so looked at again until it has settled.
    game.write(QStringLiteral("game/A.TXT"), "Title : One\n");
    QCOMPARE(cache.facts(map)->text->title, QStringLiteral("One"));
    QCOMPARE(cache.textReads(), 2);
    QVERIFY(setMtime(text, 2000));
    QVERIFY(setMtime(dir, 2000));
    QCOMPARE(cache.facts(map)->text->title, QStringLiteral("One"));
    const auto settled = cache.facts(map);
    QCOMPARE(cache.facts(map), settled);
    QCOMPARE(cache.textReads(), 3);

    // Edited in place, the same size.
    game.write(QStringLiteral("game/A.TXT"), "Title : Two\n");
    QVERIFY(setMtime(text, 3000));
    QCOMPARE(cache.facts(map)->text->title, QStringLiteral("Two"));
    QCOMPARE(cache.textReads(), 4);

    // Gone again.
    QVERIFY(QFile::remove(text));
    QVERIFY(setMtime(dir, 4000));
    QVERIFY(!cache.facts(map)->text);
    QCOMPARE(cache.textReads(), 5);
    QCOMPARE(cache.reads(), 1);
}
#endif

QTEST_GUILESS_MAIN(TestMapFactsCache)
#include "tst_mapfactscache.moc"
