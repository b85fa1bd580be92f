#include "launch/startplan.h"

#include "install/grpfile.h"
#include "launch/archivestart.h"
#include "launch/portrules.h"
#include "launch/texts.h"
#include "maps/archive.h"
#include "platform/paths.h"

#include <algorithm>

namespace launch {

namespace {

bool isPort(const Engine& engine)
{
    return engine.kind != EngineKind::DosBox && !engine.stored.isEmpty();
}

// True when the route runs a program, which then gets the map.
bool runsSomething(const StartPlan& plan)
{
    const Engine* engine = plan.engine();
    return engine && !engine->program.error &&
           (std::holds_alternative<route::Own>(plan.route) ||
            std::holds_alternative<route::Port>(plan.route) ||
            std::holds_alternative<route::DosBox>(plan.route));
}

MapSource mapSource(const StartRequest& request)
{
    const QString argument = platform::joinPath(request.dirPath, request.fileName);
    if (request.archiveMap) {
        ArchivedMap map;
        const QString archive = platform::joinPath(request.dirPath, request.archiveMap->archive);
        map.archive = platform::isAbsolutePath(archive)
                          ? archive
                          : platform::joinPath(platform::currentDirectory(), archive);
        map.entry = request.archiveMap->entry;
        map.index = request.archiveMap->index;
        map.name = map.entry.section(u'/', -1);
        map.lookup =
            maps::plainEntryPath(map.entry).value_or(QStringList{map.entry}).join(u'/');
        return map;
    }
    if (request.fileName.isEmpty())
        return NoMap{argument};
    LooseMap map;
    map.argument = argument;
    map.path = platform::isAbsolutePath(argument)
                   ? argument
                   : platform::joinPath(platform::currentDirectory(), argument);
    const platform::PathParts parts = platform::splitPath(map.path);
    map.dir = parts.dir;
    map.name = parts.name;
    return map;
}

StartPlan planRoute(const StartRequest& request)
{
    StartPlan plan;
    if (request.netzwerk != 0)
        plan.play = Network{portPlayers(request.anzahlText), request.playerName, request.netzSpiel};
    const bool network = plan.network();
    if (platform::isAbsolutePath(request.dukeVerz) && platform::isDirectory(request.dukeVerz))
        plan.gameDir = platform::cleanDirPath(request.dukeVerz);
    plan.map = mapSource(request);

    const QList<Engine> engines = availableEngines(plan.gameDir, network, &plan.passedOver);
    plan.dosBoxCould = std::any_of(engines.begin(), engines.end(), [](const Engine& engine) {
        return engine.kind == EngineKind::DosBox;
    });
    // The player's own program wins, whatever was chosen.
    if (!engines.isEmpty() && engines.first().stored.isEmpty()) {
        if (engines.first().kind == EngineKind::Own)
            plan.route = route::Own{engines.first()};
        else
            plan.route = route::Port{engines.first()};
        return plan;
    }
    if (plan.gameDir.isEmpty())
        return plan;

    const QString choice = storedChoice();
    if (choiceLosesBlanks(choice)) {
        plan.route = route::ChosenWithBlanks{choice};
        return plan;
    }
    std::optional<Engine> port, dosbox;
    bool portChosen = false;
    if (platform::isAbsolutePath(choice)) {
        Engine chosen = chosenEngine(choice);
        if (chosen.program.error && chosen.program.error->code == platform::err::ProgramNotFound) {
            plan.route = route::ChosenMissing{choice};
            return plan;
        }
        // A choice that fails its check is started by nothing else: the
        // start says why.
        if (chosen.kind == EngineKind::Own || chosen.program.error) {
            plan.route = route::Port{std::move(chosen)};
            return plan;
        }
        if (chosen.kind == EngineKind::DosBox)
            dosbox = std::move(chosen);
        else
            port = std::move(chosen);
        portChosen = port.has_value();
    } else {
        // A DOSBox pinned by its kind, or any DOSBox.
        const std::optional<DosBoxVariant> pinned = pinnedDosBox(choice);
        const bool dosboxChosen =
            pinned || choice.compare(AnyDosBoxChoice, Qt::CaseInsensitive) == 0;
        // An unknown name counts as no choice.
        portChosen = !dosboxChosen && isKnownPortName(choice);
        for (const Engine& engine : engines) {
            if (engine.kind == EngineKind::DosBox) {
                if (!dosbox && (!pinned || engine.dosBox.variant == *pinned))
                    dosbox = engine;
            } else if (!dosboxChosen && isPort(engine) &&
                       (!portChosen || engine.stored.compare(choice, Qt::CaseInsensitive) == 0)) {
                // Alone the first in the order; for a network game the one
                // that plays it best (portrules.h).
                if (!port || (network && portRules(engine.kind).networkRank <
                                             portRules(port->kind).networkRank))
                    port = engine;
            }
        }
        // A port chosen by its name that is not installed: the start says so.
        if (portChosen && !port) {
            port =
                Engine{choice.toLower(), EngineKind::EDuke32, Origin::Path, choice.toLower(), {}};
            port->program.error = platform::makeError(platform::err::ProgramNotFound);
        }
        // So is a pinned DOSBox that is not installed, where another is.
        if (pinned && !dosbox && plan.dosBoxCould) {
            const DosBoxIdentity identity{*pinned, {}};
            dosbox = Engine{dosBoxDisplayName(identity), EngineKind::DosBox, Origin::Path,
                            dosBoxChoice(*pinned), {}, identity};
            dosbox->program.error = platform::makeError(platform::err::ProgramNotFound);
        }
    }

    if (port && (!network || playsNetwork(*port) || port->program.error)) {
        plan.route = route::Port{std::move(*port)};
        return plan;
    }
    std::optional<platform::PassedOver> dosPassed;
    const QString dosProgram = dosProgramIn(plan.gameDir, network, &dosPassed);
    if (dosProgram.isEmpty() && dosPassed && !port) {
        plan.route = route::DosProgramRefused{*dosPassed};
        return plan;
    }
    const bool canDos = !dosProgram.isEmpty() && dosbox;
    // A network game with a port that plays none (Raze): only where DOSBox
    // cannot start the DOS launcher instead, or the port was chosen, is the
    // port named (and not started).
    if (port && (portChosen || !canDos)) {
        plan.route = route::PortNetworkRefused{std::move(*port)};
        return plan;
    }
    if (canDos)
        plan.route = route::DosBox{std::move(*dosbox), dosProgram};
    else if (!dosProgram.isEmpty())
        plan.route = route::NoDosBox{dosProgram};
    return plan;
}

// The largest map of any version is below 2 MB; what lies beyond is no map's.
constexpr qint64 MaxMapInfoBytes = 4 * 1024 * 1024;

// What only a port loads among the archive's own files: its CONs, art and DEFs.
QStringList portOnlyFiles(const StartPlan& plan)
{
    QStringList files;
    for (const QString& name : archiveExtras(*plan.archived())) {
        const QString suffix = name.section(u'.', -1).toLower();
        if (name.contains(u'.') && (suffix == u"con" || suffix == u"art" || suffix == u"def"))
            files.append(name);
    }
    return files;
}

QString whyAPort(const StartPlan& plan)
{
    if (plan.fromArchive()) {
        const QStringList files = portOnlyFiles(plan);
        if (!files.isEmpty())
            return text::PortVorDosBoxDateien.arg(platform::splitPath(plan.archived()->archive).name,
                                                  files.join(QStringLiteral(", ")));
    }
    const std::optional<maps::MapInfo> info = plannedMapInfo(plan);
    if (info && !info->fitsDos)
        return text::PortVorDosBoxVersion.arg(plan.mapName(), QString::number(info->version));
    return {};
}

} // namespace

const Engine* StartPlan::engine() const
{
    if (const auto* own = std::get_if<route::Own>(&route))
        return own->program ? &*own->program : nullptr;
    if (const auto* port = std::get_if<route::Port>(&route))
        return &port->port;
    if (const auto* refused = std::get_if<route::PortNetworkRefused>(&route))
        return &refused->port;
    if (const auto* dosbox = std::get_if<route::DosBox>(&route))
        return &dosbox->dosbox;
    return nullptr;
}

const ArchivedMap* StartPlan::archived() const
{
    if (const FetchedMap* from = fetched())
        return std::get_if<ArchivedMap>(&from->map);
    return std::get_if<ArchivedMap>(&map);
}

const LooseMap* StartPlan::loose() const
{
    if (const FetchedMap* from = fetched())
        return std::get_if<LooseMap>(&from->map);
    return std::get_if<LooseMap>(&map);
}

QString StartPlan::mapName() const
{
    if (const LooseMap* map = loose())
        return map->name;
    if (const ArchivedMap* map = archived())
        return map->name;
    return {};
}

PlacedMap StartPlan::placedAsItLies() const
{
    if (const LooseMap* map = loose())
        return {map->path, map->dir, map->name, map->name, map->argument, false};
    if (const auto* none = std::get_if<NoMap>(&map))
        return {{}, {}, {}, {}, none->argument, false};
    return {};
}

std::optional<maps::MapInfo> plannedMapInfo(const StartPlan& plan)
{
    if (const LooseMap* loose = plan.loose())
        return maps::readMapInfo(loose->path);
    if (!plan.fromArchive())
        return std::nullopt;
    const ArchiveMapBytes read = archiveMapBytes(*plan.archived(), MaxMapInfoBytes);
    if (read.error)
        return std::nullopt;
    return maps::readMapInfo(QByteArrayView(read.bytes));
}

StartPlan planStart(const StartRequest& request)
{
    StartPlan plan = planRoute(request);
    // Only a map start that runs something looks at the GRP; a size that no
    // shareware has is told by the folder alone.
    plan.sharewareMap = plan.hasMap() && !plan.gameDir.isEmpty() && runsSomething(plan) &&
                        install::holdsShareware(plan.gameDir);
    if (ArchivedMap* archived = std::get_if<ArchivedMap>(&plan.map))
        archived->portReadsZip = portReadsArchive(plan);
    // A port comes before DOSBox in the automatic order anyway; the tip says
    // when the map needs one.
    if (std::holds_alternative<route::Port>(plan.route) && plan.dosBoxCould &&
        runsSomething(plan) && plan.engine()->origin != Origin::Chosen && storedChoice().isEmpty() && plan.hasMap())
        plan.portFirstReason = whyAPort(plan);
    return plan;
}

QString dosProgramRefusal(const StartPlan& plan)
{
    const auto* refused = std::get_if<route::DosProgramRefused>(&plan.route);
    if (!refused)
        return {};
    return text::DosProgrammAbgelehnt.arg(platform::splitPath(refused->passed.path).name,
                                          platform::passedOverText(refused->passed));
}

namespace {

QString failed(const Engine& engine)
{
    return engine.name + QStringLiteral(": ") + engine.program.error->message;
}

QString describeRoute(const StartPlan& plan)
{
    return std::visit(
        [&plan](const auto& r) -> QString {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, route::Own>) {
                const QString own = ownProgramName(plan.network());
                if (!r.program)
                    return text::NichtGefunden.arg(own);
                return text::Startet.arg(own, originText(*r.program));
            } else if constexpr (std::is_same_v<R, route::Port>) {
                if (r.port.program.error)
                    return failed(r.port);
                return text::Startet.arg(r.port.name, originText(r.port));
            } else if constexpr (std::is_same_v<R, route::PortNetworkRefused>) {
                return text::NetzwerkNurPort.arg(text::PortNetwork.arg(r.port.name));
            } else if constexpr (std::is_same_v<R, route::DosBox>) {
                if (r.dosbox.program.error)
                    return failed(r.dosbox);
                return text::StartetInDosBox.arg(r.dosProgram, r.dosbox.name,
                                                 originText(r.dosbox));
            } else if constexpr (std::is_same_v<R, route::NoDosBox>) {
                return text::BrauchtDosBox.arg(r.dosProgram, platform::dosBoxSource());
            } else if constexpr (std::is_same_v<R, route::ChosenMissing>) {
                return text::ProgrammFehlt.arg(r.chosen);
            } else if constexpr (std::is_same_v<R, route::ChosenWithBlanks>) {
                return text::ProgrammMitLeerzeichen.arg(r.chosen);
            } else {
                static_assert(std::is_same_v<R, route::DosProgramRefused>);
                return dosProgramRefusal(plan);
            }
        },
        plan.route);
}

// A port's network game: the words it gets for hosting and for joining,
// with the host's address as a stand-in.
QString networkLines(const StartPlan& plan)
{
    const auto* port = std::get_if<route::Port>(&plan.route);
    const auto* network = std::get_if<Network>(&plan.play);
    if (!port || !network || port->port.program.error || !playsNetwork(port->port))
        return {};
    const int players = network->players.value_or(2);
    const auto shown = [](const NetworkWords& words) {
        return (words.head + QStringList{QStringLiteral("…")} + words.tail).join(u' ');
    };
    const EngineKind kind = port->port.kind;
    const NetzEingabe join = pruefeNetzSpiel(false, text::AdresseStandIn,
                                             QString::number(PortNetDefault));
    return text::NetzwerkMitPort.arg(
        port->port.name, shown(networkWords(kind, players, network->playerName, std::nullopt)),
        shown(networkWords(kind, players, network->playerName, join.spiel)));
}

} // namespace

QString describePlan(const StartPlan& plan)
{
    QString text = describeRoute(plan);
    if (const QString lines = networkLines(plan); !lines.isEmpty())
        text += u'\n' + lines;
    const ArchivedMap* archived = plan.archived();
    if (archived && plan.engine() &&
        (std::holds_alternative<route::Own>(plan.route) ||
         std::holds_alternative<route::Port>(plan.route) || plan.throughDosBox())) {
        const QString archive = platform::splitPath(archived->archive).name;
        if (archived->portReadsZip)
            text += u'\n' + text::ArchivDirekt.arg(plan.engine()->name, archived->name, archive);
        else
            text += u'\n' + (plan.throughDosBox() ? text::ArchivNurKarte : text::ArchivEntpackt)
                                .arg(archived->name, archive);
    }
    if (!plan.portFirstReason.isEmpty())
        text += QStringLiteral("\n") + plan.portFirstReason;
    if (plan.sharewareMap)
        text += QStringLiteral("\n\n") + text::SharewareHinweis;
    for (const platform::PassedOver& passed : plan.passedOver) {
        // The refusal names its file already.
        const auto* refused = std::get_if<route::DosProgramRefused>(&plan.route);
        if (refused && passed.path == refused->passed.path)
            continue;
        text += QStringLiteral("\n\n") + platform::passedOverText(passed);
    }
    return text;
}

} // namespace launch
