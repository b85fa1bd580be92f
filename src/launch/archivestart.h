#pragma once

#include "launch/startplan.h"
#include "platform/runtimeerror.h"
#include "platform/startfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A start on a map that lies in an archive.
//
// EDuke32, NetDuke32 and Raze open a zip themselves (eduke32's -g adds it to
// the groups it searches, raze's -file to its files) and look -map NAME up
// in it by the map's path inside: such a zip is handed to them whole, so
// every file it brings (a CON, ART, DEF) takes effect. As they take every
// entry, the zip is checked whole first by the rules of unpacking, and as
// another user who may write its folder could exchange it after that
// check, the port gets the file checked: the zip, held open from the
// start, goes into a private start folder of this start (a hard link to
// that file, or a copy of its bytes), the check reads it there, and the
// port gets its path there.
//
// Anything else is never unpacked beside itself nor into the game
// directory: its files go into a private start folder of this start
// (platform::StartFolder), through the folder's handle, under the reader's
// caps and name rules (maps/archive.h), and the program then gets that
// folder's root as its map folder, -map naming the map's path below it, so
// a CON at the archive's root is found beside a map in a subfolder. The
// folder goes away once the program has ended, as DOSBox's do.
namespace launch {

// Whether the plan's program opens the plan's archive itself: a port that
// reads zips, an archive that is a zip by its contents, and a map whose
// path inside is plain ASCII. A port compares the bytes of the names in the
// zip with the bytes of its argument, and only ASCII is spelt the same in
// both for every zip (CP437, UTF-8 with or without the zip's mark) and
// every command line (UTF-8, or Windows' ANSI code page).
[[nodiscard]] bool portReadsArchive(const StartPlan& plan);

// Before a port that reads the archive itself: puts the zip into `folder`
// (made here) as said above and checks it whole there (maps::checkZipForPort:
// every entry, and the map still in it), then places the map there: `placed`
// names the zip there as its path, the folder as its dir. The error says why not.
[[nodiscard]] std::optional<platform::RunTimeError>
zipForPort(const ArchivedMap& map, platform::StartFolder& folder, PlacedMap& placed);

// Unpacks the archive into `folder` (made here) and places the map at its
// copy there: path and argument the file, dir the folder's root, lookup the
// map's path below it. A broken archive, or one that no longer holds the
// map, is an error that says so.
[[nodiscard]] std::optional<platform::RunTimeError>
unpackForStart(const ArchivedMap& map, platform::StartFolder& folder, PlacedMap& placed);

// The map's own bytes from its archive, at most `cap` of them.
struct ArchiveMapBytes {
    QByteArray bytes;
    std::optional<platform::RunTimeError> error;
};
ArchiveMapBytes archiveMapBytes(const ArchivedMap& map, qint64 cap);

// The files of the map's archive that are neither maps nor texts (a CON,
// ART, DEF, GRP, sounds…), by their paths inside: what the DOS game would
// not see, as it reads those only from the game directory.
QStringList archiveExtras(const ArchivedMap& map);

} // namespace launch
