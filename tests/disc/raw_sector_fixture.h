// What the sector code tests share: the EDC from its definition, seeded
// bytes, and a sound sector as a disc holds it.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sector_check.h"

namespace quarrow::test {

using Sector = std::vector<unsigned char>;

inline std::uint32_t EdcBitByBit(const unsigned char* bytes, std::size_t count) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xD8018001u : 0);
    }
    return crc;
}

inline std::vector<unsigned char> RandomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(count);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
}

inline constexpr std::uint32_t kIndex = 4321;

// A sector as a disc holds it, with seeded user data.
inline Sector MakeSector(SectorMode mode, std::uint32_t seed, bool form2 = false) {
    Sector sector(kRawSectorSize, 0);
    WriteSectorHeader(sector.data(), kIndex, mode);
    const std::vector<unsigned char> data = RandomBytes(2324, seed);
    if (mode == SectorMode::Mode1) {
        std::memcpy(sector.data() + 16, data.data(), 2048);
    } else {
        const unsigned char submode = form2 ? 0x20 : 0x08;
        const unsigned char subheader[8] = {1, 0, submode, 0, 1, 0, submode, 0};
        std::memcpy(sector.data() + 16, subheader, 8);
        std::memcpy(sector.data() + 24, data.data(), form2 ? 2324 : 2048);
    }
    WriteSectorCodes(sector.data(), mode);
    return sector;
}

} // namespace quarrow::test
