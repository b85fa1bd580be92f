/*
 * Holds the German messages about the index as constants shared by the sources that include them.
 * A %1 marks a gap to be filled with QString::arg before the text is shown.
 */
#pragma once

#include <QString>

// The index's texts for the player (the search window shows them).
namespace collection::text {

inline const QString BeiseiteGelegt = QStringLiteral(
    "Der Kartenindex war beschädigt oder stammt von einer anderen Version. Er wurde als "
    "„%1“ beiseitegelegt und wird neu aufgebaut.");
inline const QString KeinIndex =
    QStringLiteral("Der Kartenindex kann nicht geöffnet werden: %1");
inline const QString KeinDatenordner =
    QStringLiteral("Der Datenordner für den Kartenindex kann nicht angelegt werden: %1");
// Has no %1, unlike the write error below, and is shown as it stands.
inline const QString DiskVoll = QStringLiteral(
    "Der Datenträger ist voll: Der Kartenindex bleibt, wie er zuletzt war, und wird nicht "
    "weiter aufgebaut.");
inline const QString SchreibFehler = QStringLiteral(
    "Der Kartenindex kann nicht geschrieben werden (%1); er bleibt, wie er zuletzt war.");

// Announces a new reading, so it fits only where one follows.
inline const QString KarteFehlt = QStringLiteral(
    "Die Karte %1 ist nicht mehr dort, wo der Kartenindex sie kennt; er wird neu eingelesen.");

} // namespace collection::text
