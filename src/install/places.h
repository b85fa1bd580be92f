#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where the stores put the game on this system, as their own records say:
// the folders worth a look, in the order they are looked at. Each system's
// list is in its own room (posix/, win32/), picked by the build.
namespace install {

enum class Store { Gog, Heroic, Lutris, Steam, SteamFlatpak, Zoom, Realms, Package };

struct Place {
    QString folder;
    Store store;
};

QList<Place> storePlaces();

// Lutris's game library (pga.db, SQLite): the directories of the installed
// Duke Nukem 3D games; nothing where Qt's SQLite driver is not at hand or the
// file is not such a library.
QStringList lutrisGameFolders(const QString& database);

} // namespace install
