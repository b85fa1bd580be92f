#pragma once

#include "launch/engines.h"
#include "launch/startaktion.h"
#include "maps/mapinfo.h"
#include "platform/startfolder.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

// One start, worked out once when it is asked for: which program runs, how,
// on which map. The later-engine question, the network game's dialog, the
// start itself and the start button's tool tip all read the same plan.
//
// A plan is three choices, each a type of its own that carries only what its
// case needs: how the game is played (alone or over the network), what runs
// (the game's own program, DOSBox, a port, or why nothing does) and where the
// map comes from (none, a loose file, an archive, or fetched from the host).
namespace launch {

// ---- how the game is played

struct Alone {};
struct Network {
    // The player count from the frame's box, when a port can take it
    // (portrules.h); none refuses a port's network start.
    std::optional<int> players;
    QString playerName;
    // The game hosted or joined, as chosen in the window Netzwerkspiel; none:
    // a port hosts on its own default port.
    std::optional<NetzSpiel> spiel;
};
using Play = std::variant<Alone, Network>;

// ---- where the map comes from

struct NoMap {
    QString argument; // the game's own -map: the directory list's path and a separator
};
struct LooseMap {
    QString path; // absolute
    QString dir;  // its folder, clean
    QString name; // its bare name
    QString argument; // the game's own -map: the directory list's path and the name
};
// A map in an archive. Its files are unpacked into a start folder at the
// start, unless the port reads the zip itself; for DOSBox, the map alone.
struct ArchivedMap {
    QString archive; // absolute
    QString entry;   // the map's path inside, as listed
    int index = 0;
    QString name; // the map's bare name
    // What a port's -map names: the map's path inside ('/' between folders),
    // as found in the zip the port reads itself or below the start folder.
    QString lookup;
    // A zip whose port opens it itself (EDuke32, NetDuke32, Raze): it goes
    // to the port whole, checked, from a start folder, and nothing is
    // unpacked (archivestart.h).
    bool portReadsZip = false;
};
// The host's map of a network game this computer joins, as the host's
// manifest named it: a loose map or an archive, where it lies now (in the
// player's own files when they held the same bytes, else fetched into the
// session folder), under the host's name for it.
struct FetchedMap {
    std::variant<LooseMap, ArchivedMap> map;
    // The session folder holding what was fetched; null when nothing was.
    // Shared by the copies of a plan; the start hands it to the game.
    std::shared_ptr<platform::StartFolder> session;
};
using MapSource = std::variant<NoMap, LooseMap, ArchivedMap, FetchedMap>;

// The map as the program gets it at the start, once an archive is unpacked
// or its zip is in the start folder.
struct PlacedMap {
    QString path;     // the map, or the zip the port reads; empty for none
    QString dir;      // the folder the program searches for it
    QString name;     // the map's bare name
    QString lookup;   // what a port's -map names; empty for no map
    QString argument; // the game's own -map
    bool zip = false; // `path` is a zip the port reads itself
};

// ---- what runs

namespace route {
// The game's own program: found, or (none) started by its name and failing as ever.
struct Own {
    std::optional<Engine> program;
};
// A source port alone, or the player's chosen program that fails its check.
struct Port {
    Engine port;
};
// A network start that only a port that plays no network game (Raze) could
// make: refused, naming why.
struct PortNetworkRefused {
    Engine port;
};
// The game directory's DOS program, through DOSBox.
struct DosBox {
    Engine dosbox;
    QString dosProgram; // its name in the game directory
};
// The DOS program is there but DOSBox is not (or a pinned one is missing):
// the start fails.
struct NoDosBox {
    QString dosProgram;
};
// The program chosen by its path is not there: nothing starts.
struct ChosenMissing {
    QString chosen;
};
// The chosen path begins or ends in a blank: nothing starts.
struct ChosenWithBlanks {
    QString chosen;
};
// The DOS program fails the trust rule: nothing starts.
struct DosProgramRefused {
    platform::PassedOver passed;
};
} // namespace route

using Route = std::variant<route::Own, route::DosBox, route::NoDosBox, route::Port,
                           route::PortNetworkRefused, route::ChosenMissing,
                           route::ChosenWithBlanks, route::DosProgramRefused>;

// The route's case by name, in the order of Route, for whoever only asks
// which one it is.
enum class RouteKind {
    Direct,
    DosBox,
    NoDosBox,
    Port,
    PortNetworkRefused,
    ChosenMissing,
    ChosenWithBlanks,
    DosProgramRefused,
};

struct StartPlan {
    Route route = route::Own{};
    Play play = Alone{};
    MapSource map = NoMap{};
    QString gameDir; // the game directory, clean; empty when there is none to go into
    // What the trust rule passed over in the game directory (the DOS program
    // refused among them).
    QList<platform::PassedOver> passedOver;

    // A map is started with the shareware version's DUKE3D.GRP in the game
    // directory, which plays no maps of players (the ports refuse -map with
    // it): the start asks first.
    bool sharewareMap = false;
    // Why the automatic choice runs a port here rather than the DOS game:
    // the archive brings a CON, art or a DEF, or the map is of a later
    // engine. Empty when nothing speaks against the DOS game, or when the
    // player chose the program.
    QString portFirstReason;
    // DOSBox and the DOS program are there: the DOS game could start instead.
    bool dosBoxCould = false;

    RouteKind kind() const { return static_cast<RouteKind>(route.index()); }
    bool network() const { return std::holds_alternative<Network>(play); }
    bool throughDosBox() const { return std::holds_alternative<route::DosBox>(route); }
    // The program that runs (or fails to): the own program found, the port, DOSBox.
    const Engine* engine() const;
    // The map as a loose file or in an archive, fetched or not.
    const ArchivedMap* archived() const;
    const LooseMap* loose() const;
    const FetchedMap* fetched() const { return std::get_if<FetchedMap>(&map); }
    bool fromArchive() const { return archived() != nullptr; }
    bool hasMap() const { return !std::holds_alternative<NoMap>(map); }
    // The map's bare name; empty for none.
    QString mapName() const;
    // The map as the program gets it without a start folder: a loose map
    // where it lies, or none (an archive is placed by archivestart.h).
    PlacedMap placedAsItLies() const;
};

// The map of `plan` as read now, from its file or its archive; nothing when
// there is none or it is no sound map.
std::optional<maps::MapInfo> plannedMapInfo(const StartPlan& plan);

// How the start of `request` will go, decided from the files as they are
// now, without starting or writing anything.
StartPlan planStart(const StartRequest& request);

// What the start button's tool tip says of `plan`: the program a start runs
// now and where it was found ("Startet eduke32 aus dem Spielverzeichnis"),
// then what was passed over and why.
QString describePlan(const StartPlan& plan);

// Why a start of `plan` (DosProgramRefused) is refused: the DOS program and why.
QString dosProgramRefusal(const StartPlan& plan);

} // namespace launch
