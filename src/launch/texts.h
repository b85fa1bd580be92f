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
// A network start with a source port and no network launcher of the
// player's own: %1 the port's program name.
inline const QString PortNetwork =
    QStringLiteral("%1 startet Netzwerkspiele mit eigenen Mitteln (siehe seine Anleitung); "
                   "Marvolt startet %1 nur für ein Spiel allein.");

// A port that finds maps only in and below its working directory: %1 its name.
inline const QString PortMapOutside =
    QStringLiteral("%1 lädt Karten nur aus dem Spielverzeichnis und seinen "
                   "Unterverzeichnissen; diese Karte liegt außerhalb.");

} // namespace launch::text
