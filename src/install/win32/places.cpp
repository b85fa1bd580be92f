/*
 * Collects the folders in which stores say they installed the game, each paired with its store.
 * Three sources are asked in turn: fixed registry entries, the Steam libraries found from Steam's
 * own folder, and Heroic's record. Paths from the registry and the environment go through
 * registryFolder first, and one that comes back empty is skipped, so a missing store merely adds
 * nothing. The same folder may be listed more than once.
 */
#include "install/places.h"

#include "install/stores.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QDir>

namespace install {

namespace {

using platform::RegistryRoot;

QString below(const QString& base, const QString& relative)
{
    // QDir joins with '/', so the separators are made native only after the join. An absolute
    // `relative` would replace `base`.
    return platform::cleanDirPath(QDir::toNativeSeparators(QDir(base).filePath(relative)));
}

// A folder as the registry holds it; empty unless absolute.
QString registryFolder(const QString& value)
{
    // " C:/Games/Duke3D/ " becomes "C:\Games\Duke3D" here, before the test for an absolute path.
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(value.trimmed()));
    return platform::isAbsolutePath(native) ? platform::cleanDirPath(native) : QString();
}

// A `key` that begins with '*' lies below Uninstall; an empty `subFolder` means the registered
// folder itself.
struct RegistryPlace {
    const char* key;
    const char* value;
    const char* subFolder;
    Store store;
};

const QString Uninstall =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

} // namespace

QList<Place> storePlaces()
{
    // The Anthology key stands twice, so its folder and the one below it are both offered.
    static const RegistryPlace registryPlaces[] = {
        {"SOFTWARE\\GOG.com\\Games\\1207658730", "path", "", Store::Gog},
        {"SOFTWARE\\GOG.com\\GOGDUKE3D", "PATH", "", Store::Gog},
        {"*Steam App 225140", "InstallLocation", "gameroot", Store::Steam},
        {"*Steam App 434050", "InstallLocation", "", Store::Steam},
        {"*Steam App 359850", "InstallLocation", "Duke Nukem 3D", Store::Steam},
        {"SOFTWARE\\ZOOM PLATFORM\\Duke Nukem 3D - Atomic Edition", "InstallPath", "", Store::Zoom},
        {"SOFTWARE\\3DRealms\\Duke Nukem 3D", "", "", Store::Realms},
        {"SOFTWARE\\3DRealms\\Anthology", "", "", Store::Realms},
        {"SOFTWARE\\3DRealms\\Anthology", "", "Duke Nukem 3D", Store::Realms},
    };
    QList<Place> places;
    for (const RegistryPlace& p : registryPlaces) {
        // "*Steam App 434050" loses its star and becomes Uninstall followed by "Steam App 434050".
        QString key = QString::fromLatin1(p.key);
        if (key.startsWith(u'*'))
            key = Uninstall + key.mid(1);
        const QStringList values = platform::registryStrings(RegistryRoot::LocalMachine, key,
                                                             QString::fromLatin1(p.value));
        for (const QString& value : values) {
            const QString folder = registryFolder(value);
            if (!folder.isEmpty())
                places.append(
                    {*p.subFolder ? below(folder, QString::fromLatin1(p.subFolder)) : folder,
                     p.store});
        }
    }

    // Steam's libraries, from its own folder.
    for (const QString& value : platform::registryStrings(RegistryRoot::CurrentUser,
                                                          QStringLiteral("SOFTWARE\\Valve\\Steam"),
                                                          QStringLiteral("SteamPath"))) {
        const QString root = registryFolder(value);
        if (root.isEmpty())
            continue;
        for (const QString& library : steamLibraries(root))
            for (const QString& folder : steamGameFolders(library))
                places.append({folder, Store::Steam});
    }

    // Heroic keeps its records in %APPDATA%.
    const QString appData = registryFolder(qEnvironmentVariable("APPDATA"));
    // Without this test an unset APPDATA would give a relative path, looked up from the working
    // directory.
    if (!appData.isEmpty()) {
        const QString folder = heroicInstallPath(readSmallFile(
            below(appData, QStringLiteral("heroic\\gog_store\\installed.json")), 16 << 20));
        if (!folder.isEmpty())
            places.append({folder, Store::Heroic});
    }
    return places;
}

} // namespace install
