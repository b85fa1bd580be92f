#pragma once

#include "launch/startplan.h"
#include "platform/runtimeerror.h"

#include <QString>
#include <QStringList>

#include <optional>

// The game's modern engines ("source ports"). Each is started in the game
// directory, which is where it finds the game data, with the map handed over
// the way that port looks maps up: none of them opens a map by an absolute
// path given with -map.
//
//   eduke32, netduke32,  -jDIR (attached: the map's folder joins the search
//   jfduke3d             path), -map NAME (the bare file name, found
//                        through it; each takes the word after -map as it is)
//   raze                 -gamegrp GRP (the game directory's DUKE3D.GRP, by
//                        name: raze matches it against the data it finds,
//                        the working directory first), -file PATH (the map
//                        loaded as it is), -map NAME
//   raze as a Flatpak    flatpak run --filesystem=DIR:ro (the game directory
//                        and the map's folder, which its sandbox does not
//                        see otherwise) org.zdoom.Raze, then raze's own
//   chosen by its path,  -map PATH, as the game's own program
//   of no known kind
//
// A map from an archive (archivestart.h) is looked up by its path inside:
//   a zip, eduke32 and   -g ZIP (eduke32 searches it as one of its groups),
//   netduke32            -map PATH-INSIDE
//   a zip, raze          -file ZIP (its files join raze's), -map PATH-INSIDE;
//                        as a Flatpak the zip's folder is granted
//                        ZIP is the zip as checked, in a start folder
//   unpacked             the start folder's root as the map's folder (-j, or
//                        raze's -file, which adds a folder's files), -map
//                        the map's path below it
//
// Raze runs every argument that begins with "+" as a console command, and
// takes one that begins with "-" or "+" for no value at all: a map named so
// never reaches a port, and an archive goes on by its absolute path.
//
// A network game adds each port's own words to that line, as its rules say
// (portrules.h): NetDuke32's and JFDuke3D's after everything else.
namespace launch {

// The program and the arguments for starting `engine` on the map as placed
// for the start (none for no map), or the text that says why not.
struct PortCommand {
    QString program;
    QStringList arguments;
};
std::optional<PortCommand> portCommand(const Engine& engine, const StartPlan& plan,
                                       const PlacedMap& map, QString* refusal = nullptr);

// The start step for a plan with a port: the port started in the game
// directory on `map`, or why not. `inheritFd` as platform::startProgramFile has it.
[[nodiscard]] std::optional<platform::RunTimeError>
startPort(const StartPlan& plan, const PlacedMap& map, int inheritFd = -1);

} // namespace launch
