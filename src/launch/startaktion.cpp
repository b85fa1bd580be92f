#include "launch/startaktion.h"

#include "launch/archivestart.h"
#include "launch/dosboxstart.h"
#include "launch/mapshare.h"
#include "launch/portrules.h"
#include "launch/portstart.h"
#include "launch/startplan.h"
#include "launch/texts.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profiletext.h"
#include "platform/runtimeerror.h"
#include "platform/startfolder.h"
#include "settings/storedkeys.h"

#include <utility>

namespace launch {

namespace {
StartLog* theLog = nullptr;

void tellLog(const StartPlan& plan)
{
    if (!theLog || !plan.hasMap())
        return;
    StartedMap map;
    if (const LooseMap* loose = plan.loose())
        map.mapPath = loose->path;
    if (const ArchivedMap* archived = plan.archived()) {
        map.archivePath = archived->archive;
        map.archiveEntry = archived->entry;
        map.archiveIndex = archived->index;
    }
    map.mapName = plan.mapName();
    map.engine = plan.engine() ? plan.engine()->name : ownProgramName(plan.network());
    map.network = plan.network();
    theLog->started(map);
}
} // namespace

void setStartLog(StartLog* log)
{
    theLog = log;
}

Command commandFor(const StartRequest& request)
{
    return {ownProgramName(request.netzwerk != 0),
            {QStringLiteral("-map"), platform::joinPath(request.dirPath, request.fileName)}};
}

std::optional<QString> Startaktion(const StartRequest& request)
{
    return Startaktion(request, planStart(request));
}

std::optional<QString> Startaktion(const StartRequest& request, const StartPlan& asked)
{
    // The game hosted or joined is chosen after the plan was made.
    StartPlan plan = asked;
    if (auto* network = std::get_if<Network>(&plan.play); network && request.netzSpiel)
        network->spiel = request.netzSpiel;
    // A join plays the host's map, whatever was selected here.
    if (request.joinedMap && plan.network()) {
        plan.map = *request.joinedMap;
        if (auto* fetched = std::get_if<FetchedMap>(&plan.map))
            if (auto* archived = std::get_if<ArchivedMap>(&fetched->map))
                archived->portReadsZip = portReadsArchive(plan);
    }
    if (request.netzwerk != 0 && request.netzSpiel)
        if (std::optional<QString> refused = serverPortFehler(*request.netzSpiel))
            return refused;

    // Hosting a port's or the DOS game's network game on a map: the map is
    // offered to the joiners before the game starts, for as long as it runs.
    std::shared_ptr<transfer::MapHost> host;
    const bool hostable = plan.hasMap() && plan.engine() && !plan.engine()->program.error &&
                          (plan.throughDosBox() ||
                           (std::holds_alternative<route::Port>(plan.route) &&
                            playsNetwork(*plan.engine())));
    if (request.netzwerk != 0 && request.netzSpiel && request.netzSpiel->server() && hostable &&
        !request.joinedMap) {
        auto offered = offerPlannedMap(plan, request.netzSpiel->port());
        if (auto* why = std::get_if<QString>(&offered))
            return *why;
        if (auto* made = std::get_if<std::unique_ptr<transfer::MapHost>>(&offered))
            host = std::move(*made);
    }
    std::unique_ptr<platform::FolderWatch> watch;
    const auto keepHost = [&] {
        if (host && watch)
            whenGameEnds(std::move(watch), [host] { host->gameEnded(); });
    };

    std::optional<platform::RunTimeError> remembered;
    const auto step = [&remembered](std::optional<platform::RunTimeError> error) {
        if (error)
            remembered = std::move(error);
    };

    // There are no drives here: what the drive change checked is that a game
    // directory is known at all. Without one there is nothing to change into
    // and no Commit.dat to write, but the start is still tried from where we are.
    const bool haveGameDir = platform::isAbsolutePath(request.dukeVerz);
    bool inGameDir = false;
    if (!haveGameDir) {
        step(platform::makeError(platform::err::NoGameDirectory));
    } else {
        std::optional<platform::RunTimeError> changed =
            platform::setCurrentDirectory(request.dukeVerz);
        inGameDir = !changed;
        step(std::move(changed));
    }

    if (request.netzwerk != 0 && haveGameDir) {
        // The launcher still starts, but with what the file held before: a
        // write that failed is named in the start's message, so a network
        // game with the old player count does not look like a good start.
        const QString file =
            platform::gameFilePath(request.dukeVerz, QLatin1String(settings::CommitFile));
        for (const auto& [key, value] :
             {std::pair{settings::NumPlayers, request.anzahlText},
              std::pair{settings::CommType, QStringLiteral("3")}}) { // 3: a network game
            if (platform::writePrivateProfile(QLatin1String(key.section), QLatin1String(key.key),
                                              value, file))
                continue;
            // A game directory that could not be entered is reported as such.
            if (inGameDir)
                step(platform::RunTimeError{
                    platform::err::PathFileAccess,
                    platform::profileWriteErrorText(platform::lastProfileWriteError())});
        }
    }

    // A map in an archive: its files go into a start folder of this start
    // first, which the program then holds for as long as it runs; a port
    // that reads the archive itself gets the zip there, checked whole.
    // A map fetched from the host: its session folder is the program's, as
    // a start folder is. A map to host: a start folder of its own tells when
    // the game has ended.
    PlacedMap placed = plan.placedAsItLies();
    platform::StartFolder ownFolder;
    const ArchivedMap* archived = plan.archived();
    const FetchedMap* fetched = plan.fetched();
    platform::StartFolder& folder =
        fetched && fetched->session && !archived ? *fetched->session : ownFolder;
    const bool inFolder = archived != nullptr || &folder != &ownFolder || host;
    const auto unpacked = [&]() -> bool {
        if (!archived) {
            if (host && &folder == &ownFolder) {
                platform::removeEndedStartFolders();
                std::optional<platform::RunTimeError> error =
                    folder.create([](const QString&) { return true; });
                step(error);
                return !error;
            }
            return true;
        }
        std::optional<platform::RunTimeError> error =
            archived->portReadsZip ? zipForPort(*archived, folder, placed)
                                   : unpackForStart(*archived, folder, placed);
        const bool ok = !error;
        step(std::move(error));
        return ok;
    };
    const auto started = [&](std::optional<platform::RunTimeError> error) {
        if (!error && inFolder) { // the program holds the folder now
            watch = std::make_unique<platform::FolderWatch>(folder);
            folder.handOver();
        }
        step(std::move(error));
    };

    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, route::Own>) {
                if (r.program) {
                    if (unpacked())
                        started(platform::startProgramFile(
                            r.program->program, {QStringLiteral("-map"), placed.argument},
                            platform::currentDirectory(), inFolder ? folder.lockFd() : -1));
                } else {
                    // Started by its name, failing as it always did. Outside the game
                    // directory only PATH is searched: the directory we are in (the
                    // start folder, an earlier game directory) holds no program of this game.
                    const Command command = commandFor(request);
                    step(platform::startProgram(command.program, command.arguments,
                                                platform::currentDirectory(),
                                                inGameDir ? platform::Search::WorkingDirThenPath
                                                          : platform::Search::PathOnly));
                }
            } else if constexpr (std::is_same_v<R, route::Port>) {
                if (r.port.program.error)
                    step(startPort(plan, placed));
                else if (unpacked())
                    started(startPort(plan, placed, inFolder ? folder.lockFd() : -1));
            } else if constexpr (std::is_same_v<R, route::PortNetworkRefused>) {
                step(startPort(plan, placed));
            } else if constexpr (std::is_same_v<R, route::ChosenMissing>) {
                step(platform::RunTimeError{platform::err::ProgramNotFound,
                                            text::ProgrammFehlt.arg(r.chosen)});
            } else if constexpr (std::is_same_v<R, route::ChosenWithBlanks>) {
                step(platform::RunTimeError{platform::err::ProgramNotFound,
                                            text::ProgrammMitLeerzeichen.arg(r.chosen)});
            } else if constexpr (std::is_same_v<R, route::DosProgramRefused>) {
                step(platform::RunTimeError{platform::err::NotExecutable, dosProgramRefusal(plan)});
            } else {
                static_assert(std::is_same_v<R, route::DosBox> || std::is_same_v<R, route::NoDosBox>);
                step(startThroughDosBox(request, plan, host ? &watch : nullptr));
            }
        },
        plan.route);

    keepHost();
    if (!remembered) {
        tellLog(plan);
        return std::nullopt;
    }
    return QStringLiteral("%1->%2").arg(platform::currentDirectory(), remembered->message);
}

} // namespace launch
