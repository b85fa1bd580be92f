#pragma once

#include "common/testarchive.h"
#include "common/testgame.h"
#include "common/testmap.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>
#include <utime.h>

// A small collection of real files below a test's game directory: loose maps
// with their texts, a copy of one, maps in a real zip with its text, a file
// that is no map and a zip that is no archive.
namespace collectiontest {

// A map of `version` with `dm` dukematch and `coop` co-op starts, told apart
// from others by `rooms`.
inline QByteArray map(int version = 7, int dm = 0, int coop = 0, int rooms = 1)
{
    TestMap m;
    m.version = version;
    for (int i = 0; i < rooms; ++i)
        m.addRoom(i * 2048, 0);
    m.addSprites(dm, 1405, 0);
    m.addSprites(coop, 1405, 1);
    return m.bytes();
}

inline QByteArray text(const QByteArray& title, const QByteArray& author)
{
    return "Title          : " + title + "\r\nAuthor         : " + author + "\r\n";
}

inline void fill(const TestGame& game)
{
    game.write(QStringLiteral("game/maps/E1L1X.MAP"), map(7, 4, 2, 1));
    game.write(QStringLiteral("game/maps/E1L1X.TXT"),
               text("Stadt am Fluss", "J\x81rgen M\x81ller")); // code page 437
    game.write(QStringLiteral("game/maps/Roch.map"), map(8, 0, 0, 2));
    game.write(QStringLiteral("game/maps/RochIsle.map"), map(7, 2, 0, 3));
    game.write(QStringLiteral("game/maps/copies/E1L1X.MAP"), map(7, 4, 2, 1));
    game.write(QStringLiteral("game/user/Übersicht.map"), map(9, 0, 3, 4));
    game.write(QStringLiteral("game/user/zero.map"), map(7, 0, 0, 5));
    game.write(QStringLiteral("game/user/zero.txt"),
               text("Near \"Zero\" - Ultra*", "A. Nonymous"));
    game.write(QStringLiteral("game/user/bad.map"), "no map at all");
    TestArchive zip;
    zip.add("levels/SEWER.MAP", map(7, 8, 0, 6)).add("levels/sewer.txt", text("Kanal", "Kanalratte"));
    game.write(QStringLiteral("game/downloads/pack.zip"), zip.bytes());
    game.write(QStringLiteral("game/downloads/broken.zip"), "PK\x03\x04 broken");
}

// Moves every time below `dir` an hour back: stamps that recent would not be
// trusted (a file system's time step), and a test would read all again.
inline void age(const QString& dir)
{
    const auto back = [](const QString& path) {
        const time_t then = time(nullptr) - 3600;
        struct utimbuf times {then, then};
        ::utime(QFile::encodeName(path).constData(), &times);
    };
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList all;
    while (it.hasNext())
        all << it.next();
    for (const QString& path : all)
        back(path);
    back(dir);
}

} // namespace collectiontest
