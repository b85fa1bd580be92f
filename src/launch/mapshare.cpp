#include "launch/mapshare.h"

#include "install/grpfile.h"
#include "launch/archivestart.h"
#include "launch/texts.h"
#include "maps/archive.h"
#include "platform/paths.h"
#include "platform/regularfile.h"
#include "transfer/protocol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace launch {

namespace {

// A start folder may lie wherever the system puts it.
bool anyPath(const QString&)
{
    return true;
}

// Build maps stay far below this; what lies beyond is no map's.
constexpr qint64 MaxMapBytes = 64 * 1024 * 1024;

int watched = 0;

class GameWatch : public QObject {
public:
    GameWatch(std::unique_ptr<platform::FolderWatch> watch, std::function<void()> ended)
        : QObject(QCoreApplication::instance()), m_watch(std::move(watch)),
          m_ended(std::move(ended))
    {
        ++watched;
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_watch->ended())
                return;
            m_timer.stop();
            m_ended();
            --watched;
            deleteLater();
        });
        m_timer.start(1000);
    }

private:
    std::unique_ptr<platform::FolderWatch> m_watch;
    std::function<void()> m_ended;
    QTimer m_timer;
};

std::unique_ptr<QFile> openForOffer(const QString& path)
{
    auto file = std::make_unique<QFile>();
    qint64 size = 0;
    if (!platform::openRegularFile(path, *file, size))
        return nullptr;
    return file;
}

} // namespace

QString engineId(const Engine& engine)
{
    switch (engine.kind) {
    case EngineKind::EDuke32:
        return QStringLiteral("eduke32");
    case EngineKind::NetDuke32:
        return QStringLiteral("netduke32");
    case EngineKind::JFDuke3D:
        return QStringLiteral("jfduke3d");
    case EngineKind::Raze:
        return QStringLiteral("raze");
    case EngineKind::Own:
    case EngineKind::DosBox:
        break;
    }
    return QStringLiteral("dos");
}

std::optional<std::uint32_t> gameEdition(const QString& gameDir)
{
    const QString grp = platform::findEntryNoCase(gameDir, install::GrpFileName);
    if (grp.isEmpty())
        return std::nullopt;
    const QString path = platform::joinPath(gameDir, grp);
    QFile file;
    qint64 size = 0;
    if (!platform::openRegularFile(path, file, size))
        return std::nullopt;
    install::CrcCache cache(install::CrcCache::defaultFile());
    const qint64 mtime = QFileInfo(file).lastModified().toMSecsSinceEpoch();
    if (const std::optional<std::uint32_t> known = cache.find(path, size, mtime))
        return known;
    const std::optional<std::uint32_t> crc = install::fileCrc32(file, size);
    if (crc) {
        cache.insert(path, size, mtime, *crc);
        cache.save();
    }
    return crc;
}

std::variant<std::unique_ptr<transfer::MapHost>, QString, std::monostate>
offerPlannedMap(const StartPlan& plan, int gamePort)
{
    const Engine* engine = plan.engine();
    const std::optional<std::uint32_t> edition = gameEdition(plan.gameDir);
    if (!engine || !edition)
        return std::monostate{};
    std::vector<transfer::OfferedFile> files;
    transfer::FileFacts map;
    if (const LooseMap* loose = plan.loose()) {
        std::unique_ptr<QFile> file = openForOffer(loose->path);
        const std::optional<transfer::FileFacts> facts =
            file ? transfer::factsOf(*file, loose->name) : std::nullopt;
        if (!facts || !file->seek(0))
            return text::KarteNichtAnzubieten.arg(loose->name);
        map = *facts;
        files.push_back({std::move(file), loose->name, transfer::FileRole::Map});
    } else if (const ArchivedMap* archived = plan.archived()) {
        const ArchiveMapBytes read = archiveMapBytes(*archived, MaxMapBytes);
        std::unique_ptr<QFile> file = openForOffer(archived->archive);
        if (read.error || !file)
            return text::KarteNichtAnzubieten.arg(archived->name);
        map = transfer::factsOf(read.bytes, archived->lookup);
        files.push_back({std::move(file), platform::splitPath(archived->archive).name,
                         transfer::FileRole::Archive});
    } else {
        return text::KarteNichtAnzubieten.arg(QString());
    }
    auto made = transfer::MapHost::offer(engineId(*engine), *edition, map, std::move(files));
    if (auto* why = std::get_if<QString>(&made))
        return *why;
    auto host = std::move(std::get<std::unique_ptr<transfer::MapHost>>(made));
    if (std::optional<QString> why =
            host->listen(QHostAddress::Any, transfer::manifestPortFor(gamePort)))
        return *why;
    return host;
}

void whenGameEnds(std::unique_ptr<platform::FolderWatch> watch, std::function<void()> ended)
{
    new GameWatch(std::move(watch), std::move(ended));
}

int gamesWatched()
{
    return watched;
}

std::optional<FetchedMap> fetchedMap(transfer::MapFetch& fetch, QString* why)
{
    const transfer::Manifest& manifest = fetch.manifest();
    const std::vector<transfer::PlacedFile>& placed = fetch.placed();
    FetchedMap result;
    result.session = fetch.takeSessionFolder();
    const auto fail = [why](const QString& text) -> std::optional<FetchedMap> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    for (size_t i = 0; i < manifest.files.size() && i < placed.size(); ++i) {
        const transfer::ServedFile& file = manifest.files[i];
        const QString& path = placed[i].path;
        if (file.role == transfer::FileRole::Map) {
            const QString& name = manifest.map.name;
            LooseMap loose{path, platform::splitPath(path).dir, name, path};
            // Found among the player's own under another name: the port
            // looks the map up by the host's name, so it gets a link (or a
            // copy) under that name in the session folder.
            if (platform::splitPath(path).name != name) {
                if (!result.session) {
                    result.session = std::make_shared<platform::StartFolder>();
                    if (result.session->create(&anyPath))
                        return fail(text::KarteNichtBereit.arg(name));
                }
                QFile source, added;
                qint64 size = 0;
                if (!platform::openRegularFile(path, source, size) ||
                    result.session->addFileFrom(name, source, added))
                    return fail(text::KarteNichtBereit.arg(name));
                loose.path = platform::joinPath(result.session->path(), name);
                loose.dir = result.session->path();
                loose.argument = loose.path;
            }
            result.map = loose;
            return result;
        }
        if (file.role == transfer::FileRole::Archive) {
            ArchivedMap archived;
            archived.archive = path;
            archived.entry = manifest.map.name;
            archived.name = archived.entry.section(u'/', -1);
            archived.lookup = archived.entry;
            bool found = false;
            for (const maps::ArchiveEntry& entry : maps::listArchive(path).entries) {
                if (entry.name == archived.entry) {
                    archived.index = entry.index;
                    found = true;
                    break;
                }
            }
            if (!found)
                return fail(text::KarteNichtBereit.arg(archived.name));
            result.map = archived;
            return result;
        }
    }
    return fail(text::KarteNichtBereit.arg(manifest.map.name));
}

} // namespace launch
