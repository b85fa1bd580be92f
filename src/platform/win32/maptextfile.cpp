#include "maps/maptext.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

// Finding and reading the text file beside a map on Windows. Names there
// match without regard to letter case already; the file is named as the
// directory spells it.
// Whether the text may have changed is not kept track of: the text is read
// again each time it is asked for (it is small, and read only for the maps
// the list shows).
namespace maps {

MapTextLookup readMapTextBeside(const QString& mapPath)
{
    MapTextLookup found;
    const platform::PathParts place = platform::splitPath(mapPath);
    if (place.name.isEmpty())
        return found;
    const QString name = platform::findEntryNoCase(place.dir, mapTextNameFor(place.name));
    if (name.isEmpty())
        return found;
    QFile file(platform::joinPath(place.dir, name));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return found;
    found.source.name = name;
    found.source.size = file.size();
    // At most MaxMapTextBytes + 1 bytes, so that a file grown past the limit
    // since it was looked at is noticed.
    const QByteArray bytes = file.read(MaxMapTextBytes + 1);
    if (bytes.size() <= MaxMapTextBytes)
        found.text = readMapText(bytes);
    return found;
}

bool mapTextUnchanged(const QString&, const MapTextSource&)
{
    return false;
}

} // namespace maps
