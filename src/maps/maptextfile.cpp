#include "maps/maptext.h"
#include "platform/paths.h"

#include <utility>

// The text file beside a map: its name follows the map's, the platform layer
// finds and reads it in the map's folder.
namespace maps {

MapTextLookup readMapTextBeside(const QString& mapPath)
{
    const platform::PathParts place = platform::splitPath(mapPath);
    if (place.name.isEmpty())
        return {};
    platform::FileBeside file =
        platform::readFileBeside(place.dir, mapTextNameFor(place.name), MaxMapTextBytes);
    MapTextLookup found{std::move(file.stamps), std::nullopt};
    if (file.bytes)
        found.text = readMapText(*file.bytes);
    return found;
}

bool mapTextUnchanged(const QString& mapPath, const MapTextSource& source)
{
    return platform::fileBesideUnchanged(platform::splitPath(mapPath).dir, source);
}

} // namespace maps
