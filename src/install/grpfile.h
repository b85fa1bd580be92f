#pragma once

#include "install/editions.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

// Whether a folder is a game folder (it holds DUKE3D.GRP in any letter case)
// and which edition its GRP is. A GRP's CRC-32 costs a read of up to 44 MB,
// so it is computed only for a size some edition has, and kept per path, size
// and modification time in a small cache file beside the profile.
namespace platform {
class ListedDirectory;
}

namespace install {

class CrcCache {
public:
    // Reads the cache file; a missing or damaged file is an empty cache.
    explicit CrcCache(const QString& file);
    // The cache in the profile's folder.
    static QString defaultFile();

    std::optional<std::uint32_t> find(const QString& path, std::int64_t bytes,
                                      std::int64_t mtimeMs) const;
    void insert(const QString& path, std::int64_t bytes, std::int64_t mtimeMs, std::uint32_t crc);
    // Writes the file back when something was added; a failed write only
    // costs the next search its time.
    void save();

private:
    struct Entry {
        std::int64_t bytes;
        std::int64_t mtimeMs;
        std::uint32_t crc;
    };
    QString m_file;
    QHash<QString, Entry> m_entries;
    bool m_changed = false;
};

struct GrpFacts {
    QString grpPath;
    std::int64_t bytes = 0;
    const Edition* edition = nullptr; // null: "unbekannte Fassung"
    // Another user may change the GRP or its folder (platform::othersMayChange):
    // its size and CRC, easily forged, say nothing of what it is.
    bool foreign = false;
};

// The game's file, looked for in any letter case.
inline const QString GrpFileName = QStringLiteral("DUKE3D.GRP");

// The GRP of `folder` and its edition; nothing when the folder holds none.
// The GRP is opened once, without waiting on a pipe under its name, and its
// size, owner and CRC all come from that open file.
std::optional<GrpFacts> examineFolder(const QString& folder, CrcCache& cache);
// The same for a folder held and listed already: `grpName` is the spelling of
// DUKE3D.GRP the listing found (platform::NoCaseLookup), empty for none.
std::optional<GrpFacts> examineGrp(const platform::ListedDirectory& dir, const QString& grpName,
                                   CrcCache& cache);

// True when `folder`'s DUKE3D.GRP is a shareware edition. Only a GRP of a
// shareware edition's size costs more than a look at the folder: its CRC
// comes from the cache file beside the profile, or is computed once and kept.
bool holdsShareware(const QString& folder);

// The CRC-32 (zlib's) of the open file read from its start; nothing when it
// cannot be read whole or is not `expectedBytes` long.
std::optional<std::uint32_t> fileCrc32(QFile& file, std::int64_t expectedBytes);

} // namespace install
