#pragma once

#include "launch/startplan.h"
#include "platform/startfolder.h"
#include "transfer/mapfetch.h"
#include "transfer/maphost.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// A network game's map for every player (transfer/manifest.h): the host's
// start offers the map it plays for as long as its game runs, and a joiner's
// start plays the map the host chose, found among the player's own or
// fetched into a session folder.
//
// How the start knows that the game has ended: the started program inherits
// the lock of a start folder (platform::StartFolder), which it holds exactly
// as long as it runs, however it ends, and whatever it starts in turn
// (DOSBox, a Flatpak's sandbox). A GameWatch looks at that lock once a
// second (platform::FolderWatch). That is the one mechanism every route
// already has on both systems; a process handle would name only the program
// started first, which for a Flatpak or a launcher script is not the game.
namespace launch {

// The engine as a manifest names it: a port's own name, "dos" for the DOS
// game (through DOSBox or the player's own launcher).
QString engineId(const Engine& engine);

// The CRC-32 of the game directory's DUKE3D.GRP, read through one open file
// (kept in the GRP cache beside the profile); none without a readable one.
std::optional<std::uint32_t> gameEdition(const QString& gameDir);

// The host's offer of the plan's map (a loose map, or its archive), opened
// now, listening on every address on the manifest's port beside `gamePort`.
// The German text when the map cannot be offered or the port is in use;
// nothing (monostate) where the game directory holds no readable GRP to
// name the edition by: then the game starts unoffered, as the game itself
// says what it misses, and joiners are asked whether to join unchecked.
[[nodiscard]] std::variant<std::unique_ptr<transfer::MapHost>, QString, std::monostate>
offerPlannedMap(const StartPlan& plan, int gamePort);

// Runs `ended` once the program that holds the watched folder has ended;
// lives beside the application until then.
void whenGameEnds(std::unique_ptr<platform::FolderWatch> watch, std::function<void()> ended);
// How many games are watched now (each until its `ended` ran): while one
// is, this computer offers a map, so Marvolt is to keep running.
int gamesWatched();

// The map a finished, Ready fetch leaves for the start: where its files lie
// (the session folder, or the player's own), under the host's map name.
// None when the host's map cannot be found among them (a German text in
// `why`).
std::optional<FetchedMap> fetchedMap(transfer::MapFetch& fetch, QString* why = nullptr);

} // namespace launch
