#pragma once

#include "launch/startplan.h"
#include "platform/runtimeerror.h"
#include "platform/startfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A start on a map that lies in an archive. The archive is never unpacked
// beside itself nor into the game directory: its files go into a private
// start folder of this start (platform::StartFolder), through the folder's
// handle, under the reader's caps and name rules (maps/archive.h), and the
// program then gets that folder as it gets a loose map's. The folder goes
// away once the program has ended, as DOSBox's do.
namespace launch {

// Unpacks the plan's archive into `folder` (made here) and points the plan's
// map (mapPath, mapDir, mapArgument) at the map's copy there. A broken
// archive, or one that no longer holds the map, is an error that says so.
[[nodiscard]] std::optional<platform::RunTimeError> unpackForStart(StartPlan& plan,
                                                                   platform::StartFolder& folder);

// The map's own bytes from the plan's archive, at most `cap` of them.
struct ArchiveMapBytes {
    QByteArray bytes;
    std::optional<platform::RunTimeError> error;
};
ArchiveMapBytes archiveMapBytes(const StartPlan& plan, qint64 cap);

// The files of the plan's archive that are neither maps nor texts (a CON,
// ART, DEF, GRP, sounds…), by their paths inside: what the DOS game would
// not see, as it reads those only from the game directory.
QStringList archiveExtras(const StartPlan& plan);

} // namespace launch
