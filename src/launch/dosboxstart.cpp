#include "launch/dosboxstart.h"

#include "launch/archivestart.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/regularfile.h"
#include "platform/startfolder.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace launch {

namespace {

const QString& GameLink = GameLinkName;
const QString& MapFolder = MapFolderName;
const QString& NetworkConf = NetworkConfName;
const QString& LocalConf = LocalConfName;
const QByteArray NetworkConfText = "[ipx]\nipx=true\n";

bool isDosDevice(const QString& base)
{
    static const QRegularExpression device(QRegularExpression::anchoredPattern(
        QStringLiteral("CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]|EMMXXXX0")));
    return device.match(base).hasMatch();
}

// A configuration larger than this is no DOSBox configuration.
constexpr qint64 MaxConfSize = 1024 * 1024;
// Build maps are far smaller; a larger file is not copied to D:.
constexpr qint64 MaxMapSize = 64 * 1024 * 1024;

} // namespace

std::optional<QByteArray> trustedLocalConf(const QString& gameDir)
{
    return platform::readTrustedFile(gameDir, LocalConf, MaxConfSize);
}

QString dosMapName(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("([A-Z0-9_-]{1,8})\\.MAP")));
    const QRegularExpressionMatch match = plain.match(fileName.toUpper());
    if (match.hasMatch() && !isDosDevice(match.captured(1)))
        return match.captured(0);

    QString base = fileName;
    if (base.endsWith(QStringLiteral(".map"), Qt::CaseInsensitive))
        base.chop(4);
    // Accents go (Ä becomes A); everything but ASCII letters and digits goes.
    const QString decomposed = base.normalized(QString::NormalizationForm_D);
    QString letters;
    for (const QChar c : decomposed) {
        if (letters.size() == 8)
            break;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            letters.append(c.toUpper());
    }
    if (letters.isEmpty())
        letters = QStringLiteral("MAP");
    if (isDosDevice(letters))
        letters = letters.left(7) + QLatin1Char('_');
    return letters + QStringLiteral(".MAP");
}

bool isPlainHostPath(const QString& path)
{
    // An absolute path of this system whose every character is plain: after
    // its root ("/", or "C:\\" on Windows) only letters, digits and "._-"
    // besides the separator, and "~" after a name's first character, as in
    // Windows' short names (HANSM~1); DOSBox reads a "~" only at a path's
    // start. Anchored at the true end: "$" would let a final line break through.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("([A-Za-z0-9._-][A-Za-z0-9._~-]*)?")));
    static const QRegularExpression driveRoot(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]:.")));
    const QString root = platform::pathRoot(path);
    if (root.isEmpty() || (root.size() > 1 && !driveRoot.match(root).hasMatch()))
        return false;
    const QStringList parts = path.mid(root.size()).split(platform::separator());
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString& part) { return plain.match(part).hasMatch(); });
}

std::optional<platform::RunTimeError> startThroughDosBox(const StartRequest& request,
                                                         const StartPlan& plan,
                                                         std::unique_ptr<platform::FolderWatch>* watch)
{
    const auto* route = std::get_if<route::DosBox>(&plan.route);
    if (!route)
        return platform::makeError(platform::err::NeedsDosBox);
    const Engine& dosbox = route->dosbox;
    // A pinned DOSBox that is not installed: the start says so.
    if (dosbox.program.error)
        return *dosbox.program.error;
    platform::removeEndedStartFolders();

    if (plan.gameDir.isEmpty())
        return platform::makeError(platform::err::PathNotFound);
    platform::StartFolder folder;
    if (auto error = folder.create(&isPlainHostPath))
        return error;
    // C: by a plain path of the system's own where there is one, else
    // through a link in the folder.
    DosBoxCall call;
    call.gameDir = platform::plainPathTo(plan.gameDir, &isPlainHostPath);
    if (call.gameDir.isEmpty()) {
        if (auto error = folder.addLink(GameLink, plan.gameDir))
            return error;
    }
    if (auto error = folder.addDirectory(MapFolder))
        return error;

    call.folder = folder.path();
    call.program = route->dosProgram;
    call.mapName = dosMapName(plan.mapName());
    call.network = plan.network();
    call.variant = dosbox.dosBox.variant;
    call.flatpakId = dosbox.flatpakId;
    call.grantedGameDir = plan.gameDir;
    call.playerConf = playerDosBoxConf(dosbox.dosBox, call.flatpakId);
    if (call.network && request.netzSpiel)
        call.ipxnet = ipxnetCommand(*request.netzSpiel);
    // A copy, never a link: the DOS program may write D:, and the player's
    // own file stays as it is. A map that is gone leaves D: empty, and the
    // game says so, as it would of any map it cannot find.
    QFile map;
    qint64 size = 0;
    if (const ArchivedMap* archived = plan.archived()) {
        // The map alone, out of its archive: the DOS game reads nothing else there.
        ArchiveMapBytes read = archiveMapBytes(*archived, MaxMapSize);
        if (read.error)
            return read.error;
        if (auto error = folder.addFile(platform::joinPath(MapFolder, call.mapName), read.bytes))
            return error;
    } else if (plan.loose() && platform::openRegularFile(plan.loose()->path, map, size)) {
        const QByteArray bytes = map.read(MaxMapSize + 1);
        if (map.error() != QFileDevice::NoError || bytes.size() > MaxMapSize)
            return platform::makeError(platform::err::PathFileAccess);
        if (auto error = folder.addFile(platform::joinPath(MapFolder, call.mapName), bytes))
            return error;
    }
    if (const std::optional<QByteArray> conf = trustedLocalConf(plan.gameDir)) {
        if (auto error = folder.addFile(LocalConf, *conf))
            return error;
        call.localConf = true;
    }
    if (call.network) {
        if (auto error = folder.addFile(NetworkConf, NetworkConfText))
            return error;
    }

    // Started in its folder: DOSBox reads no dosbox.conf and leaves no file
    // of its own in the game directory.
    if (auto error = platform::startDosBox(dosbox.program, dosBoxCommandLine(call.variant),
                                           dosboxArguments(call), folder.path(),
                                           folder.lockFd()))
        return error;
    if (watch)
        *watch = std::make_unique<platform::FolderWatch>(folder);
    folder.handOver();
    return std::nullopt;
}

} // namespace launch
