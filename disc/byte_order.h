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

constexpr std::uint32_t LittleEndian32(const unsigned char* at) {
    return static_cast<std::uint32_t>(LittleEndian(at, 4));
}

constexpr std::uint32_t BigEndian32(const unsigned char* at) {
    return static_cast<std::uint32_t>(BigEndian(at, 4));
}

} // namespace quarrow
