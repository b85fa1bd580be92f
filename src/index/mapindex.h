#pragma once

#include "index/sqlite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The index file and what is asked of it: the search, the favourites, the
// starts, the folders the player added. The file lies in the player's
// private data folder and is outside input: one that is not ours, is
// damaged or is of a later version is set aside under another name and
// begun anew. SQLite's own journal (WAL) and locks keep it whole when a run
// is killed or two Marvolts use it at once.
namespace collection {

// One map of the collection as the search window lists it.
struct MapRow {
    qint64 id = 0;
    QString name;   // the map's own name (an archive's map: after its last folder)
    QString title, author;
    QString folder; // the folder that holds the map or its archive
    QString file;   // the map's or the archive's bare name
    QString entry;  // the path inside the archive; empty for a loose map
    int entryIndex = 0;
    bool readable = false;
    int version = 0, dukematch = 0, coop = 0;
    bool fitsDos = false;
    QByteArray hash; // SHA-256 of its bytes; empty when it could not be read
    bool favourite = false;
    // The latest start (of this start, in the list of starts): ms since the epoch.
    qint64 startedMs = 0;
    QString startEngine;
    bool startNetwork = false;

    bool inArchive() const { return !entry.isEmpty(); }
};

enum class SortBy { Best, Favourite, Name, Title, Place, Version, Dukematch, Coop, Dos, Started };

struct Query {
    QString text;
    bool dukematch = false, coop = false, fitsDos = false;
    bool favourites = false;
    bool recent = false;     // the starts, newest first, one row each
    bool duplicates = false; // maps whose bytes are found more than once, grouped
    SortBy sort = SortBy::Best;
    bool descending = false;
    int limit = 1000;
};

// One start of the game, as the start action recorded it.
struct StartEntry {
    QByteArray hash;
    QString name, place, engine;
    qint64 timeMs = 0;
    bool network = false;
};

// The indexes of `maps` a search needs but a first index need not keep up
// row by row: made once at its end (and on opening, where a run ended early).
extern const char* const MapsIndexes;
extern const char* const DropMapsIndexes;

class MapIndex {
public:
    static constexpr int SchemaVersion = 2;
    static QString fileName() { return QStringLiteral("karten.db"); }

    struct Opened {
        std::unique_ptr<MapIndex> index;
        QString notice;               // a file set aside (German); empty otherwise
        std::optional<QString> error; // no index at all (German)
    };
    // The index in `folder` (the private data folder), made when missing.
    [[nodiscard]] static Opened open(const QString& folder);

    sqlite3* db() const { return m_db.get(); }

    // The maps that match, at most query.limit of them; `more` tells whether
    // there are more than that. (A count of every match would cost as much
    // as the text index's own search for each keystroke.)
    [[nodiscard]] std::vector<MapRow> search(const Query& query, bool* more = nullptr);
    [[nodiscard]] qint64 mapCount();

    [[nodiscard]] bool setFavourite(const QByteArray& hash, bool on);
    [[nodiscard]] bool recordStart(const StartEntry& start);

    // The folders the player added to the collection, in the order added.
    [[nodiscard]] QStringList addedFolders();
    [[nodiscard]] bool addFolder(const QString& path);
    [[nodiscard]] bool removeFolder(const QString& path);

private:
    explicit MapIndex(DbHandle db) : m_db(std::move(db)) {}
    DbHandle m_db;
};

} // namespace collection
