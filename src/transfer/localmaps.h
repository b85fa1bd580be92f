#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// What a joiner already has: a file is looked for by its SHA-256 before it
// is fetched from the host, and one found is used where it lies.
namespace transfer {

class LocalMaps {
public:
    virtual ~LocalMaps() = default;
    // The path of a regular file of the player's whose bytes have this
    // SHA-256 (32 raw bytes); none when there is none.
    virtual std::optional<QString> pathWithHash(const QByteArray& sha256) = 0;
};

// The loose files of one folder (the game directory; not its subfolders,
// nor what its archives hold), hashed once, at the first question. GRP
// files and files beyond the archives' entry cap are left out: no manifest
// names them.
class FolderMaps : public LocalMaps {
public:
    explicit FolderMaps(QString dir) : m_dir(std::move(dir)) {}
    std::optional<QString> pathWithHash(const QByteArray& sha256) override;

private:
    QString m_dir;
    bool m_hashed = false;
    QHash<QByteArray, QString> m_paths;
};

} // namespace transfer
