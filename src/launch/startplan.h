#pragma once

#include "launch/engines.h"
#include "launch/startaktion.h"
#include "maps/mapinfo.h"

#include <QString>

#include <optional>

// One start, worked out once when it is asked for: which program runs, how,
// on which map. The later-engine question, the network game's dialog, the
// start itself and the start button's tool tip all read the same plan.
namespace launch {

enum class Route {
    Direct,   // the game's own program (found, or started by its name and failing as ever)
    DosBox,   // the game directory's DOS program, through DOSBox
    NoDosBox, // the DOS program is there but DOSBox is not: the start fails
    Port,     // a source port, alone
    PortNetworkRefused, // a network start that only a port could make: refused
    ChosenMissing,      // the program chosen by its path is not there: nothing starts
    ChosenWithBlanks,   // the chosen path begins or ends in a blank: nothing starts
    DosProgramRefused,  // the DOS program fails the trust rule: nothing starts
};

struct StartPlan {
    Route route = Route::Direct;
    bool network = false;
    QString gameDir; // the game directory, clean; empty when there is none to go into
    QString mapPath; // the map, absolute; empty for none and for one in an archive
    QString mapDir;  // its folder, clean
    QString mapName; // its bare name
    // What a port's -map names: the bare name of a loose map, or the path
    // of a map from an archive inside it ('/' between folders), as found in
    // the zip the port reads itself or below the start folder (then mapDir).
    QString mapLookup;
    // A map in an archive: the archive, absolute, and the map's path inside.
    // Its files are unpacked into a start folder at the start (mapPath and
    // mapArgument then lead to the map there, mapDir to the folder's root),
    // unless the port reads the zip itself; for DOSBox, the map alone.
    QString archivePath;
    QString archiveEntry;
    int archiveIndex = 0;
    // A zip whose port opens it itself (EDuke32, NetDuke32, Raze): it goes
    // to the port whole, checked, from a start folder (mapPath then leads to
    // it there, mapDir to the folder), and nothing is unpacked (archivestart.h).
    bool portReadsArchive = false;
    // The game's own -map argument: the directory list's path, a separator,
    // the selected name (which may be empty).
    QString mapArgument;
    // What runs: the own program when found (Direct), the port, or DOSBox.
    std::optional<Engine> engine;
    QString dosProgram; // DosBox, NoDosBox: the DOS program's name in the game directory
    QString chosen;     // ChosenMissing, ChosenWithBlanks: the path chosen
    // What the trust rule passed over in the game directory (the DOS program
    // refused among them).
    QList<platform::PassedOver> passedOver;
    std::optional<platform::PassedOver> dosProgramPassedOver; // DosProgramRefused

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

    bool throughDosBox() const { return route == Route::DosBox; }
    bool fromArchive() const { return !archivePath.isEmpty(); }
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
