#pragma once

#include "transfer/manifest.h"

#include <QCryptographicHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class QTcpSocket;

namespace platform {
class IncomingFile;
class StartFolder;
} // namespace platform

// The joiner's side of the map transfer, in the caller's event loop: the
// host's manifest is asked for first; an edition (or an engine) that differs
// stops everything; each of its files is looked for by SHA-256 among what
// the player has (LocalMaps), and only the rest is fetched, into a private
// session folder (a platform::StartFolder: mode 0700 below
// $XDG_RUNTIME_DIR/marvolt, removed when its game has ended, as start
// folders are). A fetched file is written through the folder's handle under
// a temporary name, checked against the manifest's size (more bytes than
// announced end the fetch at once) and SHA-256, and only then gets its name.
// Whatever goes wrong, the session folder goes with everything in it: no
// half-written file stays, and nothing is written anywhere else.
//
// A host that cannot be reached on the manifest's port is Unreachable, told
// apart from every other failure (Refused): the window then asks
// text::JoinUnchecked before the game starts without the check.
namespace transfer {

class LocalMaps;

struct FetchRequest {
    QString host;              // checked as the game's address is (launch::pruefeNetzSpiel)
    int port = 0;              // the manifest's port (manifestPortFor the game's)
    QString engine;            // the engine to run here; empty: any the host plays
    std::uint32_t edition = 0; // the CRC-32 of this player's GRP
    // Which base may hold the session folder (DOSBox takes only plain
    // paths); null: any.
    bool (*acceptable)(const QString& path) = nullptr;
};

struct FetchLimits {
    int connectMs = 5'000;          // to reach the host, else Unreachable
    int manifestMs = 10'000;        // for the whole manifest, from the connection on
    int windowMs = 10'000;          // every window of a file's transfer,
    qint64 floorBytes = 160 * 1024; // at least this much more must arrive (16 KB/s), or the rest
};

// Where one of the manifest's files is for the start.
struct PlacedFile {
    QString path;
    bool fetched = false; // in the session folder; else the player's own
};

class MapFetch : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Running, Ready, Unreachable, Refused };

    MapFetch(FetchRequest request, LocalMaps& local, const FetchLimits& limits = {},
             QObject* parent = nullptr);
    ~MapFetch() override;

    // Begins; finished() follows, always, from the event loop.
    void start();
    // Stops a fetch under way (the window's Abbruch): Refused, with no message.
    void cancel();

    Outcome outcome() const { return m_outcome; }
    const QString& message() const { return m_message; } // German, when not Ready
    // From manifestArrived() on: the host's manifest, and how many bytes of
    // it are to be fetched (0: everything is here already).
    const Manifest& manifest() const { return m_manifest; }
    qint64 bytesToFetch() const { return m_total; }
    // When Ready: one per file of the manifest, in its order.
    const std::vector<PlacedFile>& placed() const { return m_placed; }
    // When Ready: the session folder with the fetched files, for the start to
    // hold while the game runs (handOver); null when nothing was fetched.
    std::unique_ptr<platform::StartFolder> takeSessionFolder();

Q_SIGNALS:
    // The manifest was read and its edition matches: the window can say
    // which map the host chose, its size and whether it is already here.
    void manifestArrived();
    // Bytes of bytesToFetch() received so far.
    void progress(qint64 done, qint64 total);
    void finished();

private:
    void connectTo(); // the next connection: for the manifest, then each file to fetch
    void onConnected();
    void onReadyRead();
    void onClosed();
    void onConnectFailed();
    void onWindow();
    void takeManifest();
    void fetchNext();
    void fileReceived(const QByteArray& bytes);
    void fileComplete();
    void succeed();
    void fail(Outcome outcome, const QString& message);
    void dropSocket();

    FetchRequest m_request;
    LocalMaps& m_local;
    FetchLimits m_limits;
    Outcome m_outcome = Outcome::Running;
    QString m_message;
    Manifest m_manifest;
    bool m_haveManifest = false;
    std::vector<PlacedFile> m_placed;
    std::unique_ptr<platform::StartFolder> m_folder;

    QTcpSocket* m_socket = nullptr;
    bool m_connected = false;
    QTimer m_connectTimer, m_answerTimer;
    QByteArray m_buffer; // the manifest, or a file's first bytes until its content is checked

    int m_file = -1; // the file being fetched
    std::unique_ptr<platform::IncomingFile> m_incoming;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_received = 0, m_inWindow = 0, m_done = 0, m_total = 0;
    bool m_headChecked = false;
};

} // namespace transfer
