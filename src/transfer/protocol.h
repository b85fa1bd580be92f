#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// How a joiner asks the host: one request per TCP connection, one line of
// ASCII, and the host's answer is the bytes asked for, after which it closes
// the connection. The manifest is asked for first; the files by their index
// in it, never by a name or path, so that nothing but the manifest's files
// can be asked for.
//
//     MARVOLT-MAP 1 MANIFEST\n      the manifest (JSON, at most MaxManifestBytes)
//     MARVOLT-MAP 1 FILE <index>\n  exactly the bytes of files[index]
//
// A request the host does not understand is answered by closing the
// connection. The port is a TCP port of its own beside the game's: the
// game's port plus one (manifestPortFor).
namespace transfer {

inline constexpr qsizetype MaxRequestBytes = 64; // with its line end

// The manifest's TCP port for a game on `gamePort` (UDP for the source
// ports, the IPX tunnel's for DOSBox): the next one up, or the one below
// for the highest port.
constexpr int manifestPortFor(int gamePort)
{
    return gamePort < 65535 ? gamePort + 1 : gamePort - 1;
}

struct Request {
    bool manifest = false;
    int file = -1; // the index asked for, when not the manifest
};

[[nodiscard]] QByteArray manifestRequest();
[[nodiscard]] QByteArray fileRequest(int index);
// The request in `line` (without its line end); none when it is not one.
[[nodiscard]] std::optional<Request> parseRequest(QByteArrayView line);

} // namespace transfer
