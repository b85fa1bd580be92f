#include "install/editions.h"

#include <iterator>

namespace install {

namespace {
// Size and CRC-32 of each edition's DUKE3D.GRP, as the source ports know them.
constexpr Edition Editions[] = {
    {"atomic", 44356548, 0xFD3DCFF1, false},     // Atomic Edition 1.4/1.5
    {"worldtour", 44356548, 0x982AFE4A, false},  // 20th Anniversary World Tour
    {"plutonium", 44348015, 0xF514A6AC, false},  // Plutonium Pak
    {"v13d", 26524524, 0xBBC9CE44, false},       // 1.3D
    {"shareware13", 11035779, 0x983AD923, true}, // Shareware 1.3D
    {"shareware11", 10442980, 0x912E1E8D, true}, // Shareware 1.1
    {"shareware10", 10429258, 0xA28AA589, true}, // Shareware 1.0
};
} // namespace

const Edition* editionsBegin()
{
    return std::begin(Editions);
}

const Edition* editionsEnd()
{
    return std::end(Editions);
}

int editionRank(const Edition* edition)
{
    return edition ? int(edition - editionsBegin()) : int(std::size(Editions));
}

bool sizeIsKnown(std::int64_t bytes)
{
    for (const Edition& e : Editions)
        if (e.bytes == bytes)
            return true;
    return false;
}

bool sizeIsShareware(std::int64_t bytes)
{
    for (const Edition& e : Editions)
        if (e.shareware && e.bytes == bytes)
            return true;
    return false;
}

const Edition* editionOf(std::int64_t bytes, std::uint32_t crc)
{
    for (const Edition& e : Editions)
        if (e.bytes == bytes && e.crc == crc)
            return &e;
    return nullptr;
}

} // namespace install
