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

} // namespace launch::text
