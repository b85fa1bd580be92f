/*
 * Makes a map inside an archive usable for a start, in one of three ways: the whole zip placed for
 * a port, the archive unpacked, or the map's bytes alone. portReadsArchive tells whether the first
 * way is open. The two placing functions create the caller's start folder and fill `placed` only
 * once everything else has succeeded; after an error `placed` is unchanged, though the folder may
 * already exist.
 */
#include "launch/archivestart.h"

#include "launch/portrules.h"
#include "maps/archive.h"
#include "maps/texts.h"
#include "platform/paths.h"
#include "platform/regularfile.h"

#include <QFile>

#include <algorithm>

namespace launch {

namespace {

// A port takes any path for its map folder: the start folder may lie where it can.
bool anyPath(const QString&)
{
    return true;
}

platform::RunTimeError archiveError(const QString& message)
{
    // Every failure of an archive carries this one code; the message tells them apart. Errors of
    // the start folder are passed on as they are.
    return platform::RunTimeError{platform::err::PathFileAccess, message};
}

bool plainAscii(const QString& name)
{
    // Space (0x20) to '~' (0x7e) pass, control characters and "Ä" (0xc4) do not. An empty name
    // passes.
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

} // namespace

bool portReadsArchive(const StartPlan& plan)
{
    const auto* port = std::get_if<route::Port>(&plan.route);
    const ArchivedMap* map = plan.archived();
    if (!map || !port || port->port.program.error)
        return false;
    if (!portRules(port->port.kind).readsZip)
        return false;
    // The archive is looked at last, after the tests that need only the plan.
    return maps::plainEntryPath(map->entry) && plainAscii(map->lookup) &&
           maps::isZipArchive(map->archive);
}

std::optional<platform::RunTimeError>
zipForPort(const ArchivedMap& map, platform::StartFolder& folder, PlacedMap& placed)
{
    const QString name = platform::splitPath(map.archive).name;
    QFile source;
    qint64 size = 0;
    // Opened before the folder is made, so an unreadable archive ends the start without creating
    // one. The same open file is then handed to addFileFrom.
    if (!platform::openRegularFile(map.archive, source, size))
        return archiveError(maps::text::ArchiveUnreadable.arg(name));
    platform::removeEndedStartFolders();
    if (auto error = folder.create(&anyPath))
        return error;
    QFile held;
    if (auto error = folder.addFileFrom(name, source, held))
        return error;
    // Reads through `held`, not by path, so what is checked is the file that was placed.
    if (auto error = maps::checkZipForPort(held, name, map.index, map.entry))
        return archiveError(*error);
    placed.path = platform::joinPath(folder.path(), name);
    placed.dir = folder.path();
    placed.name = map.name;
    placed.lookup = map.lookup;
    // Emptied in case `placed` came with one: here the map is found by `lookup` inside the zip.
    placed.argument.clear();
    placed.zip = true;
    return std::nullopt;
}

std::optional<platform::RunTimeError>
unpackForStart(const ArchivedMap& map, platform::StartFolder& folder, PlacedMap& placed)
{
    platform::removeEndedStartFolders();
    if (auto error = folder.create(&anyPath))
        return error;
    const std::optional<QStringList> parts = maps::plainEntryPath(map.entry);
    if (!parts)
        return archiveError(maps::text::ArchiveEntryGone.arg(map.entry));
    maps::StartFolderTarget target(folder);
    const maps::UnpackResult unpacked = maps::unpackArchive(map.archive, target);
    if (unpacked.error)
        return archiveError(*unpacked.error);
    // Its folders keep the spelling they were first written with.
    const QString wanted = parts->join(u'/').toCaseFolded();
    // The map is sought among the files really written, ignoring case: "Maps/A.map" may have
    // landed as "MAPS/A.map" if that folder came first. The first match counts, and its spelling
    // is used from here on, as a file system may tell case apart.
    QString written;
    for (const QString& file : unpacked.written) {
        if (file.toCaseFolded() == wanted) {
            written = file;
            break;
        }
    }
    // Unpacking can succeed without having written the map.
    if (written.isEmpty())
        return archiveError(maps::text::ArchiveEntryGone.arg(map.entry));
    // Joined part by part, so that the '/' of archive names gives way to the system's separator;
    // `lookup` keeps the '/'.
    QString path = folder.path();
    for (const QString& part : written.split(u'/'))
        path = platform::joinPath(path, part);
    placed.path = path;
    placed.dir = folder.path();
    placed.name = platform::splitPath(path).name;
    placed.lookup = written;
    placed.argument = path;
    placed.zip = false;
    return std::nullopt;
}

ArchiveMapBytes archiveMapBytes(const ArchivedMap& map, qint64 cap)
{
    // Index and path are both passed, as in zipForPort, to name the entry.
    maps::EntryBytes read = maps::readArchiveEntry(map.archive, map.index, map.entry, cap);
    if (read.error)
        return {{}, archiveError(*read.error)};
    return {std::move(read.bytes), std::nullopt};
}

QStringList archiveExtras(const ArchivedMap& map)
{
    QStringList extras;
    // The loop keeps the temporary listing alive because it binds directly to its member. Unusable
    // entries are left out, and an empty listing gives an empty result, not an error.
    for (const maps::ArchiveEntry& entry : maps::listArchive(map.archive).entries)
        if (entry.usable && entry.kind == maps::EntryKind::Other)
            extras.append(entry.name);
    return extras;
}

} // namespace launch
