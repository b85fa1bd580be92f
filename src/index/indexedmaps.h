#pragma once

#include "transfer/localmaps.h"

#include <QString>

#include <memory>

// What a joiner already has, for the map transfer (transfer::LocalMaps): the
// loose maps of the collection's index, looked up by their content hash, and
// the loose files of the game directory. The index is only read, through a
// connection of its own; a path it names counts only when the file there
// still has those bytes, since the index may be behind the disk.
namespace collection {

class IndexedMaps : public transfer::LocalMaps {
public:
    // `indexFile` the index's database (none there: the game directory alone).
    IndexedMaps(const QString& indexFile, const QString& gameDir);
    ~IndexedMaps() override;
    std::optional<QString> pathWithHash(const QByteArray& sha256) override;

    // The index beside the player's private data (MapIndex::fileName()), or
    // empty when there is no such folder.
    static QString defaultIndexFile();

private:
    struct Db;
    std::unique_ptr<Db> m_db;
    transfer::FolderMaps m_gameDir;
};

} // namespace collection
