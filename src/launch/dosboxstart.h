#pragma once

#include "launch/portstart.h"
#include "launch/startaktion.h"
#include "platform/runtimeerror.h"

#include <QString>
#include <QStringList>

#include <optional>

// The DOS game started through DOSBox. A runnable program of this system
// named duke3d.exe / commit.exe (in the game directory, then on PATH) always
// wins; then a source port on PATH (portstart.h), unless the player pinned
// DOSBox; only where there is neither and the game directory holds the DOS
// program does the start go through DOSBox.
//
// DOSBox's shell reads quotes, '&' and blanks in its command lines, so no
// name of the user's ever reaches them: DOSBox gets a private folder of ours
// (platform::StartFolder) holding a link to the game directory, mounted as
// C:, and a folder with only the chosen map under an 8.3 name of ours,
// mounted as D:. The player's own DOSBox configuration is read as DOSBox
// reads it when started in the game directory; a network start adds one
// file of ours on top that switches IPX on for this run, and with the
// player's choice of a network game, the tunnel is hosted or joined before
// the launcher runs.
namespace launch {

enum class Route {
    Direct,             // the program is started by its name (or fails as it always did)
    DosBox,             // the game directory's DOS program, through DOSBox
    NoDosBox,           // the DOS program is there but DOSBox is not: the start fails
    Port,               // a source port, alone
    PortNetworkRefused, // a network start that only a port could make: refused
};

struct StartPlan {
    Route route = Route::Direct;
    QString dosboxPath;            // DosBox: the dosbox program found on PATH
    std::optional<FoundPort> port; // Port, PortNetworkRefused

    bool throughDosBox() const { return route == Route::DosBox; }
};

// How the start of `request` will go, decided from the files as they are
// now, without starting or writing anything.
StartPlan planStart(const StartRequest& request);

// The name the map gets on D:: its own name upper-cased when that is a plain
// 8.3 name (letters, digits, '_' and '-', not a DOS device), else one made
// from its first letters and digits, always with the extension MAP. Empty
// for no map.
QString dosMapName(const QString& fileName);

// True for a path DOSBox's shell takes as one word: an absolute path (from
// "/", or a drive letter's root) of letters, digits and "._-" (on Windows
// also the "~" of short names) besides the separators.
bool isPlainHostPath(const QString& path);

// What DOSBox is told for one start.
struct DosBoxCall {
    QString folder;  // the private folder (a plain host path)
    QString program; // DUKE3D.EXE or COMMIT.EXE
    QString mapName; // the map's name on D:, empty for none
    bool network = false;
    bool localConf = false; // the game directory holds a dosbox.conf
    QString ipxnet;         // the tunnel's command (ipxnetCommand), run first; empty for none
};
QStringList dosboxArguments(const DosBoxCall& call);

// Starts the request through DOSBox as `plan` says (the step that replaces
// the program start when the plan is not Direct). Ended starts' folders are
// removed first.
std::optional<platform::RunTimeError> startThroughDosBox(const StartRequest& request,
                                                         const StartPlan& plan);

} // namespace launch
