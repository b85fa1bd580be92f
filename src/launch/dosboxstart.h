#pragma once

#include "launch/dosboxvariant.h"
#include "launch/startaktion.h"
#include "launch/startplan.h"
#include "platform/runtimeerror.h"

#include <QString>
#include <QStringList>

#include <optional>

// The DOS game started through DOSBox, where the plan says so (startplan.h).
//
// DOSBox's shell reads quotes, '&' and blanks in its command lines, so only
// plain paths (isPlainHostPath) reach them: DOSBox gets a private folder of ours
// (platform::StartFolder) with a folder holding only a copy of the chosen map under an
// 8.3 name of ours, mounted as D:. C: is the game directory, mounted by its
// short path on Windows where that is plain (platform::plainPathTo), else
// through a link to it in the private folder. DOSBox runs in that folder, so
// it finds no configuration of anyone else's there on its own: it is told
// which to read. That is the player's own, or, where the game directory holds
// a dosbox.conf that belongs to the player or the administrator and nobody
// else may write, a copy of that one, as DOSBox itself reads the one in the
// directory it is started in instead of the player's. A network start adds one
// file of ours on top that switches IPX on for this run, and with the player's
// choice of a network game, the tunnel is hosted or joined before the launcher
// runs. How each DOSBox is driven: dosboxvariant.h.
namespace launch {

// The name the map gets on D:: its own name upper-cased when that is a plain
// 8.3 name (letters, digits, '_' and '-', not a DOS device), else one made
// from its first letters and digits, always with the extension MAP. Empty
// for no map.
QString dosMapName(const QString& fileName);

// True for a path DOSBox's shell takes as one word: an absolute path (from
// "/", or a drive letter's root) of letters, digits and "._-" besides the
// separators, and "~" within a name (Windows' short names).
bool isPlainHostPath(const QString& path);

// Starts the request through DOSBox as `plan` says (the step that replaces
// the program start when the plan is not Direct). Ended starts' folders are
// removed first. `watch`, when given, gets a watch on DOSBox's start folder
// (platform::FolderWatch), to tell when DOSBox has ended.
std::optional<platform::RunTimeError>
startThroughDosBox(const StartRequest& request, const StartPlan& plan,
                   std::unique_ptr<platform::FolderWatch>* watch = nullptr);

// The game directory's dosbox.conf, when DOSBox may read it (see above).
std::optional<QByteArray> trustedLocalConf(const QString& gameDir);

} // namespace launch
