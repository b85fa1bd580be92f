#include "launch/portstart.h"

#include "launch/portrules.h"
#include "launch/texts.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace launch {

namespace {

const QString GameData = QStringLiteral("DUKE3D.GRP");

bool readAsOption(const QString& name)
{
    return name.startsWith(u'+') || name.startsWith(u'-');
}

} // namespace

std::optional<PortCommand> portCommand(const Engine& engine, const StartPlan& plan,
                                       const PlacedMap& map, QString* refusal)
{
    PortCommand command{engine.program.path, {}};
    QStringList& args = command.arguments;
    if (engine.kind == EngineKind::Own) {
        args << QStringLiteral("-map") << map.argument;
        return command;
    }
    // The archive goes on by its absolute path, which begins with neither;
    // a path that did would be read as an option, never as the archive.
    const bool withMap = !map.lookup.isEmpty();
    if (withMap && (readAsOption(map.lookup) || (map.zip && readAsOption(map.path)))) {
        if (refusal)
            *refusal = plan.fromArchive()
                           ? text::KarteImArchivWieBefehl.arg(
                                 engine.name, map.lookup,
                                 platform::splitPath(plan.archived()->archive).name)
                           : text::KarteWieBefehl.arg(engine.name, map.name);
        return std::nullopt;
    }
    // What the port reads the map from: the map's folder, or the start
    // folder that holds the zip or what the archive unpacked to.
    const QString& mapFolder = map.dir;
    if (engine.origin == Origin::Flatpak) {
        args << QStringLiteral("run")
             << QStringLiteral("--filesystem=") + flatpakPath(plan.gameDir) + QStringLiteral(":ro");
        if (!mapFolder.isEmpty())
            args << QStringLiteral("--filesystem=") + flatpakPath(mapFolder) +
                        QStringLiteral(":ro");
        args << RazeFlatpakId;
    }
    if (engine.kind == EngineKind::Raze) {
        // By its name only: raze compares a path given here with the ends of
        // the paths it found, which a full path never matches.
        const QString grp = platform::findEntryNoCase(plan.gameDir, GameData);
        if (!grp.isEmpty())
            args << QStringLiteral("-gamegrp") << grp;
    }
    if (withMap) {
        if (map.zip) {
            args << (engine.kind == EngineKind::Raze ? QStringLiteral("-file")
                                                     : QStringLiteral("-g"))
                 << map.path;
        } else if (engine.kind == EngineKind::Raze) {
            // A loose map as the file it is; an unpacked archive as its folder,
            // whose files all join raze's own.
            args << QStringLiteral("-file") << (plan.fromArchive() ? map.dir : map.path);
        } else { // the attached form: every one of them takes it, older forks no other
            args << QStringLiteral("-j") + map.dir;
        }
        args << QStringLiteral("-map") << map.lookup;
    }
    const auto* network = std::get_if<Network>(&plan.play);
    if (!network || !playsNetwork(engine))
        return command;
    if (!network->players) {
        if (refusal)
            *refusal = text::PortSpielerzahl.arg(engine.name, QString::number(MaxPortPlayers));
        return std::nullopt;
    }
    NetworkWords words =
        networkWords(engine.kind, *network->players, network->playerName, network->spiel);
    args = words.head + args + words.tail;
    return command;
}

std::optional<platform::RunTimeError> startPort(const StartPlan& plan, const PlacedMap& map,
                                                int inheritFd)
{
    const Engine& engine = *plan.engine();
    if (std::holds_alternative<route::PortNetworkRefused>(plan.route))
        return platform::RunTimeError{platform::err::PortNetwork,
                                      text::PortNetwork.arg(engine.name)};
    if (engine.program.error)
        return engine.program.error;
    if (plan.gameDir.isEmpty())
        return platform::makeError(platform::err::PathNotFound);
    QString refusal;
    const std::optional<PortCommand> command = portCommand(engine, plan, map, &refusal);
    if (!command)
        return platform::RunTimeError{platform::err::PortMapName, refusal};
    return platform::startProgramFile(engine.program, command->arguments, plan.gameDir, inheritFd);
}

} // namespace launch
