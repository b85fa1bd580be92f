#include "platform/filebeside.h"

#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

// Finding and reading a file beside another on Windows. Names there match
// without regard to letter case already; the file is named as the folder
// spells it.
// Whether it may have changed is not kept track of: the file is read again
// each time it is asked for (it is small, and read only for what the list
// shows).
namespace platform {

FileBeside readFileBeside(const QString& dir, const QString& name, qsizetype maxBytes)
{
    FileBeside found;
    const QString spelling = findEntryNoCase(dir, name);
    if (spelling.isEmpty())
        return found;
    QFile file(joinPath(dir, spelling));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return found;
    found.stamps.name = spelling;
    found.stamps.size = file.size();
    // At most maxBytes + 1 bytes, so that a file grown past the cap since it
    // was looked at is noticed.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() <= maxBytes)
        found.bytes = std::move(bytes);
    return found;
}

bool fileBesideUnchanged(const QString&, const FileBesideStamps&)
{
    return false;
}

} // namespace platform
