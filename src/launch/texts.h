#pragma once

#include <QString>

// What starting the game says to the user. (Why a start failed comes from
// the platform layer's error table.)
namespace launch::text {

// Before a DOSBox start of a map the DOS game cannot load: %1 the map's file
// name, %2 its format version.
inline const QString LaterEngine =
    QStringLiteral("%1 ist eine Build-Karte v%2; die DOS-Version des Spiels kann "
                   "sie nicht laden.\n\nTrotzdem mit DOSBox starten?");

// Before a start of a map with the shareware version in the game directory,
// which plays no maps of players: %1 the map's file name.
inline const QString SharewareKarte =
    QStringLiteral("Im Spielverzeichnis liegt die Shareware-Version des Spiels; sie spielt "
                   "keine eigenen Karten wie %1.\n\nTrotzdem starten?");
// The start button's tool tip, below the program, when it is so.
inline const QString SharewareHinweis =
    QStringLiteral("Die Shareware-Version im Spielverzeichnis spielt keine eigenen Karten.");
// Before a DOSBox start of a map from an archive that brings files of its
// own: %1 the map's name, %2 the archive's, %3 those files.
inline const QString ArchivBringtDateien = QStringLiteral(
    "Das Archiv %2 bringt zur Karte %1 eigene Dateien mit: %3.\n\nDie DOS-Version des "
    "Spiels liest solche Dateien nur aus dem Spielverzeichnis, und Marvolt legt dort nichts "
    "ab. Ein Source-Port (etwa EDuke32) lädt sie aus dem Archiv; er lässt sich unter "
    "\"Datei\" > \"Spielprogramm wählen\" wählen.\n\nTrotzdem nur mit der Karte in DOSBox "
    "starten?");

// The network game's choice, when it cannot be taken.
inline const QString AdresseFehlt = QStringLiteral("Bitte die Adresse des Servers eingeben.");
// %1 the longest address allowed.
inline const QString AdresseZuLang =
    QStringLiteral("Die Adresse des Servers ist zu lang: erlaubt sind höchstens %1 Zeichen.");
// %1 the address as typed.
inline const QString AdresseUngueltig = QStringLiteral(
    "\"%1\" ist keine Adresse eines Servers.\n\nEinzugeben ist ein Rechnername aus "
    "Buchstaben, Ziffern, Bindestrichen und Punkten (etwa spiel.example.de) oder eine "
    "IPv4-Adresse (etwa 192.168.0.10).");
// %1 the lowest port allowed.
inline const QString PortUngueltig =
    QStringLiteral("Der Port muss eine Zahl von %1 bis 65535 sein, bei allen Spielern dieselbe.");
// Hosting, when the port cannot be opened: %1 the port.
inline const QString PortBelegt = QStringLiteral(
    "Der UDP-Port %1 ist auf diesem Computer schon belegt: ein anderes Programm benutzt ihn, "
    "vielleicht ein DOSBox, das schon ein Spiel eröffnet hat.\n\nBitte dieses Programm "
    "beenden oder einen anderen Port wählen (bei allen Spielern denselben).");
inline const QString PortGesperrt = QStringLiteral(
    "Der UDP-Port %1 kann auf diesem Computer nicht geöffnet werden.\n\nBitte einen anderen "
    "Port wählen (bei allen Spielern denselben).");
// A network start with a port that plays none of Duke's (Raze): %1 its
// program name.
inline const QString PortNetwork = QStringLiteral(
    "%1 spielt Duke Nukem 3D nicht im Netzwerk (seine Entwickler: „For now there is no netgame "
    "support.“); Marvolt startet %1 nur für ein Spiel allein. Für ein Netzwerkspiel NetDuke32, "
    "JFDuke3D oder EDuke32 installieren.");
// A port's network start with a player count it cannot take: %1 the port, %2 the most.
inline const QString PortSpielerzahl = QStringLiteral(
    "%1 kann nur ein Netzwerkspiel von 2 bis %2 Spielern starten. Bitte die Spielerzahl ändern.");
// The host's map for the joiners (mapshare.h).
inline const QString KarteNichtAnzubieten = QStringLiteral(
    "Die Karte „%1“ kann den anderen Spielern nicht angeboten werden: sie ist nicht lesbar "
    "oder keine Karte. Es wurde nichts gestartet.");
inline const QString KarteNichtBereit = QStringLiteral(
    "Die Karte „%1“ des Gastgebers konnte nicht für den Start bereitgelegt werden. Es wurde "
    "nichts gestartet.");
// Where the tip names the host's address (a host name as pruefeNetzSpiel takes it).
inline const QString AdresseStandIn = QStringLiteral("gastgeber");
// The start button's tip on a port's network game: %1 the port, %2 hosting's
// words, %3 joining's.
inline const QString NetzwerkMitPort =
    QStringLiteral("Netzwerkspiel mit %1:\nals Gastgeber: %2\nbeim Beitreten: %3");

// A map whose name a port would read as an option or a command: %1 the
// port's name, %2 the map's file name.
inline const QString KarteWieBefehl =
    QStringLiteral("%1 würde den Namen der Karte \"%2\" als Option oder Befehl lesen, weil er "
                   "mit \"+\" oder \"-\" beginnt. Bitte die Karte umbenennen.");
// The same for a map in an archive: %1 the port's name, %2 the map's path
// inside the archive, %3 the archive's name.
inline const QString KarteImArchivWieBefehl = QStringLiteral(
    "%1 würde den Namen der Karte \"%2\" im Archiv %3 als Option oder Befehl lesen, weil er "
    "mit \"+\" oder \"-\" beginnt. Bitte die Karte mit \"Kopieren\" aus dem Archiv holen "
    "und umbenennen.");
// A program chosen by its path that is not there: %1 the path.
inline const QString ProgrammFehlt =
    QStringLiteral("Das gewählte Spielprogramm \"%1\" gibt es nicht (mehr). Bitte unter "
                   "\"Datei\" > \"Spielprogramm wählen\" ein anderes wählen.");
inline const QString ProgrammMitLeerzeichen = QStringLiteral(
    "Der gespeicherte Pfad des Spielprogramms \"%1\" beginnt oder endet mit einem "
    "Leerzeichen. So lässt er sich nicht sicher lesen und könnte zu einer anderen Datei "
    "führen, deshalb startet nichts. Bitte unter \"Datei\" > \"Spielprogramm wählen\" das "
    "Programm neu wählen (eine Datei, deren Name mit einem Leerzeichen endet, vorher "
    "umbenennen).");

// The game directory's DOS program fails the trust rule: %1 its name, %2
// what was passed over, why, and the remedy (platform::passedOverText).
inline const QString DosProgrammAbgelehnt = QStringLiteral(
    "%1 wird nicht gestartet: das DOS-Programm liefe in DOSBox mit Zugriff auf "
    "das Spielverzeichnis, und es erfüllt die Regel für Programme dort nicht.\n\n%2");

// Where a program was found, after its name.
inline const QString AusSpielverzeichnis = QStringLiteral("aus dem Spielverzeichnis");
inline const QString AusPath = QStringLiteral("aus dem Suchpfad (PATH)");
// %1 its application id.
inline const QString AlsFlatpak = QStringLiteral("als Flatpak (%1)");
// %1 the folder.
inline const QString AusInstallation = QStringLiteral("aus %1");
inline const QString MitDemSpiel = QStringLiteral("aus dem DOSBox-Ordner des Spiels");
// %1 the program's path.
inline const QString AusGewaehltemPfad = QStringLiteral("(gewählt: %1)");

// The start button's tool tip: what a start runs now. %1 the program's name,
// %2 where it was found.
inline const QString Startet = QStringLiteral("Startet %1 %2");
// %1 the DOS program, %2 the DOSBox ("DOSBox Staging 0.82.2"), %3 where it was found.
inline const QString StartetInDosBox = QStringLiteral("Startet %1 in %2 %3");
// After that, for a map in an archive: %1 the map's name, %2 the archive's.
inline const QString ArchivEntpackt =
    QStringLiteral("Karte %1 aus dem Archiv %2, entpackt in einen eigenen Startordner");
// For a port that reads the archive itself: %1 the port's name, %2 the
// map's, %3 the archive's.
inline const QString ArchivDirekt =
    QStringLiteral("%1 lädt die Karte %2 direkt aus dem Archiv %3, ohne es zu entpacken; "
                   "das Archiv wird vorher ganz geprüft und liegt dafür in einem eigenen "
                   "Startordner");
inline const QString ArchivNurKarte =
    QStringLiteral("Karte %1 aus dem Archiv %2, allein als Laufwerk D:");
// After that, when the automatic choice runs a port for a map the DOS game
// would not play as it is meant: %1 the archive's name, %2 its CONs, art
// and DEFs.
inline const QString PortVorDosBoxDateien =
    QStringLiteral("Automatisch ein Source-Port statt DOSBox: das Archiv %1 bringt %2 mit, "
                   "was die DOS-Version des Spiels nicht lädt.");
// %1 the map's name, %2 its format version.
inline const QString PortVorDosBoxVersion =
    QStringLiteral("Automatisch ein Source-Port statt DOSBox: %1 ist eine Build-Karte v%2, "
                   "die die DOS-Version des Spiels nicht laden kann.");
// %1 the program's name: nothing found under it.
inline const QString NichtGefunden =
    QStringLiteral("Kein Spielprogramm gefunden: %1 liegt weder im Spielverzeichnis noch im "
                   "Suchpfad (PATH), und kein anderes Spielprogramm ist da.");
// %1 the DOS program, %2 where DOSBox comes from.
inline const QString BrauchtDosBox =
    QStringLiteral("%1 ist ein DOS-Programm; zum Starten wird DOSBox gebraucht (%2).");
// Before a network start that only a port could make.
inline const QString NetzwerkNurPort = QStringLiteral("Netzwerkspiel: %1");

} // namespace launch::text
