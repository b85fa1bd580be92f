#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <vector>

// Writes Build maps for the tests, field by field as the game lays them out
// (little-endian; sectors 40, walls 32, sprites 44 bytes; fields a test does
// not set stay zero).
struct TestMap {
    struct Sector {
        qint16 firstWall = 0, wallCount = 0;
    };
    struct Wall {
        qint32 x = 0, y = 0;
        qint16 point2 = 0, nextWall = -1, nextSector = -1;
    };
    struct Sprite {
        qint16 picture = 0, lotag = 0;
    };

    qint32 version = 7;
    qint32 startX = 0, startY = 0, startZ = 0;
    qint16 startAngle = 0, startSector = 0;
    std::vector<Sector> sectors;
    std::vector<Wall> walls;
    std::vector<Sprite> sprites;

    // Adds a sector whose walls go round a regular polygon of `corners`
    // corners (an axis-aligned square for 4) centred on x, y; returns its index.
    int addRoom(qint32 x, qint32 y, qint32 radius = 512, int corners = 4)
    {
        const auto first = qint16(walls.size());
        for (int i = 0; i < corners; ++i) {
            const double a = M_PI / 4 + 2 * M_PI * i / corners;
            Wall w;
            w.x = x + qint32(std::lround(radius * std::cos(a)));
            w.y = y + qint32(std::lround(radius * std::sin(a)));
            w.point2 = qint16(first + (i + 1) % corners);
            walls.push_back(w);
        }
        sectors.push_back({first, qint16(corners)});
        return int(sectors.size()) - 1;
    }

    // Makes walls a and b the two sides of one wall between two sectors.
    void join(int a, int b, int sectorOfA, int sectorOfB)
    {
        walls[a].nextWall = qint16(b);
        walls[a].nextSector = qint16(sectorOfB);
        walls[b].nextWall = qint16(a);
        walls[b].nextSector = qint16(sectorOfA);
    }

    void addSprites(int count, qint16 picture, qint16 lotag = 0)
    {
        sprites.insert(sprites.end(), std::size_t(count), Sprite{picture, lotag});
    }

    QByteArray bytes() const
    {
        QByteArray out;
        const auto put16 = [&](qint16 v) { out.append(put(qToLittleEndian(v))); };
        const auto put32 = [&](qint32 v) { out.append(put(qToLittleEndian(v))); };
        const auto zeros = [&](int n) { out.append(QByteArray(n, '\0')); };
        put32(version);
        put32(startX);
        put32(startY);
        put32(startZ);
        put16(startAngle);
        put16(startSector);
        put16(qint16(sectors.size()));
        for (const Sector& s : sectors) {
            put16(s.firstWall);
            put16(s.wallCount);
            zeros(36);
        }
        put16(qint16(walls.size()));
        for (const Wall& w : walls) {
            put32(w.x);
            put32(w.y);
            put16(w.point2);
            put16(w.nextWall);
            put16(w.nextSector);
            zeros(18);
        }
        put16(qint16(sprites.size()));
        for (const Sprite& s : sprites) {
            zeros(14);
            put16(s.picture);
            zeros(22);
            put16(s.lotag);
            zeros(4);
        }
        return out;
    }

    // Byte offsets of the parts, for tests that damage one field.
    static constexpr int headerSize = 22; // through the sector count
    int wallCountOffset() const { return headerSize + int(sectors.size()) * 40; }
    int wallOffset(int wall) const { return wallCountOffset() + 2 + wall * 32; }
    int spriteCountOffset() const { return wallOffset(int(walls.size())); }

private:
    template <typename T> static QByteArray put(T v)
    {
        return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

// Writes `value` as a little-endian 16-bit number at `offset` of `bytes`.
inline void poke16(QByteArray& bytes, int offset, qint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}
