#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The editions of the game, known by their DUKE3D.GRP's size and CRC-32, in
// the order of preference among editions.
namespace install {

struct Edition {
    const char* id; // stable, for the cache and the tests: "atomic", "shareware13", ...
    std::int64_t bytes;
    std::uint32_t crc;
    bool shareware; // the ports refuse user maps with it
};

// Every known edition, best first.
const Edition* editionsBegin();
const Edition* editionsEnd();
// Its place in that order; unknown editions come after all known ones.
int editionRank(const Edition* edition);

// True when some edition has a GRP of `bytes` (only then is a CRC worth its time).
bool sizeIsKnown(std::int64_t bytes);
// True when some shareware edition has a GRP of `bytes`.
bool sizeIsShareware(std::int64_t bytes);
// The edition of a GRP of that size and CRC; null when none matches.
const Edition* editionOf(std::int64_t bytes, std::uint32_t crc);

} // namespace install
