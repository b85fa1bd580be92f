#pragma once

#include "transfer/manifest.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QFile;
class QTcpServer;

// The host's side of the map transfer: while the host's game runs, its
// manifest and exactly the manifest's files are offered on a TCP port of
// their own (by default the game's port plus one: manifestPortFor in
// protocol.h). The files are read through the descriptors opened when the
// game started, never opened again by a path, and a joiner asks for them
// by index only, so nothing else on the disk can be asked for.
//
// Every joiner is outside input and bounded: at most `connections` at once
// (a newcomer beyond that takes the place of the oldest connection that has
// not yet said what it wants, else it is closed); a request of at most
// MaxRequestBytes that must arrive whole within `requestMs`; one request per
// connection, so a connection gets at most one file's bytes (never more than
// the manifest's total); and every `windowMs` the answer must have gone out
// by at least `floorBytes` more (or to its end), else the connection is
// closed: a joiner that reads nothing, or trickles, cannot hold the host.
namespace transfer {

struct HostLimits {
    int connections = 16;
    int requestMs = 5'000;
    int windowMs = 10'000;
    qint64 floorBytes = 160 * 1024; // 16 KB/s over a window of 10 s
};

// A file to offer: open for reading when the game starts, under the name the
// joiners get it by.
struct OfferedFile {
    std::unique_ptr<QFile> file;
    QString name;
    FileRole role = FileRole::Companion;
};

class MapHost : public QObject {
    Q_OBJECT
public:
    // The host for `map` (the map as the game reads it) held by `files`:
    // each file hashed through its descriptor, and the manifest checked as a
    // joiner will check it, so that a host never offers what joiners refuse.
    // The German text when a file cannot be read or the manifest would be refused.
    [[nodiscard]] static std::variant<std::unique_ptr<MapHost>, QString>
    offer(const QString& engine, std::uint32_t edition, const FileFacts& map,
          std::vector<OfferedFile> files, const HostLimits& limits = {});

    ~MapHost() override;

    // Starts serving on `port` of `address` (every address for a game; the
    // tests take 127.0.0.1 and port 0 for a free one). The German text when
    // the port cannot be opened.
    [[nodiscard]] std::optional<QString> listen(const QHostAddress& address, int port);
    int port() const;
    const Manifest& manifest() const { return m_manifest; }
    int openConnections() const;

public Q_SLOTS:
    // The host's game ended: the server and every connection close, and the
    // files' descriptors go. Destroying the host does the same.
    void gameEnded();

Q_SIGNALS:
    // A joiner got the whole of the file `index` (its last byte went out).
    void served(int index);

private:
    class Connection;
    MapHost(Manifest manifest, std::vector<OfferedFile> files, const HostLimits& limits);
    void accept();
    void closed(Connection* connection);

    Manifest m_manifest;
    QByteArray m_manifestBytes;
    std::vector<OfferedFile> m_files;
    HostLimits m_limits;
    QTcpServer* m_server = nullptr;
    std::vector<Connection*> m_connections; // oldest first
};

} // namespace transfer
