#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the stores' own records say about where they put the game. Every
// record is outside input: a missing or malformed one says nothing.
namespace install {

// GOG's product id of Duke Nukem 3D: Atomic Edition.
inline const QString GogProductId = QStringLiteral("1207658730");

// Steam's app ids and where the game lies below the app's folder.
struct SteamApp {
    const char* id;
    const char* subFolder; // "" for the app's folder itself
};
inline constexpr SteamApp SteamApps[] = {
    {"225140", "gameroot"},      // Megaton Edition
    {"434050", ""},              // 20th Anniversary World Tour
    {"359850", "Duke Nukem 3D"}, // 3D Realms Anthology
};

// Every Steam library of the Steam folder `steamRoot`: the folder itself,
// then those its steamapps/libraryfolders.vdf lists (both the old and the
// current form of that file).
QStringList steamLibraries(const QString& steamRoot);
// The game folders of the apps above installed in `library`, as each app's
// steamapps/appmanifest_<id>.acf names its installdir below steamapps/common.
QStringList steamGameFolders(const QString& library);

// Heroic's gog_store/installed.json: the install_path of the entry whose
// appName is GOG's product id; empty when there is none.
QString heroicInstallPath(const QByteArray& json);

// A desktop entry's Path= in its [Desktop Entry] group, unescaped; empty when
// it has none.
QString desktopEntryPath(const QByteArray& entry);

// A file of outside input, read whole when it is a regular file no bigger
// than `limit` (links followed); empty otherwise. A pipe or device under the
// name opens nothing and does not block.
QByteArray readSmallFile(const QString& path, qint64 limit = 1 << 20);

} // namespace install
