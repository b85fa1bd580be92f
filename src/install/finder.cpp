/*
 * Turns a list of candidate folders into a ranked list of installations. Each candidate is held
 * open once, and its identity, its listing and its GRP are read through that one handle, so the
 * answers concern the same folder. A candidate that fails a step is dropped without stopping the
 * others. One CRC cache serves the whole run and is saved before the result is sorted.
 */
#include "install/finder.h"

#include "install/grpfile.h"
#include "install/texts.h"
#include "launch/engines.h"
#include "platform/listeddir.h"
#include "platform/namelist.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace install {

namespace {

QString editionName(const Edition* edition)
{
    if (!edition)
        return text::Unbekannt;
    static const struct {
        const char* id;
        const QString& name;
    } names[] = {{"atomic", text::Atomic},           {"worldtour", text::WorldTour},
                 {"plutonium", text::Plutonium},     {"v13d", text::V13d},
                 {"shareware13", text::Shareware13}, {"shareware11", text::Shareware11},
                 {"shareware10", text::Shareware10}};
    for (const auto& n : names)
        if (std::strcmp(n.id, edition->id) == 0)
            return n.name;
    // An edition whose id is not in the table gets the same name as no edition at all, so a new
    // edition needs a row here.
    return text::Unbekannt;
}

QString storeName(Store store)
{
    switch (store) {
    case Store::Gog:
        return text::Gog;
    case Store::Heroic:
        return text::Heroic;
    case Store::Lutris:
        return text::Lutris;
    case Store::Steam:
        return text::Steam;
    case Store::SteamFlatpak:
        return text::SteamFlatpak;
    case Store::Zoom:
        return text::Zoom;
    case Store::Realms:
        return text::Realms;
    case Store::Package:
        return text::Package;
    }
    return {};
}

} // namespace

QString Installation::title() const
{
    // Both marks wrap the finished title, the foreign one first, so a foreign shareware copy reads
    // "... (GOG) (fremder Ordner) – Shareware: ...".
    QString t = text::Title.arg(editionName(edition), storeName(store));
    if (foreign)
        t = text::FremderOrdner.arg(t);
    return shareware() ? text::KeineEigenenKarten.arg(t) : t;
}

QList<Installation> examinePlaces(const QList<Place>& places)
{
    CrcCache cache(CrcCache::defaultFile());
    QList<Installation> found;
    std::vector<platform::DirectoryId> seen;
    launch::StartableCheck startable;
    for (const Place& place : places) {
        const QString folder = platform::cleanDirPath(place.folder);
        if (!platform::isAbsolutePath(folder))
            continue;
        platform::ListedDirectory dir;
        if (platform::holdDirectory(folder, dir))
            continue; // gone
        const std::optional<platform::DirectoryId> id = platform::idOf(dir);
        // Without an identity a repeat could not be told, so such a folder is skipped too.
        if (!id || std::find(seen.begin(), seen.end(), *id) != seen.end())
            continue; // found before by another way
        // One listing tells the GRP and what could start a game here.
        platform::NoCaseLookup grpName(GrpFileName);
        platform::NameList folders, files;
        if (platform::readDirectory(dir, launch::StartableCheck::entriesAsked(), &folders, &files,
                                    &grpName))
            continue;
        const auto grp = examineGrp(dir, grpName.found(), cache);
        if (!grp)
            continue;
        // Noted only once a GRP was examined. The first place to reach a folder thus decides the
        // path and store shown for it.
        seen.push_back(*id);
        found.append({folder, place.store, grp->edition,
                      startable.canStart(folder, folders, files), grp->foreign});
    }
    cache.save();
    // Each test decides only when the two differ, so a foreign Atomic Edition still comes after
    // the player's own shareware. Stability keeps the order of `places` among equals.
    std::stable_sort(found.begin(), found.end(), [](const Installation& a, const Installation& b) {
        if (a.foreign != b.foreign)
            return b.foreign;
        if (a.shareware() != b.shareware())
            return b.shareware();
        if (a.startable != b.startable)
            return a.startable;
        return editionRank(a.edition) < editionRank(b.edition);
    });
    return found;
}

QList<Installation> findInstallations()
{
    return examinePlaces(storePlaces());
}

} // namespace install
