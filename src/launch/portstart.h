#pragma once

#include "launch/startaktion.h"
#include "platform/runtimeerror.h"

#include <QString>
#include <QStringList>

#include <optional>

// The game's modern engines ("source ports") found on PATH. Each is started
// in the game directory, which is where it finds the game data, with the map
// handed over the way that port looks maps up: none of them opens a map by
// an absolute path given with -map.
//
//   eduke32, netduke32  -jDIR (the map's directory joins the search path),
//                       -map NAME (the bare file name, found through it)
//   raze                -gamegrp GRP (the game directory's DUKE3D.GRP, by
//                       name: raze matches it against the data it finds,
//                       the working directory first), -file PATH (the map
//                       loaded as it is), -map NAME
//   jfduke3d, duke3d    -map PATH relative to the game directory: this port
//                       has no option for another search directory (its -j
//                       prints the version), and strips a leading '/' and
//                       "..", so only maps in and below the game directory
//                       can be reached
//
// A network game is started by each port through its own options, which
// differ from the DOS launcher's; Marvolt does not guess them.
namespace launch {

enum class PortKind { EDuke32, Raze, JFDuke3D };

struct Port {
    QString name; // the program's name on PATH
    PortKind kind;
};

// The ports in the order they are looked for.
const QList<Port>& knownPorts();

// What the player chose with Spielprogramm: a port's name, "dosbox" for the
// DOS game, or empty (also for a name not known here) for the order above.
struct PinnedProgram {
    std::optional<Port> port;
    bool dosbox = false;
};
PinnedProgram pinnedProgram();

// The first port in order (or the pinned one) and where it is on PATH; the
// path is empty when the pinned port is not installed.
struct FoundPort {
    Port port;
    QString path;
};
std::optional<FoundPort> findPort(const PinnedProgram& pinned);

// The arguments for starting `kind` on the map `mapPath` (absolute, or
// empty for none) from the game directory `gameDir`; nothing when the port
// cannot reach that map.
std::optional<QStringList> portArguments(PortKind kind, const QString& gameDir,
                                         const QString& mapPath);

// The start step for a plan with a port: the port started in the game
// directory, or why not.
[[nodiscard]] std::optional<platform::RunTimeError> startPort(const StartRequest& request,
                                                              const FoundPort& found, bool refuse);

} // namespace launch
