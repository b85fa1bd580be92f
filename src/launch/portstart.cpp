#include "launch/portstart.h"

#include "launch/texts.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profiletext.h"
#include "settings/storedkeys.h"

namespace launch {

namespace {

const QString DosBoxName = QStringLiteral("dosbox");
const QString GameData = QStringLiteral("DUKE3D.GRP");

// The map's directory and bare name.
struct MapParts {
    QString dir, name;
};

MapParts partsOf(const QString& mapPath)
{
    qsizetype cut = mapPath.size();
    while (cut > 0 && !platform::isSeparator(mapPath[cut - 1]))
        --cut;
    return {platform::cleanDirPath(mapPath.left(cut)), mapPath.mid(cut)};
}

// `path` relative to `dir` when it lies in or below it, both as the file
// system resolves them (links, "." and ".."); nothing otherwise.
std::optional<QString> relativeTo(const QString& dir, const QString& path)
{
    const QString base = platform::resolvedPath(dir);
    const QString full = platform::resolvedPath(path);
    if (base.isEmpty() || full.isEmpty())
        return std::nullopt;
    const QString prefix = platform::isRootPath(base) ? base : base + platform::separator();
    if (!full.startsWith(prefix) || full.size() == prefix.size())
        return std::nullopt;
    return full.mid(prefix.size());
}

} // namespace

const QList<Port>& knownPorts()
{
    static const QList<Port> ports = {
        {QStringLiteral("eduke32"), PortKind::EDuke32},
        {QStringLiteral("netduke32"), PortKind::EDuke32},
        {QStringLiteral("raze"), PortKind::Raze},
        {QStringLiteral("jfduke3d"), PortKind::JFDuke3D},
        {QStringLiteral("duke3d"), PortKind::JFDuke3D},
    };
    return ports;
}

PinnedProgram pinnedProgram()
{
    const QString value = platform::readProfile(QLatin1String(settings::Spielprogramm.section),
                                                QLatin1String(settings::Spielprogramm.key),
                                                QLatin1String(settings::Spielprogramm.defaultText),
                                                settings::Spielprogramm.bufferSize)
                              .text.trimmed();
    PinnedProgram pinned;
    if (value.compare(DosBoxName, Qt::CaseInsensitive) == 0) {
        pinned.dosbox = true;
        return pinned;
    }
    for (const Port& port : knownPorts()) {
        if (value.compare(port.name, Qt::CaseInsensitive) == 0)
            pinned.port = port;
    }
    return pinned;
}

std::optional<FoundPort> findPort(const PinnedProgram& pinned)
{
    if (pinned.dosbox)
        return std::nullopt;
    if (pinned.port) {
        const platform::ProgramLookup lookup = platform::findProgram(
            platform::programFileName(pinned.port->name), {}, platform::Search::PathOnly);
        return FoundPort{*pinned.port, lookup.error ? QString() : lookup.path};
    }
    for (const Port& port : knownPorts()) {
        const platform::ProgramLookup lookup = platform::findProgram(
            platform::programFileName(port.name), {}, platform::Search::PathOnly);
        if (!lookup.error)
            return FoundPort{port, lookup.path};
    }
    return std::nullopt;
}

std::optional<QStringList> portArguments(PortKind kind, const QString& gameDir,
                                         const QString& mapPath)
{
    QStringList args;
    if (kind == PortKind::Raze) {
        // By its name only: raze compares a path given here with the ends of
        // the paths it found, which a full path never matches.
        const QString grp = platform::findEntryNoCase(gameDir, GameData);
        if (!grp.isEmpty())
            args << QStringLiteral("-gamegrp") << grp;
    }
    if (mapPath.isEmpty())
        return args;
    const MapParts map = partsOf(mapPath);
    switch (kind) {
    case PortKind::EDuke32:
        // The attached form: every eduke32 takes it, older forks no other.
        args << QStringLiteral("-j") + map.dir << QStringLiteral("-map") << map.name;
        break;
    case PortKind::Raze:
        args << QStringLiteral("-file") << mapPath << QStringLiteral("-map") << map.name;
        break;
    case PortKind::JFDuke3D: {
        const std::optional<QString> relative = relativeTo(gameDir, mapPath);
        if (!relative)
            return std::nullopt;
        args << QStringLiteral("-map") << *relative;
        break;
    }
    }
    return args;
}

std::optional<platform::RunTimeError> startPort(const StartRequest& request, const FoundPort& found,
                                                bool refuse)
{
    if (refuse)
        return platform::RunTimeError{platform::err::PortNetwork,
                                      text::PortNetwork.arg(found.port.name)};
    if (found.path.isEmpty())
        return platform::makeError(platform::err::ProgramNotFound);
    if (!platform::isAbsolutePath(request.dukeVerz) || !platform::isDirectory(request.dukeVerz))
        return platform::makeError(platform::err::PathNotFound);
    const QString gameDir = platform::cleanDirPath(request.dukeVerz);

    QString map;
    if (!request.fileName.isEmpty()) {
        map = platform::joinPath(request.dirPath, request.fileName);
        if (!platform::isAbsolutePath(map))
            map = platform::joinPath(platform::currentDirectory(), map);
    }
    const std::optional<QStringList> args = portArguments(found.port.kind, gameDir, map);
    if (!args)
        return platform::RunTimeError{platform::err::PortMapOutside,
                                      text::PortMapOutside.arg(found.port.name)};
    return platform::startProgramFile(found.path, *args, gameDir);
}

} // namespace launch
