#pragma once

#include <QString>

// What the directory management says to the user: the removal's messages and
// the new-directory dialog's captions.
namespace dirs::text {

inline const QString NurImDukeVerzeichnis = QStringLiteral("Nur im Duke-Verzeichnis !");
inline const QString NichtDukeLoeschen =
    QStringLiteral("Wir wollen doch nicht Duke löschen... oder!");
inline const QString KannNichtLoeschen =
    QStringLiteral("Verzeichnis kann nicht gelöscht werden!\r\nWahrscheinlich enthät es Dateien.");

// The new-directory dialog.
inline const QString NewDirCaption = QStringLiteral("Neus Verzeichnis");
inline const QString VerzeichnisName = QStringLiteral("&Verzeichnis Name");
inline const QString Erstellen = QStringLiteral("&Erstellen");
inline const QString Abbruch = QStringLiteral("&Abbruch");

} // namespace dirs::text
