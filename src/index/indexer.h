#pragma once

#include "index/mapindex.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Bringing the index up to date with the collection's folders. A folder whose
// stamp is as the index knows it is not listed again, and a map or archive
// whose size and time are as known is not read again. The quick pass trusts
// an unchanged folder for its files too (an unchanged tree costs a look at
// each folder); a map written in place leaves its folder as it was, so a map
// is checked by its own stamp when it is shown or used (refreshMap), and the
// full pass, run after in the background, looks at each file's stamp.
// Everything else is read once: a map's
// facts, its text's title and author, and the SHA-256 of its bytes. The work
// goes into the index in small transactions, so that a search sees the maps
// as they come and a kill loses at most the last of them. The files of the
// folders listed are read on one thread beside, a bounded few ahead of the
// writing on the caller's, so that reading and writing overlap; a folder's
// stamp is kept only once all its files are in.
namespace collection {

struct IndexSummary {
    qint64 maps = 0;          // maps in the collection after the run
    qint64 read = 0;          // maps looked at (read or known)
    qint64 reread = 0;        // maps and archives read anew
    int unreadableFolders = 0;
    bool stopped = false;     // asked to stop before the end
    std::optional<QString> error; // why the run ended early (German); the index stays as it was
};

struct IndexCallbacks {
    // `read` maps looked at so far, of about `estimate`.
    std::function<void(qint64 read, qint64 estimate)> progress;
    // A batch is in the index: a search now finds it.
    std::function<void()> committed;
};

// The folders of the collection: `gameDir` (may be empty) and the folders
// the player added, each cleaned, duplicates dropped.
QStringList collectionRoots(const QString& gameDir, const QStringList& added);

enum class Pass {
    Quick, // an unchanged folder's files are taken as the index knows them
    Full,  // every file's stamp is looked at
};

// One run over `roots`; the rows of folders no longer among them go. `stop`
// ends it between two files.
[[nodiscard]] IndexSummary updateIndex(MapIndex& index, const QStringList& roots,
                                       const IndexCallbacks& callbacks,
                                       const std::atomic_bool* stop = nullptr,
                                       Pass pass = Pass::Quick);

enum class Refreshed {
    Same,    // the file's stamps are as the index knows them
    Changed, // read again: the row's id is another now
    Gone,    // the file is no longer there; its rows went
    Failed,  // could not be looked at or written; the index is as it was
};

// The map of row `id` looked at by its file's stamp (one stat), and read
// again when it changed: what a map shown or used needs, as a folder's own
// stamp does not change when a map in it is written in place.
[[nodiscard]] Refreshed refreshMap(MapIndex& index, qint64 id);

// The largest map file read; larger ones are listed as unreadable.
inline constexpr qint64 MaxMapBytes = 16 * 1024 * 1024;

} // namespace collection
