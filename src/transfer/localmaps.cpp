/*
 * Answers which loose file of a folder has a given SHA-256, out of a table from hash to path that
 * the first question fills.
 */
#include "transfer/localmaps.h"

#include "maps/archive.h"
#include "platform/paths.h"
#include "platform/regularfile.h"
#include "transfer/manifest.h"

#include <QDir>
#include <QFile>

namespace transfer {

std::optional<QString> FolderMaps::pathWithHash(const QByteArray& sha256)
{
    if (!m_hashed) {
        // Set before the scan, so an empty or unreadable folder is not walked again; files added
        // later go unnoticed by this object.
        m_hashed = true;
        const QStringList names = QDir(m_dir).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : names) {
            if (name.endsWith(QLatin1StringView(".grp"), Qt::CaseInsensitive))
                continue;
            const QString path = platform::joinPath(m_dir, name);
            QFile file;
            qint64 size = 0;
            if (!platform::openRegularFile(path, file, size) || size > maps::MaxArchiveEntryBytes)
                continue;
            // Of two files with the same bytes, the one listed later replaces the earlier path.
            if (const std::optional<FileFacts> facts = factsOf(file, name))
                m_paths.insert(facts->sha256, path);
        }
    }
    const auto found = m_paths.constFind(sha256);
    if (found == m_paths.cend())
        return std::nullopt;
    return *found;
}

} // namespace transfer
