/*
 * Finds out which edition a GRP is from its size and CRC, reading the contents only when the cache
 * cannot answer. Both ways in, by folder path and by held directory, end in examine(), which opens
 * the file, filters by size, asks the cache and only then computes. The cache lives in memory
 * between its constructor and save(), so a caller that skips save() loses the new CRCs.
 */
#include "install/grpfile.h"

#include "platform/listeddir.h"
#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QSaveFile>

#include <zlib.h>

namespace install {

namespace {
// Sixty-four lines with paths of 4096 bytes take about 64 * 8243 = 527552 bytes, since hex doubles
// a path, so a full cache still fits. Raising the entry count needs a look at this limit.
constexpr qint64 MaxCacheFile = 1 << 20;
constexpr int MaxCacheEntries = 64; // a few game folders, each seen now and then
} // namespace

// One line per GRP: CRC (8 hex digits), size, modification time in ms, the
// path's bytes in hex (so blanks and any byte survive).
CrcCache::CrcCache(const QString& file) : m_file(file)
{
    const std::optional<QByteArray> bytes = platform::readRecordFile(file, MaxCacheFile);
    if (!bytes)
        return;
    const QList<QByteArray> lines = bytes->split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split(' ');
        // This also drops the empty piece after the last newline.
        if (f.size() != 4 || f[0].size() != 8)
            continue;
        bool okCrc = false, okSize = false, okTime = false;
        const Entry e{f[1].toLongLong(&okSize), f[2].toLongLong(&okTime), f[0].toUInt(&okCrc, 16)};
        const QByteArray path = QByteArray::fromHex(f[3]);
        // Bad lines are passed over one by one, so the good ones around them still count. Lines
        // beyond the entry limit are ignored.
        if (okCrc && okSize && okTime && !path.isEmpty() && m_entries.size() < MaxCacheEntries)
            m_entries.insert(platform::decodeName(path), e);
    }
}

QString CrcCache::defaultFile()
{
    return platform::joinPath(platform::splitPath(platform::userProfilePath()).dir,
                              QStringLiteral("grpcrc.txt"));
}

std::optional<std::uint32_t> CrcCache::find(const QString& path, std::int64_t bytes,
                                            std::int64_t mtimeMs) const
{
    const auto it = m_entries.constFind(path);
    // Size and time must both match exactly. An outdated entry stays until insert() replaces it
    // under the same path.
    if (it == m_entries.cend() || it->bytes != bytes || it->mtimeMs != mtimeMs)
        return std::nullopt;
    return it->crc;
}

void CrcCache::insert(const QString& path, std::int64_t bytes, std::int64_t mtimeMs,
                      std::uint32_t crc)
{
    // Replacing a known path does not grow the table, so nothing is evicted for it.
    if (!m_entries.contains(path) && m_entries.size() >= MaxCacheEntries)
        m_entries.erase(m_entries.begin()); // any one: the cache only saves time
    m_entries.insert(path, {bytes, mtimeMs, crc});
    m_changed = true;
}

void CrcCache::save()
{
    if (!m_changed)
        return;
    QDir().mkpath(platform::splitPath(m_file).dir);
    // QSaveFile writes to a temporary file and replaces the old one at commit(), so a failed write
    // leaves the former cache whole.
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    // The padding matters: the constructor refuses a CRC that is not 8 characters long, so 1a2b
    // must be written as 00001a2b.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        out.write(QByteArray::number(it->crc, 16).rightJustified(8, '0') + ' ' +
                  QByteArray::number(it->bytes) + ' ' + QByteArray::number(it->mtimeMs) + ' ' +
                  platform::encodeName(it.key()).toHex() + '\n');
    // After a failure the flag stays set, and a later save() tries again.
    if (out.commit())
        m_changed = false;
}

std::optional<std::uint32_t> fileCrc32(QFile& file, std::int64_t expectedBytes)
{
    if (!file.seek(0))
        return std::nullopt;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    std::int64_t total = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.constData()), uInt(got));
        total += got;
        // Checked in the loop so that a file that keeps growing cannot hold the reader forever.
        if (total > expectedBytes)
            return std::nullopt; // grew while read
    }
    // Catches a file that ended early: its CRC would belong to other contents than the size it is
    // filed under.
    if (total != expectedBytes)
        return std::nullopt;
    return std::uint32_t(crc);
}

namespace {

// The spelling of DUKE3D.GRP in the held folder; empty for none.
QString grpNameIn(const platform::ListedDirectory& dir)
{
    platform::NoCaseLookup grp(GrpFileName);
    if (platform::readDirectory(dir, {}, nullptr, nullptr, &grp))
        return {};
    return grp.found();
}

// The GRP `grpName` of `dir`, its CRC looked for only for a size that
// `worthCrc` accepts.
std::optional<GrpFacts> examine(const platform::ListedDirectory& dir, const QString& grpName,
                                CrcCache& cache, bool (*worthCrc)(std::int64_t))
{
    QFile file;
    platform::FileStamp stamp;
    if (grpName.isEmpty() || !platform::openFileIn(dir, grpName, file, stamp))
        return std::nullopt; // gone since the look, or no file
    const QString grp = platform::joinPath(dir.path(), grpName);
    GrpFacts facts{grp, stamp.size, nullptr, platform::othersMayChange(dir, grpName, file)};
    // The GRP still counts as found, with no edition and without its contents being read.
    if (!worthCrc(facts.bytes))
        return facts;
    // Nanoseconds are cut to the milliseconds the cache stores: 1700000000123456789 becomes
    // 1700000000123.
    const std::int64_t mtime = stamp.modifiedNs / 1'000'000;
    std::optional<std::uint32_t> crc = cache.find(grp, facts.bytes, mtime);
    if (!crc) {
        // Reads the file already open, not the path again, so the CRC and the stamp describe the
        // same file. A failed read is not cached and leaves the edition null.
        crc = fileCrc32(file, facts.bytes);
        if (crc)
            cache.insert(grp, facts.bytes, mtime, *crc);
    }
    if (crc)
        facts.edition = editionOf(facts.bytes, *crc);
    return facts;
}

} // namespace

std::optional<GrpFacts> examineFolder(const QString& folder, CrcCache& cache)
{
    platform::ListedDirectory dir;
    if (platform::holdDirectory(folder, dir))
        return std::nullopt;
    return examineGrp(dir, grpNameIn(dir), cache);
}

std::optional<GrpFacts> examineGrp(const platform::ListedDirectory& dir, const QString& grpName,
                                   CrcCache& cache)
{
    return examine(dir, grpName, cache, sizeIsKnown);
}

bool holdsShareware(const QString& folder)
{
    platform::ListedDirectory dir;
    if (platform::holdDirectory(folder, dir))
        return false;
    CrcCache cache(CrcCache::defaultFile());
    // A GRP of another size comes back without an edition, which makes the answer false without
    // computing a CRC.
    const std::optional<GrpFacts> facts = examine(dir, grpNameIn(dir), cache, sizeIsShareware);
    cache.save();
    return facts && facts->edition && facts->edition->shareware;
}

} // namespace install
