/*
 * Answers joiners over TCP with the manifest or one of its files. offer() describes the files and
 * builds the host, listen() opens the port, and accept() wraps each socket it keeps in a
 * Connection. That parses one request and writes the answer, a file being topped up as
 * bytesWritten reports progress, while a timer bounds first the request, then the pace. The
 * connections share the host's open files, so gameEnded() closes them before it clears the files.
 */
#include "transfer/maphost.h"

#include "transfer/protocol.h"
#include "transfer/texts.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace transfer {

namespace {
constexpr qint64 ChunkBytes = 64 * 1024;
constexpr qint64 HighWater = 256 * 1024; // what waits in the socket's buffer at most
} // namespace

// One joiner's connection: its request, then the one answer.
class MapHost::Connection : public QObject {
public:
    Connection(MapHost& host, QTcpSocket* socket) : QObject(&host), m_host(host), m_socket(socket)
    {
        // The server owned the socket until now; from here it is deleted with this connection.
        m_socket->setParent(this);
        m_socket->setReadBufferSize(MaxRequestBytes);
        connect(m_socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::wrote);
        connect(m_socket, &QTcpSocket::disconnected, this, &Connection::end);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &Connection::end);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::timedOut);
        m_timer.start(host.m_limits.requestMs);
    }
    // Once the host holds it: the bytes that came with the connection.
    void start() { read(); }

    bool waiting() const { return !m_answering; }
    void close()
    {
        if (m_ended)
            return;
        m_socket->abort();
        // abort() may already have run end() through the disconnected signal, and m_ended makes
        // this call do nothing then; it covers a socket that was no longer connected.
        end();
    }

private:
    void read()
    {
        if (m_ended)
            return;
        if (m_answering) {
            close(); // one request per connection: anything more is not ours
            return;
        }
        m_request += m_socket->read(MaxRequestBytes - m_request.size());
        const qsizetype lineEnd = m_request.indexOf('\n');
        if (lineEnd < 0) {
            if (m_request.size() >= MaxRequestBytes)
                close();
            return;
        }
        const std::optional<Request> request =
            parseRequest(QByteArrayView(m_request).first(lineEnd));
        // Nothing may follow the line end: "MARVOLT-MAP 1 FILE 0\n" has lineEnd 20 and size 21.
        // The index is checked here because parseRequest() does not know how many files there are.
        if (!request || lineEnd + 1 != m_request.size() ||
            (!request->manifest && request->file >= int(m_host.m_files.size()))) {
            close();
            return;
        }
        m_answering = true;
        m_file = request->manifest ? -1 : request->file;
        m_answerBytes = request->manifest ? m_host.m_manifestBytes.size()
                                          : m_host.m_manifest.files[m_file].facts.size;
        m_timer.setSingleShot(false);
        m_timer.start(m_host.m_limits.windowMs);
        if (request->manifest) {
            m_socket->write(m_host.m_manifestBytes);
            m_queued = m_answerBytes;
            // Closes only after the queued bytes have gone out, unlike abort().
            m_socket->disconnectFromHost();
        } else {
            pump();
        }
    }

    // Keeps the socket's buffer filled from the file, read at each offset
    // through the descriptor held since the game started.
    void pump()
    {
        // Connections asking for the same file share this QFile and its position, hence the seek
        // before each read.
        QFile& file = *m_host.m_files[m_file].file;
        // Tested before the write, so with 255 KB waiting one more chunk still goes in, making 319
        // KB.
        while (!m_ended && m_queued < m_answerBytes && m_socket->bytesToWrite() < HighWater) {
            // A chunk of its own, which the socket's buffer takes without a copy.
            const QByteArray chunk = file.seek(m_queued)
                                         ? file.read(std::min(ChunkBytes, m_answerBytes - m_queued))
                                         : QByteArray();
            if (chunk.isEmpty()) { // the file shrank since it was described
                close();
                return;
            }
            m_socket->write(chunk);
            m_queued += chunk.size();
        }
        if (!m_ended && m_queued == m_answerBytes)
            m_socket->disconnectFromHost();
    }

    void wrote(qint64 bytes)
    {
        m_written += bytes;
        m_inWindow += bytes;
        if (m_written == m_answerBytes && m_file >= 0 && !m_served) {
            m_served = true;
            // A slot may call gameEnded() here, which clears m_files; hence the test of m_ended
            // before pump().
            Q_EMIT m_host.served(m_file);
        }
        if (m_file >= 0 && !m_ended)
            pump();
    }

    void timedOut()
    {
        const qint64 left = m_answerBytes - m_written;
        // With a floor of 160 KB, 100 KB sent in this window is enough if 50 KB are left, but not
        // if 300 KB are. With nothing left to send, a connection still open at the tick is closed.
        if (!m_answering || m_inWindow < std::min(m_host.m_limits.floorBytes, left) || left == 0) {
            close();
            return;
        }
        m_inWindow = 0;
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_timer.stop();
        m_host.closed(this);
        // Deferred, as this can run inside a signal of the socket, which is deleted along with the
        // connection.
        deleteLater();
    }

    MapHost& m_host;
    QTcpSocket* m_socket;
    QTimer m_timer;
    QByteArray m_request;
    bool m_answering = false, m_ended = false, m_served = false;
    int m_file = -1;
    // m_queued is also the file offset of the next chunk; m_written trails it by what the socket
    // still holds.
    qint64 m_answerBytes = 0, m_queued = 0, m_written = 0, m_inWindow = 0;
};

std::variant<std::unique_ptr<MapHost>, QString>
MapHost::offer(const QString& engine, std::uint32_t edition, const FileFacts& map,
               std::vector<OfferedFile> files, const HostLimits& limits)
{
    Manifest manifest{engine, edition, map, {}};
    for (const OfferedFile& offered : files) {
        const std::optional<FileFacts> facts =
            offered.file ? factsOf(*offered.file, offered.name) : std::nullopt;
        if (!facts)
            return text::HostFileUnreadable.arg(offered.name);
        // Same order as `files`, as a request's index is used on both lists.
        manifest.files.push_back({*facts, offered.role});
    }
    // What a joiner would refuse is not offered.
    const auto read = readManifest(writeManifest(manifest));
    if (const QString* refused = std::get_if<QString>(&read))
        return *refused;
    return std::unique_ptr<MapHost>(new MapHost(std::move(manifest), std::move(files), limits));
}

// m_manifestBytes is made from m_manifest, which must stay declared before it; the parameter has
// been moved from by then.
MapHost::MapHost(Manifest manifest, std::vector<OfferedFile> files, const HostLimits& limits)
    : m_manifest(std::move(manifest)), m_manifestBytes(writeManifest(m_manifest)),
      m_files(std::move(files)), m_limits(limits), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &MapHost::accept);
}

MapHost::~MapHost()
{
    // Must run while m_connections still exists, as each connection's end() removes it from there.
    gameEnded();
}

std::optional<QString> MapHost::listen(const QHostAddress& address, int port)
{
    // The range is tested before the cast, which would turn 65536 into 0, a request for any free
    // port.
    if (port < 0 || port > 65535 || !m_server->listen(address, quint16(port)))
        return text::HostPortInUse.arg(port);
    return std::nullopt;
}

int MapHost::port() const
{
    return m_server->serverPort();
}

int MapHost::openConnections() const
{
    return int(m_connections.size());
}

void MapHost::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (int(m_connections.size()) >= m_limits.connections) {
            const auto idle = std::find_if(m_connections.begin(), m_connections.end(),
                                           [](const Connection* c) { return c->waiting(); });
            if (idle == m_connections.end()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            (*idle)->close();
        }
        // Listed before start(), which may already end the connection and take it off the list.
        m_connections.push_back(new Connection(*this, socket));
        m_connections.back()->start();
    }
}

void MapHost::closed(Connection* connection)
{
    std::erase(m_connections, connection);
}

void MapHost::gameEnded()
{
    m_server->close();
    // Each close takes the connection out of the list.
    while (!m_connections.empty())
        m_connections.front()->close();
    m_files.clear();
}

} // namespace transfer
