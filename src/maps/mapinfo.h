#pragma once

#include <QByteArrayView>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

// What a Build map holds, read without the game: the counts, the player starts
// and the wall lines for a top-down preview. A map file is outside input, so
// every count and index is checked before it is used; a file that does not
// hold what it claims is no map at all.
namespace maps {

// One wall as a line from its own point to the next wall's point.
struct WallLine {
    QPoint from, to;
    bool twoSided = false; // another sector lies behind it
};

struct MapInfo {
    int version = 0; // 7, 8 or 9
    int sectors = 0, walls = 0, sprites = 0;
    int dukematchStarts = 0; // picture 1405, lotag 0
    int coopStarts = 0;      // picture 1405, lotag 1
    bool fitsDos = false;    // version 7 and within the DOS game's limits

    // The single-player start; the angle in the map's units (2048 a full
    // turn, 0 along +x, 512 along +y).
    QPoint start;
    int startAngle = 0;
    // Every wall once: a two-sided wall whose partner points back at it is
    // given by the partner with the lower index only.
    std::vector<WallLine> lines;
};

// The map in `data`; nothing when the bytes are not a sound map of version 7,
// 8 or 9. A map of any of these versions may hold up to 4096 sectors, 16384
// walls and 16384 sprites, as later engines load them; a version-7 map beyond
// the DOS game's limits (1024, 8192, 4096) does not fit the DOS game. Bytes
// after the last sprite are ignored.
std::optional<MapInfo> readMapInfo(QByteArrayView data);

// The same for a file. Reads only the parts the counts name, each once, and
// nothing beyond the file's size or a count the version does not allow, so a
// large file that is no map costs a few bytes. Nothing for a file that cannot
// be opened or is not a regular file.
std::optional<MapInfo> readMapInfo(const QString& path);

} // namespace maps
