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
