#pragma once

#include "platform/treewalk.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// Reading one file of the collection into the rows the index keeps of it:
// a map's facts, its text's title and author, and the SHA-256 of its bytes.
// Touches nothing but the file (and its text beside it), so it may run on a
// thread of its own while the index is written.
namespace collection {

struct NewRow {
    QString file, entry, name, seek;
    int kind = 0, entryIndex = 0; // 0 loose, 1 in an archive, 2 an archive's stamp only, 3 a broken archive
    qint64 size = 0, mtime = -1;  // mtime as the file shows it, not yet judged
    QByteArray hash;
    bool readable = false;
    int version = 0, dukematch = 0, coop = 0;
    bool fitsDos = false;
    QString title, author;
};

// The loose map `name` in `dir`; `texts` maps a .txt's lower-case name to its
// spelling. Nothing when it is gone or no regular file.
[[nodiscard]] std::optional<NewRow> readLooseMap(const platform::WalkFolder& dir,
                                                 const QString& shown, const QString& name,
                                                 const QHash<QString, QString>& texts,
                                                 qint64 maxMapBytes);

// The archive `name` in `dir` of `stamp`: a row for each map inside, or one
// for the archive itself when it holds none or cannot be read.
[[nodiscard]] std::vector<NewRow> readArchiveMaps(const platform::WalkFolder& dir,
                                                  const QString& shown, const QString& name,
                                                  const platform::FileStamp& stamp,
                                                  qint64 maxMapBytes);

} // namespace collection
