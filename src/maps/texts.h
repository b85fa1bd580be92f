#pragma once

#include <QString>

// What the map handling says to the user: the map handler's captions and
// messages (the system's errors come with their own texts), and the facts
// and the text file's words a map's tool tip shows.
namespace maps::text {

// The map handler.
inline const QString HandlerCaption = QStringLiteral("MAP - HANDLER");
inline const QString Kopieren = QStringLiteral("&Kopieren");
inline const QString Schieben = QStringLiteral("&Schieben");
inline const QString Abbruch = QStringLiteral("&Abbruch");
inline const QString Loeschen = QStringLiteral("&Löschen");
inline const QString Exists =
    QStringLiteral("Die Datei besteht bereits im angegebenen Verzeichnis!");
inline const QString FolderChanged =
    QStringLiteral("Das Verzeichnis %1 ist nicht mehr dasselbe wie beim Einlesen der Liste. "
                   "Es wurde nichts verändert.");
inline const QString NoTrash =
    QStringLiteral("Die Karte kann nicht in den Papierkorb verschoben werden. Endgültig löschen?");

// A map's facts. A count's noun, for one and for any other number.
struct Noun {
    const char* one;
    const char* many;
};
inline constexpr Noun Bytes{"Byte", "Bytes"};
inline constexpr Noun Sectors{"Sektor", "Sektoren"};
inline constexpr Noun Walls{"Wand", "Wände"};
inline constexpr Noun Sprites{"Sprite", "Sprites"};
inline constexpr Noun Starts{"Startpunkt", "Startpunkte"};
inline const QString Unreadable = QStringLiteral("Keine lesbare Build-Karte");
inline const QString BuildVersion = QStringLiteral("Build-Karte v%1");
inline const QString Dukematch = QStringLiteral("Dukematch: %1");
inline const QString Koop = QStringLiteral("Koop: %1");
inline const QString NotForDos = QStringLiteral("Nicht für die DOS-Version");

// What the text file beside a map says: its author, and what the map is made
// for (%1 the parts, each "Name: value").
inline const QString TextAuthor = QStringLiteral("von %1");
inline const QString TextClaims = QStringLiteral("Laut Textdatei – %1");
inline const QString TextSingle = QStringLiteral("Einzelspieler: %1");
inline const QString TextCoop = QStringLiteral("Koop: %1");
inline const QString TextDukematch = QStringLiteral("Dukematch: %1");
inline const QString TextYes = QStringLiteral("ja");
inline const QString TextNo = QStringLiteral("nein");

// Archives and the maps in them (%1 the archive's or the entry's name).
inline const QString ArchiveUnreadable =
    QStringLiteral("Das Archiv %1 kann nicht geöffnet werden.");
inline const QString ArchiveBroken = QStringLiteral(
    "Das Archiv %1 ist beschädigt oder unvollständig und kann nicht gelesen werden.");
inline const QString ArchiveTooManyEntries =
    QStringLiteral("Das Archiv %1 enthält mehr als %2 Einträge und wird nicht gelesen.");
inline const QString ArchiveEntryTooLarge =
    QStringLiteral("Die Datei %1 im Archiv ist größer als %2 MB und wird nicht entpackt.");
inline const QString ArchiveTotalTooLarge =
    QStringLiteral("Das Archiv ergibt entpackt mehr als %1 MB und wird nicht weiter entpackt.");
inline const QString ArchiveEncrypted =
    QStringLiteral("Die Datei %1 im Archiv ist verschlüsselt und kann nicht gelesen werden.");
inline const QString ArchiveEntryBroken =
    QStringLiteral("Die Datei %1 im Archiv ist beschädigt und kann nicht gelesen werden.");
inline const QString ArchiveEntryTooDeep =
    QStringLiteral("Vor der Datei %1 liegen im Archiv mehr als %2 MB, die erst entpackt "
                   "werden müssten; sie wird nicht gelesen.");
inline const QString ArchiveEntryGone = QStringLiteral("Die Datei %1 ist nicht mehr im Archiv.");
// A zip that a source port reads itself, checked whole before the start
// (%1 the entry, %2 the archive, %3 the cap in MB).
inline const QString ZipEntryNameRefused = QStringLiteral(
    "Das Archiv %2 enthält die Datei \"%1\", deren Name aus dem Ordner hinausführt, ein "
    "Laufwerk oder Gerät nennt oder Zeichen enthält, die kein Dateiname haben darf. Es wird "
    "deshalb nicht gestartet.");
inline const QString ZipEntryNoFile =
    QStringLiteral("Das Archiv %2 enthält mit \"%1\" eine Verknüpfung oder etwas anderes als eine "
                   "gewöhnliche Datei. Es wird deshalb nicht gestartet.");
inline const QString ZipEntryTooLarge = QStringLiteral(
    "Die Datei %1 im Archiv %2 ist entpackt größer als %3 MB. Das Archiv wird deshalb nicht "
    "gestartet.");
inline const QString ZipTotalTooLarge = QStringLiteral(
    "Das Archiv %1 ergibt entpackt mehr als %2 MB. Es wird deshalb nicht gestartet.");
// The map handler on a map that lies in an archive.
inline const QString ArchiveStays =
    QStringLiteral("Die Karte %1 liegt im Archiv %2. Das Archiv bleibt, wie es ist; "
                   "mit Kopieren wird die Karte herausgeholt.");

} // namespace maps::text
