#pragma once
// Numbers stored a byte at a time: least significant byte first (ISO 9660's
// little-endian fields, the EDC, Alcohol's descriptor) or most significant
// first (ISO 9660's big-endian fields, Nero's chunks).

#include <cstdint>

namespace quarrow {

constexpr std::uint64_t LittleEndian(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

constexpr std::uint64_t BigEndian(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
    return value;
}

// The same of four bytes, written out: a loop is not unrolled at -O2, and
// the EDC reads two such words for every eight bytes of a sector.
constexpr std::uint32_t LittleEndian32(const unsigned char* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

constexpr std::uint32_t BigEndian32(const unsigned char* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | std::uint32_t{at[3]};
}

} // namespace quarrow
