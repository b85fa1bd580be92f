#pragma once

#include "install/editions.h"
#include "install/places.h"

#include <QList>
#include <QString>

// Finding the game where the stores put it (places.h), and which of the found
// folders is best: the player's own before one that others may change (a GRP
// there can be forged as any edition), then a full version before shareware,
// then a folder that can start a game before one that cannot, then the
// editions' order, then the order found.
namespace install {

struct Installation {
    QString folder; // the game folder, clean, in the system's form
    Store store = Store::Gog;
    const Edition* edition = nullptr; // null: an unknown DUKE3D.GRP
    bool startable = false;
    // Another user may change its GRP or folder (GrpFacts::foreign): it is
    // offered after the player's own ones and never picked for the player.
    bool foreign = false;

    bool shareware() const { return edition && edition->shareware; }
    // "Duke Nukem 3D: Atomic Edition (GOG)", with the foreign folder's mark
    // and the shareware's note.
    QString title() const;
};

// The game folders among `places` (each folder once, however often and
// through whichever link it was found), best first. CRCs come from and go
// to the cache file beside the profile.
QList<Installation> examinePlaces(const QList<Place>& places);
// The same for every place of this system: what the game-directory dialog offers.
QList<Installation> findInstallations();

} // namespace install
