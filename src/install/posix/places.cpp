#include "install/places.h"

#include "install/stores.h"
#include "platform/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace install {

namespace {

QString home()
{
    return QDir::homePath();
}

// An XDG base folder: the variable when it holds an absolute path, else its
// default below the home folder (as the stores themselves decide).
QString xdgFolder(const char* variable, const QString& fallback)
{
    const QString set = platform::decodeName(qgetenv(variable));
    return platform::isAbsolutePath(set) ? platform::cleanDirPath(set)
                                         : QDir(home()).filePath(fallback);
}

QString below(const QString& base, const QString& relative)
{
    return platform::cleanDirPath(QDir(base).filePath(relative));
}

// A GOG installation's folder and its data folder, where its DOSBox
// edition keeps the game.
void addGog(QList<Place>& places, const QString& folder, Store store)
{
    if (folder.isEmpty())
        return;
    places.append({folder, store});
    places.append({below(folder, QStringLiteral("data")), store});
}

} // namespace

QList<Place> storePlaces()
{
    QList<Place> places;
    const QString dataHome = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    const QString configHome = xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));

    // Steam, native and from Flathub (which keeps its own data folder).
    const QString flatpakSteam =
        below(home(), QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam"));
    // Its own folder first: ~/.steam/steam is mostly a link to it, and a
    // folder found twice keeps the name it was first found by.
    const QList<Place> steamRoots{{below(dataHome, QStringLiteral("Steam")), Store::Steam},
                                  {below(home(), QStringLiteral(".steam/steam")), Store::Steam},
                                  {flatpakSteam, Store::SteamFlatpak}};
    for (const Place& root : steamRoots)
        for (const QString& library : steamLibraries(root.folder))
            for (const QString& folder : steamGameFolders(library))
                places.append({folder, root.store});

    // GOG: its installer's default folder, the desktop entry it writes.
    addGog(places, below(home(), QStringLiteral("GOG Games/Duke Nukem 3D Atomic Edition")),
           Store::Gog);
    const QString entryName = QStringLiteral("gog_com-Duke_Nukem_3D_Atomic_Edition_1.desktop");
    QStringList entryFolders{below(dataHome, QStringLiteral("applications")),
                             below(home(), QStringLiteral("Desktop"))};
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && !entryFolders.contains(platform::cleanDirPath(desktop)))
        entryFolders.append(platform::cleanDirPath(desktop));
    for (const QString& folder : entryFolders)
        addGog(places, desktopEntryPath(readSmallFile(platform::joinPath(folder, entryName))),
               Store::Gog);

    // Heroic, native and from Flathub.
    const QString heroicFile = QStringLiteral("heroic/gog_store/installed.json");
    for (const QString& base :
         {configHome, below(home(), QStringLiteral(".var/app/com.heroicgameslauncher.hgl/config"))})
        addGog(places, heroicInstallPath(readSmallFile(below(base, heroicFile), 16 << 20)),
               Store::Heroic);

    // Lutris.
    for (const QString& folder :
         lutrisGameFolders(below(dataHome, QStringLiteral("lutris/pga.db"))))
        addGog(places,
               platform::isAbsolutePath(folder) ? platform::cleanDirPath(folder) : QString(),
               Store::Lutris);

    // Debian's and a local install's data folders of the ports.
    for (const char* folder : {"/usr/share/games/eduke32", "/usr/share/games/jfduke3d",
                               "/usr/local/share/games/eduke32", "/usr/local/share/games/jfduke3d"})
        places.append({QString::fromLatin1(folder), Store::Package});
    return places;
}

} // namespace install
