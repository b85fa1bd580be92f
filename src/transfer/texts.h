/*
 * Holds the German messages as templates, each one object shared by all sources that include it.
 * The caller fills %1, %2 and %3 with arg(), as MapHost::offer() does with a file's name. arg()
 * fills the lowest number first, so values go in by number; chained calls also search the text
 * already inserted, so a name containing "%2" would take the next value, which the form with
 * several arguments avoids. Limits written out in a text, such as the 128 MB in
 * HostFileUnreadable, follow no constant and must be changed by hand.
 */
#pragma once

#include <QString>

// What the map transfer says to the player: why a host's manifest or file was
// refused, why a fetch stopped, why hosting cannot offer the map, and the
// question before a join without the check.
namespace transfer::text {

// The manifest.
inline const QString ManifestTooLarge =
    QStringLiteral("Die Kartenbeschreibung des Gastgebers ist größer als %1 KB. So große "
                   "schreibt Marvolt nicht; es wurde nichts geholt.");
inline const QString ManifestNotOurs =
    QStringLiteral("Die Antwort des Gastgebers ist keine Kartenbeschreibung von Marvolt. Es "
                   "wurde nichts geholt.");
// %1 is the host's version, %2 the one known here; swapped, the text would blame the wrong side.
inline const QString ManifestVersion =
    QStringLiteral("Die Kartenbeschreibung des Gastgebers hat die Version %1; dieses Marvolt "
                   "kennt nur die Version %2. Beide Spieler brauchen dieselbe Marvolt-Version.");
// One text for two cases, a missing field and one of the wrong form; %1 names the field.
inline const QString ManifestField =
    QStringLiteral("In der Kartenbeschreibung des Gastgebers fehlt die Angabe „%1“ oder sie hat "
                   "nicht die erwartete Form. Es wurde nichts geholt.");
inline const QString ManifestExtra =
    QStringLiteral("Die Kartenbeschreibung des Gastgebers enthält die unbekannte Angabe „%1“. "
                   "Es wurde nichts geholt.");
// %1 is the count the host names, %2 the most allowed; the lower bound of 1 is part of the
// wording.
inline const QString ManifestFileCount =
    QStringLiteral("Die Kartenbeschreibung des Gastgebers nennt %1 Dateien; erwartet werden 1 "
                   "bis %2. Es wurde nichts geholt.");
// Worded to fit both no file with the map and more than one; %1 is the map's name.
inline const QString ManifestNoMap =
    QStringLiteral("Die Kartenbeschreibung des Gastgebers nennt nicht genau eine Datei, die die "
                   "Karte „%1“ enthält. Es wurde nichts geholt.");
inline const QString ManifestTwice =
    QStringLiteral("Die Kartenbeschreibung des Gastgebers nennt die Datei „%1“ zweimal. Es "
                   "wurde nichts geholt.");

// A file's name or bytes.
inline const QString NotPlainName =
    QStringLiteral("Der Gastgeber nennt die Datei „%1“. Das ist kein schlichter Dateiname (ein "
                   "Pfad, ein Laufwerk, ein Gerätename wie CON oder NUL, ein Steuer- oder "
                   "Richtungszeichen oder ein Punkt oder Leerzeichen am Ende). Es wurde nichts "
                   "geholt.");
inline const QString NotAMapName =
    QStringLiteral("Der Gastgeber nennt als Karte „%1“, keine .MAP-Datei. Es wurde nichts "
                   "geholt.");
inline const QString NotAnArchiveName =
    QStringLiteral("Der Gastgeber nennt als Archiv der Karte „%1“, kein ZIP-, 7z- oder "
                   "RAR-Archiv. Es wurde nichts geholt.");
inline const QString GrpFile =
    QStringLiteral("Der Gastgeber bietet die Spieldatei „%1“ an. Eine GRP-Datei wird nie "
                   "übertragen; jeder Spieler braucht seine eigene. Es wurde nichts geholt.");
inline const QString ConOutside =
    QStringLiteral("Der Gastgeber bietet „%1“ als lose Datei an. CON- und DEF-Dateien kommen "
                   "nur in einem Archiv mit der Karte. Es wurde nichts geholt.");
inline const QString Executable =
    QStringLiteral("Der Gastgeber bietet „%1“ an, ein Programm. Programme werden nie "
                   "übertragen. Es wurde nichts geholt.");
// Speaks of the content, not the name as Executable and GrpFile do, so the bytes are already here:
// it says the file was discarded, not that nothing was fetched.
inline const QString ExecutableContent =
    QStringLiteral("Die Datei „%1“ des Gastgebers ist dem Inhalt nach ein Programm oder eine "
                   "Spieldatei (GRP). Sie wurde verworfen.");
// %1 is the name, %2 the size the host states, %3 the limit; both sizes are in plain bytes, not
// KB.
inline const QString FileTooLarge =
    QStringLiteral("Der Gastgeber nennt „%1“ mit %2 Bytes; eine Datei darf höchstens %3 Bytes "
                   "groß sein. Es wurde nichts geholt.");
inline const QString TotalTooLarge =
    QStringLiteral("Die Dateien des Gastgebers sind zusammen %1 Bytes groß; erlaubt sind "
                   "höchstens %2 Bytes. Es wurde nichts geholt.");

// The fetch.
inline const QString Unreachable =
    QStringLiteral("Der Gastgeber %1 ist auf dem Port %2 (TCP) nicht zu erreichen.");
// %2 is worded in seconds, so a limit kept in milliseconds has to be divided by 1000 first.
inline const QString NoManifest =
    QStringLiteral("Der Gastgeber %1 hat in %2 Sekunden keine Kartenbeschreibung geschickt.");
// %1 is the checksum of the host's GRP, %2 that of the local one.
inline const QString EditionDiffers =
    QStringLiteral("Der Gastgeber spielt eine andere Ausgabe des Spiels (seine GRP-Datei hat "
                   "die Prüfsumme %1, die hiesige %2). Es wurde nichts geholt und nichts "
                   "gestartet.");
// %1 is the host's engine, %2 the one chosen here.
inline const QString EngineDiffers =
    QStringLiteral("Der Gastgeber spielt mit %1, hier ist %2 gewählt. Beide brauchen dasselbe "
                   "Spielprogramm. Es wurde nichts geholt und nichts gestartet.");
// %2 is the size announced for the file, not the number of bytes that came.
inline const QString MoreThanAnnounced =
    QStringLiteral("Der Gastgeber schickt für „%1“ mehr als die angekündigten %2 Bytes. Die "
                   "Übertragung wurde abgebrochen und das Geholte verworfen.");
inline const QString WrongHash =
    QStringLiteral("„%1“ kam anders an, als der Gastgeber es beschreibt (die SHA-256-Prüfsumme "
                   "stimmt nicht). Die Datei wurde verworfen.");
// %2 is in KB and %3 in seconds: 160 * 1024 bytes over 10'000 ms would be given as 160 and 10.
inline const QString TooSlow =
    QStringLiteral("Die Übertragung von „%1“ ist zu langsam: weniger als %2 KB in %3 Sekunden. "
                   "Sie wurde abgebrochen und das Geholte verworfen.");
// %2 is what had arrived, %3 the full size, both in bytes.
inline const QString Dropped =
    QStringLiteral("Die Verbindung zum Gastgeber brach während der Übertragung von „%1“ ab "
                   "(%2 von %3 Bytes). Das Geholte wurde verworfen.");
// %1 is the file and %2 the reason; NoSessionFolder has only a reason, as its %1.
inline const QString WriteFailed =
    QStringLiteral("„%1“ ließ sich im Sitzungsordner nicht speichern: %2. Das Geholte wurde "
                   "verworfen.");
inline const QString NoSessionFolder =
    QStringLiteral("Für die geholten Dateien ließ sich kein Sitzungsordner anlegen: %1.");

// The host.
inline const QString HostFileUnreadable =
    QStringLiteral("„%1“ lässt sich nicht lesen oder ist größer als 128 MB. Die Mitspieler "
                   "können die Karte so nicht holen.");
// MapHost::listen() also returns this for a port outside 0 to 65535, where no attempt to open it
// is made.
inline const QString HostPortInUse =
    QStringLiteral("Der Port %1 (TCP) für die Kartenübertragung ist belegt oder gesperrt. Die "
                   "Mitspieler können die Karte so nicht holen.");

// The question when the host cannot be reached on the manifest's port.
inline const QString JoinUncheckedCaption = QStringLiteral("Ohne Kartenprüfung beitreten?");
// %1 is the host and %2 the port. The two English phrases are quoted as what the game itself
// shows, so they stay untranslated for the player to recognise.
inline const QString JoinUnchecked = QStringLiteral(
    "Marvolt erreicht den Gastgeber %1 auf dem Port %2 (TCP) nicht. So lässt sich nicht "
    "prüfen, ob hier dieselbe Karte liegt wie beim Gastgeber, und sie lässt sich nicht holen.\n\n"
    "Ohne diese Prüfung kann Folgendes geschehen:\n"
    "• Fehlt die Karte hier, meldet das Spiel „Map not found“ oder beginnt mit der ersten "
    "Episode statt mit der Karte.\n"
    "• Liegt hier eine andere Karte desselben Namens, beginnt das Spiel scheinbar richtig und "
    "bricht nach einigen Minuten mit „Out Of Sync“ ab.\n\n"
    "Trotzdem ohne Prüfung beitreten?");

} // namespace transfer::text
