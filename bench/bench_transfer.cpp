// The map transfer on 127.0.0.1, next to Qt Network doing the bare work in
// the same process:
// - fetching an archive (a host's MapHost, a joiner's MapFetch: manifest,
//   session folder, file written through the folder, SHA-256 checked,
//   renamed) beside a plain copy of the same bytes through a QTcpServer and a
//   QTcpSocket into a file of the same folder, hashed with QCryptographicHash;
// - the manifest's round trip (MapFetch up to its end, every file already
//   here) beside a bare request and an answer of the same size.
//
//   bench_transfer [rounds] [MiB] [manifest rounds]   (defaults: 5, 20, 200)

#include "transfer/localmaps.h"
#include "transfer/mapfetch.h"
#include "transfer/maphost.h"
#include "transfer/protocol.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace transfer;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every file is here: the fetch ends right after the manifest.
class Everything : public LocalMaps {
public:
    std::optional<QString> pathWithHash(const QByteArray&) override { return QStringLiteral("x"); }
};

std::unique_ptr<MapHost> makeHost(const QString& archive, const QByteArray& mapBytes)
{
    std::vector<OfferedFile> files;
    auto file = std::make_unique<QFile>(archive);
    if (!file->open(QIODevice::ReadOnly))
        return {};
    files.push_back({std::move(file), QStringLiteral("mega.zip"), FileRole::Archive});
    auto made = MapHost::offer(QStringLiteral("eduke32"), 0x12345678,
                               factsOf(mapBytes, QStringLiteral("MEGA.MAP")), std::move(files));
    if (!std::holds_alternative<std::unique_ptr<MapHost>>(made))
        return {};
    auto host = std::move(std::get<std::unique_ptr<MapHost>>(made));
    if (host->listen(QHostAddress::LocalHost, 0))
        return {};
    return host;
}

// One MapFetch from start to finish, in ms; negative when it failed.
double timedFetch(int port, LocalMaps& local)
{
    MapFetch fetch(
        {QStringLiteral("127.0.0.1"), port, QStringLiteral("eduke32"), 0x12345678, nullptr}, local);
    QEventLoop loop;
    QObject::connect(&fetch, &MapFetch::finished, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    fetch.start();
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    return fetch.outcome() == MapFetch::Outcome::Ready ? ms : -1;
}

// The bare server: to each request line, `answer` (from a file in pieces as
// the socket takes them, or whole), then the close.
class BareServer : public QObject {
public:
    BareServer(QString file, QByteArray answer)
        : m_file(std::move(file)), m_answer(std::move(answer))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->canReadLine())
                        return;
                    s->readAll();
                    serve(s);
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    int port() const { return m_server.serverPort(); }

private:
    void serve(QTcpSocket* s)
    {
        if (m_file.isEmpty()) {
            s->write(m_answer);
            s->disconnectFromHost();
            return;
        }
        auto* file = new QFile(m_file, s);
        file->open(QIODevice::ReadOnly);
        const auto pump = [s, file] {
            while (s->bytesToWrite() < 256 * 1024 && !file->atEnd())
                s->write(file->read(64 * 1024));
            if (file->atEnd() && s->bytesToWrite() == 0)
                s->disconnectFromHost();
        };
        connect(s, &QTcpSocket::bytesWritten, s, pump);
        pump();
    }
    QTcpServer m_server;
    QString m_file;
    QByteArray m_answer;
};

// The bare client: the request, everything until the close into `target`
// (a file, hashed) or into memory, in ms.
double bareRoundTrip(int port, const QString& target, QByteArray* hash)
{
    QTcpSocket s;
    QFile out(target);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    QByteArray got;
    if (!target.isEmpty() && !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return -1;
    QEventLoop loop;
    QObject::connect(&s, &QTcpSocket::connected, &s, [&] { s.write(manifestRequest()); });
    QObject::connect(&s, &QTcpSocket::readyRead, &s, [&] {
        const QByteArray bytes = s.readAll();
        if (target.isEmpty()) {
            got += bytes;
            return;
        }
        out.write(bytes);
        sha.addData(bytes);
    });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    loop.exec();
    if (!target.isEmpty()) {
        out.close();
        *hash = sha.result();
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? args.at(1).toInt() : 5;
    const int mebibytes = args.size() > 2 ? args.at(2).toInt() : 20;
    const int manifestRounds = args.size() > 3 ? args.at(3).toInt() : 200;
    if (rounds < 1 || mebibytes < 1 || manifestRounds < 1) {
        std::fprintf(stderr, "usage: bench_transfer [rounds] [MiB] [manifest rounds]\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // The session folders, and the reference's copies, in one folder of the work's.
    const QString runtime = work.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString archive = work.filePath(QStringLiteral("mega.zip"));
    QByteArray bytes(qsizetype(mebibytes) * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    bytes.replace(0, 4, "PK\3\4");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    const QByteArray mapBytes = bytes.first(300 * 1024);
    const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);

    auto host = makeHost(archive, mapBytes);
    if (!host)
        return 1;
    BareServer bareFile(archive, {});
    const QByteArray manifest = writeManifest(host->manifest());
    BareServer bareManifest({}, manifest);

    std::vector<double> fetchMs, copyMs, manifestMs, bareMs;
    QTemporaryDir empty;
    for (int i = 0; i < rounds; ++i) {
        FolderMaps none(empty.path());
        fetchMs.push_back(timedFetch(host->port(), none));
        QByteArray hash;
        const QString copy = runtime + QStringLiteral("/copy%1.zip").arg(i);
        copyMs.push_back(bareRoundTrip(bareFile.port(), copy, &hash));
        QFile::remove(copy);
        if (fetchMs.back() < 0 || hash != expected) {
            std::fprintf(stderr, "a transfer failed\n");
            return 1;
        }
    }
    Everything here;
    for (int i = 0; i < manifestRounds; ++i) {
        manifestMs.push_back(timedFetch(host->port(), here));
        bareMs.push_back(bareRoundTrip(bareManifest.port(), {}, nullptr));
        if (manifestMs.back() < 0) {
            std::fprintf(stderr, "a manifest's round trip failed\n");
            return 1;
        }
    }
    const double fetch = median(fetchMs), copy = median(copyMs);
    const double round = median(manifestMs), bare = median(bareMs);
    std::printf("fetch of %d MiB, hash checked: %8.2f ms   plain copy + sha256: %8.2f ms   "
                "ratio %.2f (at most 1.5)\n",
                mebibytes, fetch, copy, fetch / copy);
    std::printf("manifest round trip (%lld bytes): %6.3f ms   bare request and answer: %6.3f ms   "
                "ratio %.2f (at most 2)\n",
                qlonglong(manifest.size()), round, bare, round / bare);
    return fetch / copy <= 1.5 && round / bare <= 2 ? 0 : 3;
}
