#include "maps/mapinfo.h"

#include "platform/paths.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QtEndian>

namespace maps {
namespace {

// The file's layout, little-endian throughout: a header, then each record
// list behind its 16-bit count.
constexpr qsizetype HeaderSize = 20; // version, start x/y/z, start angle, start sector
constexpr qsizetype CountSize = 2;
constexpr qsizetype SectorSize = 40;
constexpr qsizetype WallSize = 32;
constexpr qsizetype SpriteSize = 44;

constexpr int PlayerStartPicture = 1405;
constexpr int DukematchLotag = 0;
constexpr int CoopLotag = 1;

struct Limits {
    int sectors, walls, sprites;
};
constexpr Limits DosLimits{1024, 8192, 4096}; // version 7 in the DOS game's engine
// The most any engine of the family loads, of any version: a version-7 map
// beyond the DOS game's limits is still a map, only not for the DOS game.
constexpr Limits LaterLimits{4096, 16384, 16384};

std::optional<Limits> limitsOf(qint32 version)
{
    if (version == 7 || version == 8 || version == 9)
        return LaterLimits;
    return std::nullopt;
}

qint32 int32At(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.data() + at);
}

qint16 int16At(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<qint16>(bytes.data() + at);
}

quint16 uint16At(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

// Bytes already in memory, handed out in order.
class MemorySource {
public:
    explicit MemorySource(QByteArrayView data) : m_data(data) {}
    // The next `n` bytes; nothing when fewer are left.
    std::optional<QByteArrayView> take(qsizetype n)
    {
        if (n > m_data.size() - m_pos)
            return std::nullopt;
        const QByteArrayView part = m_data.sliced(m_pos, n);
        m_pos += n;
        return part;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// A file read part by part as the parser asks; a part larger than what is
// left of the file is refused before anything is read. A part stays valid
// until the next one is taken.
class FileSource {
public:
    FileSource(QFile& file, qint64 size) : m_file(file), m_left(size) {}
    std::optional<QByteArrayView> take(qsizetype n)
    {
        if (n > m_left)
            return std::nullopt;
        m_buffer.resize(n);
        if (m_file.read(m_buffer.data(), n) != n) // the file shrank meanwhile
            return std::nullopt;
        m_left -= n;
        return QByteArrayView(m_buffer);
    }

private:
    QFile& m_file;
    qint64 m_left;
    QByteArray m_buffer;
};

// Reads the map part by part: header and sector count, sectors and wall
// count, walls and sprite count, sprites. Each count is checked against the
// version's limit before its part is asked for, each index before it is used.
template <typename Source> std::optional<MapInfo> parse(Source& source)
{
    MapInfo info;
    const auto header = source.take(HeaderSize + CountSize);
    if (!header)
        return std::nullopt;
    const qint32 version = int32At(*header, 0);
    const auto limits = limitsOf(version);
    if (!limits)
        return std::nullopt;
    info.version = version;
    info.start = QPoint(int32At(*header, 4), int32At(*header, 8));
    info.startAngle = int16At(*header, 16);
    info.sectors = uint16At(*header, HeaderSize);
    if (info.sectors > limits->sectors)
        return std::nullopt;

    // The sectors are checked against the wall count that follows them.
    const auto sectors = source.take(info.sectors * SectorSize + CountSize);
    if (!sectors)
        return std::nullopt;
    info.walls = uint16At(*sectors, info.sectors * SectorSize);
    if (info.walls > limits->walls)
        return std::nullopt;
    for (int s = 0; s < info.sectors; ++s) {
        const int first = int16At(*sectors, s * SectorSize);
        const int count = int16At(*sectors, s * SectorSize + 2);
        if (first < 0 || count < 0 || first + count > info.walls)
            return std::nullopt;
    }

    const auto walls = source.take(info.walls * WallSize + CountSize);
    if (!walls)
        return std::nullopt;
    const auto point = [&](int w) {
        return QPoint(int32At(*walls, w * WallSize), int32At(*walls, w * WallSize + 4));
    };
    const auto nextWall = [&](int w) { return int16At(*walls, w * WallSize + 10); };
    info.lines.reserve(std::size_t(info.walls));
    for (int w = 0; w < info.walls; ++w) {
        const int point2 = int16At(*walls, w * WallSize + 8);
        if (point2 < 0 || point2 >= info.walls)
            return std::nullopt;
        const int next = nextWall(w);
        const bool twoSided = next >= 0 && next < info.walls;
        if (twoSided && next < w && nextWall(next) == w)
            continue; // its partner gave this line already
        info.lines.push_back({point(w), point(point2), twoSided});
    }
    info.sprites = uint16At(*walls, info.walls * WallSize);
    if (info.sprites > limits->sprites)
        return std::nullopt;

    const auto sprites = source.take(info.sprites * SpriteSize);
    if (!sprites)
        return std::nullopt;
    for (int s = 0; s < info.sprites; ++s) {
        if (int16At(*sprites, s * SpriteSize + 14) != PlayerStartPicture)
            continue;
        const int lotag = int16At(*sprites, s * SpriteSize + 38);
        if (lotag == DukematchLotag)
            ++info.dukematchStarts;
        else if (lotag == CoopLotag)
            ++info.coopStarts;
    }

    info.fitsDos = info.version == 7 && info.sectors <= DosLimits.sectors &&
                   info.walls <= DosLimits.walls && info.sprites <= DosLimits.sprites;
    return info;
}

} // namespace

std::optional<MapInfo> readMapInfo(QByteArrayView data)
{
    MemorySource source(data);
    return parse(source);
}

std::optional<MapInfo> readMapInfo(const QString& path)
{
    QFile file;
    qint64 size = 0;
    if (!platform::openRegularFile(path, file, size))
        return std::nullopt;
    FileSource source(file, size);
    return parse(source);
}

} // namespace maps
