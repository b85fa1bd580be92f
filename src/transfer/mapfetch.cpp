/*
 * Fetches a host's manifest and then the files missing here, with a new TCP connection for each
 * answer, driven by socket and timer signals. connectTo() opens the connection, onConnected()
 * sends the request, and the host's closing marks the end of the answer. onClosed() then goes on
 * to takeManifest() or fileComplete(), and fetchNext() begins the next round. m_haveManifest tells
 * the handlers which kind of answer is under way. succeed() and fail() are the two ends, and both
 * drop the socket before finished() goes out.
 */
#include "transfer/mapfetch.h"

#include "platform/paths.h"
#include "platform/startfolder.h"
#include "transfer/localmaps.h"
#include "transfer/protocol.h"
#include "transfer/texts.h"

#include <QTcpSocket>

namespace transfer {

namespace {

bool anyPath(const QString&)
{
    return true;
}

// For messages, in capitals: 0x1a2b gives "00001A2B", while the manifest carries lower case.
QString crcText(std::uint32_t crc)
{
    return QStringLiteral("%1").arg(crc, 8, 16, QChar(u'0')).toUpper();
}

// What one socket may hold unread: the fetch reads at every readyRead.
constexpr qint64 ReadBufferBytes = 4 * 1024 * 1024;

} // namespace

MapFetch::MapFetch(FetchRequest request, LocalMaps& local, const FetchLimits& limits,
                   QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_local(local), m_limits(limits)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &MapFetch::onConnectFailed);
    connect(&m_answerTimer, &QTimer::timeout, this, &MapFetch::onWindow);
}

MapFetch::~MapFetch()
{
    dropSocket();
}

void MapFetch::start()
{
    // The zero timer puts the connection off until the event loop runs, so the caller can still
    // connect to the signals after this call.
    QTimer::singleShot(0, this, &MapFetch::connectTo);
}

void MapFetch::cancel()
{
    if (m_outcome == Outcome::Running)
        fail(Outcome::Refused, {});
}

std::unique_ptr<platform::StartFolder> MapFetch::takeSessionFolder()
{
    return std::move(m_folder);
}

void MapFetch::connectTo()
{
    dropSocket();
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(ReadBufferBytes);
    m_connected = false;
    connect(m_socket, &QTcpSocket::connected, this, &MapFetch::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &MapFetch::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &MapFetch::onClosed);
    // An error before the connection stands means an unreachable host, one after it the end of an
    // answer; m_connected tells them apart.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_connected)
            onClosed(); // the host closing its side ends every answer
        else
            onConnectFailed();
    });
    m_connectTimer.start(m_limits.connectMs);
    m_socket->connectToHost(m_request.host, quint16(m_request.port));
}

void MapFetch::dropSocket()
{
    m_connectTimer.stop();
    m_answerTimer.stop();
    if (!m_socket)
        return;
    // The signals are cut first, because abort() can emit disconnected at once and would lead back
    // into onClosed(). deleteLater() is needed since this often runs inside one of the socket's
    // own signals.
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void MapFetch::onConnected()
{
    m_connectTimer.stop();
    m_connected = true;
    m_buffer.clear();
    if (!m_haveManifest) {
        m_socket->write(manifestRequest());
        // One timer serves two purposes: a single deadline for the whole manifest, a repeating
        // window for a file. The mode is therefore set before each start.
        m_answerTimer.setSingleShot(true);
        m_answerTimer.start(m_limits.manifestMs);
    } else {
        m_socket->write(fileRequest(m_file));
        m_inWindow = 0;
        m_answerTimer.setSingleShot(false);
        m_answerTimer.start(m_limits.windowMs);
    }
}

void MapFetch::onConnectFailed()
{
    if (m_outcome != Outcome::Running)
        return;
    // Reached once for the manifest: a file's connection that fails is a drop.
    if (m_haveManifest)
        onClosed();
    else
        fail(Outcome::Unreachable, text::Unreachable.arg(m_request.host).arg(m_request.port));
}

void MapFetch::onReadyRead()
{
    if (m_outcome != Outcome::Running || !m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (!m_haveManifest) {
        // Only gathered here; parsing waits for the close, which alone marks the manifest's end.
        m_buffer += bytes;
        if (m_buffer.size() > MaxManifestBytes)
            fail(Outcome::Refused, text::ManifestTooLarge.arg(MaxManifestBytes / 1024));
        return;
    }
    fileReceived(bytes);
}

void MapFetch::onClosed()
{
    if (m_outcome != Outcome::Running || !m_socket)
        return;
    onReadyRead(); // what came with the close
    // The last bytes may have ended the fetch, say by exceeding the announced size. fail() has
    // then reported already and must not run again.
    if (m_outcome != Outcome::Running)
        return;
    dropSocket();
    // Closed without a word before the manifest: no Marvolt answers there
    // (a router or a filter that takes every connection), as good as none.
    if (!m_haveManifest && m_buffer.isEmpty()) {
        fail(Outcome::Unreachable, text::Unreachable.arg(m_request.host).arg(m_request.port));
        return;
    }
    if (!m_haveManifest) {
        takeManifest();
        return;
    }
    const FileFacts& facts = m_manifest.files[m_file].facts;
    if (m_received < facts.size) {
        fail(Outcome::Refused, text::Dropped.arg(facts.name).arg(m_received).arg(facts.size));
        return;
    }
    fileComplete();
}

void MapFetch::onWindow()
{
    if (m_outcome != Outcome::Running)
        return;
    if (!m_haveManifest) {
        fail(Outcome::Refused,
             text::NoManifest.arg(m_request.host).arg(m_limits.manifestMs / 1000.0));
        return;
    }
    const FileFacts& facts = m_manifest.files[m_file].facts;
    // Near its end a file may have less left than the floor. With 160 KB asked, 100 KB in this
    // window pass when 60 KB remain, but fail when 1 MB remains.
    if (m_inWindow < std::min(m_limits.floorBytes, facts.size - m_received)) {
        fail(Outcome::Refused, text::TooSlow.arg(facts.name)
                                   .arg(m_limits.floorBytes / 1024)
                                   .arg(m_limits.windowMs / 1000.0));
        return;
    }
    m_inWindow = 0;
}

void MapFetch::takeManifest()
{
    auto read = readManifest(m_buffer);
    m_buffer.clear();
    if (const QString* refused = std::get_if<QString>(&read)) {
        fail(Outcome::Refused, *refused);
        return;
    }
    m_manifest = std::move(std::get<Manifest>(read));
    m_haveManifest = true;
    if (!m_request.engine.isEmpty() && m_manifest.engine != m_request.engine) {
        fail(Outcome::Refused, text::EngineDiffers.arg(m_manifest.engine, m_request.engine));
        return;
    }
    if (m_manifest.edition != m_request.edition) {
        fail(Outcome::Refused,
             text::EditionDiffers.arg(crcText(m_manifest.edition), crcText(m_request.edition)));
        return;
    }
    m_placed.assign(m_manifest.files.size(), {});
    for (std::size_t i = 0; i < m_manifest.files.size(); ++i) {
        // An empty path marks a file still to be fetched; fetchNext() goes by it, and only such
        // files count in m_total.
        if (std::optional<QString> path = m_local.pathWithHash(m_manifest.files[i].facts.sha256))
            m_placed[i].path = *path;
        else
            m_total += m_manifest.files[i].facts.size;
    }
    // A listener may call cancel() in here, and fail() then clears m_placed, so the outcome is
    // tested before going on.
    Q_EMIT manifestArrived();
    if (m_outcome != Outcome::Running)
        return; // cancelled there
    if (m_total > 0) {
        platform::removeEndedStartFolders();
        m_folder = std::make_unique<platform::StartFolder>();
        if (auto error = m_folder->create(m_request.acceptable ? m_request.acceptable : &anyPath)) {
            fail(Outcome::Refused, text::NoSessionFolder.arg(error->message));
            return;
        }
    }
    fetchNext();
}

void MapFetch::fetchNext()
{
    // m_file starts at -1 and is raised first, so each call moves on to the next index. The loop
    // returns once a connection is begun; fileComplete() calls again for the rest.
    for (++m_file; m_file < int(m_placed.size()); ++m_file) {
        if (!m_placed[m_file].path.isEmpty())
            continue;
        const FileFacts& facts = m_manifest.files[m_file].facts;
        if (auto error = m_folder->beginFile(facts.name, m_incoming)) {
            fail(Outcome::Refused, text::WriteFailed.arg(facts.name, error->message));
            return;
        }
        m_hash.reset();
        m_received = 0;
        m_headChecked = false;
        connectTo();
        return;
    }
    succeed();
}

void MapFetch::fileReceived(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const FileFacts& facts = m_manifest.files[m_file].facts;
    // Tested against what is still due, before anything is written: with 900 of 1000 bytes
    // received, a block of 101 is refused.
    if (bytes.size() > facts.size - m_received) {
        fail(Outcome::Refused, text::MoreThanAnnounced.arg(facts.name).arg(facts.size));
        return;
    }
    if (!m_headChecked) {
        // The head may arrive in pieces: blocks of 5 and 20 bytes add 5 and then 7, and the check
        // runs at 12. A shorter file is checked with its last byte. Earlier blocks are already
        // written by then, but only to the temporary that fail() discards.
        m_buffer += bytes.first(std::min(bytes.size(), ContentHeadBytes - m_buffer.size()));
        if (m_buffer.size() == ContentHeadBytes || m_received + bytes.size() == facts.size) {
            m_headChecked = true;
            if (auto refused = refusedContent(facts.name, m_buffer)) {
                fail(Outcome::Refused, *refused);
                return;
            }
            m_buffer.clear();
        }
    }
    if (auto error = m_incoming->write(bytes.constData(), bytes.size())) {
        fail(Outcome::Refused, text::WriteFailed.arg(facts.name, error->message));
        return;
    }
    m_hash.addData(bytes);
    m_received += bytes.size();
    m_inWindow += bytes.size();
    m_done += bytes.size();
    Q_EMIT progress(m_done, m_total);
}

void MapFetch::fileComplete()
{
    const FileFacts& facts = m_manifest.files[m_file].facts;
    // Must come before finish(), which gives the file its name. The size was already compared in
    // onClosed().
    if (m_hash.result() != facts.sha256) {
        fail(Outcome::Refused, text::WrongHash.arg(facts.name));
        return;
    }
    if (auto error = m_incoming->finish()) {
        fail(Outcome::Refused, text::WriteFailed.arg(facts.name, error->message));
        return;
    }
    m_incoming.reset();
    m_placed[m_file] = {platform::joinPath(m_folder->path(), facts.name), true};
    fetchNext();
}

void MapFetch::succeed()
{
    dropSocket();
    m_outcome = Outcome::Ready;
    Q_EMIT finished();
}

void MapFetch::fail(Outcome outcome, const QString& message)
{
    dropSocket();
    m_incoming.reset(); // its temporary goes
    m_folder.reset();   // and the session folder with all it holds
    m_placed.clear();
    // Outcome and message are set before the signal, so a listener reads the final state.
    m_outcome = outcome;
    m_message = message;
    Q_EMIT finished();
}

} // namespace transfer
