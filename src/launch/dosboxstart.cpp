#include "launch/dosboxstart.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/startfolder.h"

#include <QRegularExpression>

#include <algorithm>

namespace launch {

namespace {

const QString GameLink = QStringLiteral("game");
const QString MapFolder = QStringLiteral("map");
const QString NetworkConf = QStringLiteral("ipx.conf");
const QString LocalConf = QStringLiteral("dosbox.conf");
const QByteArray NetworkConfText = "[ipx]\nipx=true\n";

bool isDosDevice(const QString& base)
{
    static const QRegularExpression device(QRegularExpression::anchoredPattern(
        QStringLiteral("CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]|EMMXXXX0")));
    return device.match(base).hasMatch();
}

QString gameDirectory(const StartRequest& request)
{
    if (!platform::isAbsolutePath(request.dukeVerz) || !platform::isDirectory(request.dukeVerz))
        return {};
    return platform::cleanDirPath(request.dukeVerz);
}

} // namespace

StartPlan planStart(const StartRequest& request)
{
    const QString gameDir = gameDirectory(request);
    if (gameDir.isEmpty())
        return {};
    const QString name = commandFor(request).program;
    if (!platform::findProgram(name, gameDir).error)
        return {}; // a program of this system, or a script, wins
    const PinnedProgram pinned = pinnedProgram();
    const std::optional<FoundPort> port = findPort(pinned);
    if (port && request.netzwerk == 0)
        return {Route::Port, {}, port};

    StartPlan dos;
    const QString dosName = platform::findEntryNoCase(gameDir, name);
    if (!dosName.isEmpty() && platform::isDosProgram(platform::joinPath(gameDir, dosName))) {
        const platform::ProgramLookup dosbox = platform::findDosBox();
        dos = dosbox.error ? StartPlan{Route::NoDosBox, {}, {}}
                           : StartPlan{Route::DosBox, dosbox.path, {}};
    }
    // A network game with a port: only where DOSBox cannot start the DOS
    // launcher instead, or the port was pinned, is the port named (and not started).
    if (port && (pinned.port || dos.route != Route::DosBox))
        return {Route::PortNetworkRefused, {}, port};
    return dos;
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
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(
        QStringLiteral("([A-Za-z0-9._-][A-Za-z0-9._~-]*)?")));
    static const QRegularExpression driveRoot(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]:.")));
    const QString root = platform::pathRoot(path);
    if (root.isEmpty() || (root.size() > 1 && !driveRoot.match(root).hasMatch()))
        return false;
    const QStringList parts = path.mid(root.size()).split(platform::separator());
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString& part) { return plain.match(part).hasMatch(); });
}

QStringList dosboxArguments(const DosBoxCall& call)
{
    QStringList args;
    if (call.network) {
        // Given -conf, DOSBox reads only what it is told: the configuration it
        // would have read on its own first, then ours on top.
        if (call.localConf)
            args << QStringLiteral("-conf") << LocalConf;
        else
            args << QStringLiteral("-userconf");
        args << QStringLiteral("-conf") << platform::joinPath(call.folder, NetworkConf);
    }
    QStringList commands = {
        // The player's own [autoexec] has run by now and may have used C: and D:.
        QStringLiteral("mount -u c"),
        QStringLiteral("mount -u d"),
        QStringLiteral("mount c ") + platform::joinPath(call.folder, GameLink),
        QStringLiteral("mount d ") + platform::joinPath(call.folder, MapFolder),
        QStringLiteral("c:"),
    };
    if (!call.ipxnet.isEmpty())
        commands << call.ipxnet;
    commands << call.program + QStringLiteral(" -map D:\\") + call.mapName
             << QStringLiteral("exit");
    for (const QString& command : commands)
        args << QStringLiteral("-c") << command;
    return args;
}

std::optional<platform::RunTimeError> startThroughDosBox(const StartRequest& request,
                                                         const StartPlan& plan)
{
    if (plan.route != Route::DosBox)
        return platform::makeError(platform::err::NeedsDosBox);
    platform::removeEndedStartFolders();

    const QString gameDir = gameDirectory(request);
    if (gameDir.isEmpty())
        return platform::makeError(platform::err::PathNotFound);
    platform::StartFolder folder;
    if (auto error = folder.create(&isPlainHostPath))
        return error;
    if (auto error = folder.addLink(GameLink, gameDir))
        return error;
    if (auto error = folder.addDirectory(MapFolder))
        return error;

    DosBoxCall call;
    call.folder = folder.path();
    call.program = commandFor(request).program.toUpper();
    call.mapName = dosMapName(request.fileName);
    call.network = request.netzwerk != 0;
    call.localConf = platform::isRegularFile(platform::joinPath(gameDir, LocalConf));
    if (call.network && request.netzSpiel)
        call.ipxnet = ipxnetCommand(*request.netzSpiel);
    if (!call.mapName.isEmpty()) {
        QString map = platform::joinPath(request.dirPath, request.fileName);
        if (!platform::isAbsolutePath(map))
            map = platform::joinPath(platform::currentDirectory(), map);
        if (auto error = folder.addLink(platform::joinPath(MapFolder, call.mapName), map))
            return error;
    }
    if (call.network) {
        if (auto error = folder.addFile(NetworkConf, NetworkConfText))
            return error;
    }

    if (auto error = platform::startDosBox(plan.dosboxPath, dosboxArguments(call), gameDir,
                                           folder.lockFd()))
        return error;
    folder.handOver();
    return std::nullopt;
}

} // namespace launch
