#pragma once

#include <QString>

// What the program itself, the main window, its network panel, the network
// game's dialog, the game-directory dialog, the game program's window and the
// About box say to the user, and the captions every message box shares. (The
// map handler's and the directory dialogs' texts stand with their subsystems
// in maps/texts.h and dirs/texts.h.)
namespace ui::text {

inline const QString ProgramName = QStringLiteral("Marvolt"); // captions, message boxes
inline const QString Ja = QStringLiteral("&Ja");
inline const QString Nein = QStringLiteral("&Nein");

// The command line.
inline const QString Description =
    QStringLiteral("Ordnet Duke-Nukem-3D-Karten (*.map) und startet das Spiel darauf.");
inline const QString HelpOption = QStringLiteral("Zeigt diese Hilfe.");
inline const QString VersionOption = QStringLiteral("Zeigt die Version.");
inline constexpr const char* Usage = "Aufruf: marvolt [--help] [--version]";

// The main window.
inline const QString Netzwerk = QStringLiteral("&Netzwerk");
inline const QString SpielStarten = QStringLiteral("&Spiel starten");
inline const QString MapHandler = QStringLiteral("&MAP- Handler");
inline const QString MenuDatei = QStringLiteral("&Datei");
inline const QString MenuFileHandling = QStringLiteral("&Datei Kopieren oder verschieben");
inline const QString MenuVerzeichnis = QStringLiteral("&Neues Verzeichnis anlegen");
inline const QString MenuDeleteDir = QStringLiteral("Verzeichnis &löschen");
inline const QString MenuDukeVerz = QStringLiteral("Duke&verzeichnis wählen");
inline const QString MenuSpielprogramm = QStringLiteral("Spiel&programm wählen");
inline const QString MenuExit = QStringLiteral("Programm b&eenden");
inline const QString MenuInfo = QStringLiteral("In&fo");

// The network panel.
inline const QString NetzwerkEinstellungen = QStringLiteral("Netzwerk einstellungen");
inline const QString AnzahlSpieler = QStringLiteral("&Anzahl Spieler");
inline const QString Spielername = QStringLiteral("Sp&ielername");

// The game-directory dialog.
inline const QString DukeVerzeichnis = QStringLiteral("Duke Verzeichnis");
inline const QString Uebernehmen = QStringLiteral("&Übernehmen");
inline const QString Abbruch = QStringLiteral("&Abbruch");
// The game installations found: %1 the pick's name, "Duke Nukem 3D: Atomic
// Edition (GOG)"; with several and none picked, %1 their number.
inline const QString Gefunden = QStringLiteral("Gefunden: %1");
inline const QString GefundenAnzahl = QStringLiteral("Gefunden: %1 Installationen des Spiels");
// One entry of the pick: %1 the name, %2 the folder.
inline const QString GefundenEintrag = QStringLiteral("%1 in %2");
inline const QString GefundeneSpiele = QStringLiteral("Gefundene Installationen des Spiels");

// The window that chooses the program a start runs.
inline const QString Spielprogramm = QStringLiteral("Spielprogramm");
inline const QString ProgrammListe = QStringLiteral("&Programm, das das Spiel startet:");
inline const QString Automatisch = QStringLiteral("Automatisch");
// A program found that starts before any choice (the player's own): %1 its
// name and origin.
// The window Netzwerkspiel on the host's map: %1 the host's address; then
// %1 the map's name, %2 its size in KB.
inline const QString KarteWirdGefragt =
    QStringLiteral("Marvolt fragt %1 nach der Karte des Gastgebers …");
inline const QString KarteLiegtHier =
    QStringLiteral("Der Gastgeber spielt „%1“ (%2 KB). Die Karte liegt hier schon.");
inline const QString KarteWirdGeholt =
    QStringLiteral("Der Gastgeber spielt „%1“ (%2 KB). Die Karte wird geholt …");
// After a port's entry, with the network switch on.
inline const QString SpieltImNetzwerk = QStringLiteral(" – spielt im Netzwerk");
inline const QString SpieltNichtImNetzwerk = QStringLiteral(" – spielt nicht im Netzwerk");
inline const QString StartetImmer =
    QStringLiteral("%1 (startet immer zuerst; wird als „Automatisch“ gespeichert)");
// A stored choice that is neither found nor a path: %1 as stored.
inline const QString NichtGefunden = QStringLiteral("%1 (nicht gefunden)");
inline const QString Durchsuchen = QStringLiteral("&Durchsuchen…");
inline const QString ProgrammWaehlen = QStringLiteral("Spielprogramm wählen");
inline const QString Programme = QStringLiteral("Programme (*.exe)");
// A program picked by its path that cannot be chosen: %1 its path, %2 why.
inline const QString ProgrammAbgelehnt =
    QStringLiteral("\"%1\" kann nicht als Spielprogramm gewählt werden: %2.");
// A picked path that ends or begins with a blank: %1 the path.
inline const QString PfadMitLeerzeichen =
    QStringLiteral("Der Pfad \"%1\" beginnt oder endet mit einem Leerzeichen und lässt sich so "
                   "nicht speichern: gespeichert würde er ohne das Leerzeichen und führte zu einer "
                   "anderen Datei. Bitte die Datei umbenennen und erneut wählen.");
inline const QString OkButton = QStringLiteral("&OK");

// The network game's dialog.
inline const QString Netzwerkspiel = QStringLiteral("Netzwerkspiel");
inline const QString SpielEroeffnen = QStringLiteral("Spiel &eröffnen");
inline const QString EigeneAdressen =
    QStringLiteral("Adresse dieses Computers für die Mitspieler:");
inline const QString KeineAdresse = QStringLiteral("(keine Netzwerkadresse gefunden)");
inline const QString SpielBeitreten = QStringLiteral("Spiel &beitreten");
inline const QString AdresseDesServers = QStringLiteral("Adresse des Ser&vers");
inline const QString UeberEinenServer = QStringLiteral("Über einen Server (alle treten &ihm bei)");
inline const QString GleicheKarteSelbst = QStringLiteral(
    "Über einen Server prüft Marvolt die Karte nicht: alle Spieler sorgen bitte selbst dafür, "
    "dass sie dieselbe Karte haben.");
inline const QString Port = QStringLiteral("&Port");
inline const QString Starten = QStringLiteral("&Starten");

// The About box.
inline const QString Version = QStringLiteral("Marvolt 1.0");
inline const QString Purpose = QStringLiteral("Duke-3D-Karten starten und ordnen");
inline const QString Ok = QStringLiteral("&Ok");

} // namespace ui::text
