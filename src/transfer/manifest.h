#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// The map transfer of a network game: the host describes the map it plays in
// a manifest and serves exactly those files (maphost.h); a joiner reads the
// manifest, uses what it already has and fetches the rest into a session
// folder (mapfetch.h). This unit is the manifest: what it holds, how it is
// written, and its strict reader, since every byte of it comes from another
// computer.
//
// A host's start opens the map's file (or its archive, and the companions)
// when the game starts, makes a MapHost of them (MapHost::offer), listens on
// manifestPortFor(the game's port) and keeps the host exactly as long as
// the game's process runs. A joiner's window runs a MapFetch before the
// start: manifestArrived() says which map the host chose, progress() drives
// the bar, and at finished() the start takes placed() (where each file lies)
// and takeSessionFolder() (held for the game like a start folder), or shows
// message(); Unreachable asks text::JoinUnchecked first.
namespace transfer {

// A file as the manifest names it: a plain file name (no path), its size and
// the SHA-256 of its bytes (32 raw bytes).
struct FileFacts {
    QString name;
    qint64 size = 0;
    QByteArray sha256;

    bool operator==(const FileFacts&) const = default;
};

// What a file served by the host is to the start.
enum class FileRole {
    Map,       // the map itself, a loose file
    Archive,   // the archive the map is read from (.zip, .7z, .rar)
    Companion, // another loose file the start uses (no CON, DEF or GRP)
};

struct ServedFile {
    FileFacts facts;
    FileRole role = FileRole::Companion;

    bool operator==(const ServedFile&) const = default;
};

// The game a host plays, and the files a joiner needs for it. Exactly one of
// `files` is the map (loose) or its archive.
struct Manifest {
    QString engine;                // the engine's id (launch's own names, e.g. "eduke32")
    std::uint32_t edition = 0;     // the CRC-32 of the game's GRP (the GRP is never sent)
    FileFacts map;                 // the map as the game reads it, loose or inside the archive
    std::vector<ServedFile> files; // what the host serves, asked for by index

    qint64 totalBytes() const;
    // The file that holds the map: the map itself, or its archive.
    const ServedFile& mapHolder() const;

    bool operator==(const Manifest&) const = default;
};

inline constexpr int ManifestVersion = 1;
// A manifest is read only when it is no larger than this, before parsing.
inline constexpr qsizetype MaxManifestBytes = 64 * 1024;
inline constexpr int MaxManifestFiles = 32;
inline constexpr int MaxFileNameLength = 255;
inline constexpr int MaxEngineLength = 32;

// The manifest as the host sends it (compact JSON).
[[nodiscard]] QByteArray writeManifest(const Manifest& manifest);

// The manifest in `bytes`, or the German text naming what is wrong with it:
// too large, not JSON, not Marvolt's, an unknown version, a field missing,
// of the wrong type or unknown, too many files, a name that is not one plain
// file name, a GRP, a CON or DEF outside an archive, an executable, sizes
// beyond the archives' caps, two files of one name.
[[nodiscard]] std::variant<Manifest, QString> readManifest(const QByteArray& bytes);

// Why the file named `name` may not be taken from another computer (German),
// by its name alone; nothing when it may. The rules of readManifest.
[[nodiscard]] std::optional<QString> refusedFileName(const QString& name, FileRole role);

// The same for the map's name: one plain name for a loose map, an entry's
// path of plain names inside an archive.
[[nodiscard]] std::optional<QString> refusedMapName(const QString& name, bool inArchive);

// Why bytes that begin with `head` may not be taken from another computer
// under `name`: an executable (MZ, ELF, a #! script) or a GRP, whatever the
// name says. `head` may be shorter than what the check looks at.
[[nodiscard]] std::optional<QString> refusedContent(const QString& name, QByteArrayView head);
// How many of a file's first bytes refusedContent looks at.
inline constexpr qsizetype ContentHeadBytes = 12;

// The facts of the file open in `file`, read from its start through that
// descriptor (so that what is described is what that descriptor serves);
// none when it cannot be read or is larger than an archive's entry may be.
[[nodiscard]] std::optional<FileFacts> factsOf(QFile& file, const QString& name);
// The facts of bytes already in memory (a map read out of its archive).
[[nodiscard]] FileFacts factsOf(const QByteArray& bytes, const QString& name);

} // namespace transfer
