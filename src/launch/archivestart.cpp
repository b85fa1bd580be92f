#include "launch/archivestart.h"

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
    return platform::RunTimeError{platform::err::PathFileAccess, message};
}

bool plainAscii(const QString& name)
{
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

} // namespace

bool portReadsArchive(const StartPlan& plan)
{
    if (!plan.fromArchive() || plan.route != Route::Port || !plan.engine ||
        plan.engine->program.error)
        return false;
    if (plan.engine->kind != EngineKind::EDuke32 && plan.engine->kind != EngineKind::Raze)
        return false;
    return maps::plainEntryPath(plan.archiveEntry) && plainAscii(plan.mapLookup) &&
           maps::isZipArchive(plan.archivePath);
}

std::optional<platform::RunTimeError> zipForPort(StartPlan& plan, platform::StartFolder& folder)
{
    const QString name = platform::splitPath(plan.archivePath).name;
    QFile source;
    qint64 size = 0;
    if (!platform::openRegularFile(plan.archivePath, source, size))
        return archiveError(maps::text::ArchiveUnreadable.arg(name));
    platform::removeEndedStartFolders();
    if (auto error = folder.create(&anyPath))
        return error;
    QFile held;
    if (auto error = folder.addFileFrom(name, source, held))
        return error;
    if (auto error = maps::checkZipForPort(held, name, plan.archiveIndex, plan.archiveEntry))
        return archiveError(*error);
    plan.mapPath = platform::joinPath(folder.path(), name);
    plan.mapDir = folder.path();
    return std::nullopt;
}

std::optional<platform::RunTimeError> unpackForStart(StartPlan& plan, platform::StartFolder& folder)
{
    platform::removeEndedStartFolders();
    if (auto error = folder.create(&anyPath))
        return error;
    const std::optional<QStringList> parts = maps::plainEntryPath(plan.archiveEntry);
    if (!parts)
        return archiveError(maps::text::ArchiveEntryGone.arg(plan.archiveEntry));
    maps::StartFolderTarget target(folder);
    const maps::UnpackResult unpacked = maps::unpackArchive(plan.archivePath, target);
    if (unpacked.error)
        return archiveError(*unpacked.error);
    // Its folders keep the spelling they were first written with.
    const QString wanted = parts->join(u'/').toCaseFolded();
    QString written;
    for (const QString& file : unpacked.written) {
        if (file.toCaseFolded() == wanted) {
            written = file;
            break;
        }
    }
    if (written.isEmpty())
        return archiveError(maps::text::ArchiveEntryGone.arg(plan.archiveEntry));
    QString path = folder.path();
    for (const QString& part : written.split(u'/'))
        path = platform::joinPath(path, part);
    plan.mapPath = path;
    plan.mapDir = folder.path();
    plan.mapName = platform::splitPath(path).name;
    plan.mapLookup = written;
    plan.mapArgument = path;
    return std::nullopt;
}

ArchiveMapBytes archiveMapBytes(const StartPlan& plan, qint64 cap)
{
    maps::EntryBytes read =
        maps::readArchiveEntry(plan.archivePath, plan.archiveIndex, plan.archiveEntry, cap);
    if (read.error)
        return {{}, archiveError(*read.error)};
    return {std::move(read.bytes), std::nullopt};
}

QStringList archiveExtras(const StartPlan& plan)
{
    QStringList extras;
    for (const maps::ArchiveEntry& entry : maps::listArchive(plan.archivePath).entries)
        if (entry.usable && entry.kind == maps::EntryKind::Other)
            extras.append(entry.name);
    return extras;
}

} // namespace launch
