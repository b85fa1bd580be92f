#pragma once

#include <QString>

// How a found installation is named: its edition and its store.
namespace install::text {

inline const QString Atomic = QStringLiteral("Duke Nukem 3D: Atomic Edition");
inline const QString WorldTour = QStringLiteral("Duke Nukem 3D: 20th Anniversary World Tour");
inline const QString Plutonium = QStringLiteral("Duke Nukem 3D: Plutonium Pak");
inline const QString V13d = QStringLiteral("Duke Nukem 3D 1.3D");
inline const QString Shareware13 = QStringLiteral("Duke Nukem 3D Shareware 1.3D");
inline const QString Shareware11 = QStringLiteral("Duke Nukem 3D Shareware 1.1");
inline const QString Shareware10 = QStringLiteral("Duke Nukem 3D Shareware 1.0");
inline const QString Unbekannt = QStringLiteral("Duke Nukem 3D, unbekannte Fassung");

inline const QString Gog = QStringLiteral("GOG");
inline const QString Heroic = QStringLiteral("GOG über Heroic");
inline const QString Lutris = QStringLiteral("Lutris");
inline const QString Steam = QStringLiteral("Steam");
inline const QString SteamFlatpak = QStringLiteral("Steam als Flatpak");
inline const QString Zoom = QStringLiteral("ZOOM Platform");
inline const QString Realms = QStringLiteral("3D Realms");
inline const QString Package = QStringLiteral("Paket");

// %1 the edition, %2 the store: "Duke Nukem 3D: Atomic Edition (GOG)".
inline const QString Title = QStringLiteral("%1 (%2)");
// After the title of an installation in a folder that others may change.
inline const QString FremderOrdner = QStringLiteral("%1 (fremder Ordner)");
// After a shareware edition's title.
inline const QString KeineEigenenKarten =
    QStringLiteral("%1 – Shareware: spielt keine eigenen Karten");

} // namespace install::text
