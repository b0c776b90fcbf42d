#pragma once
// Small pieces the container tests build descriptors and images from.

#include <cstdint>
#include <cstdio>
#include <string>

#include "image_writer.h"

namespace quarrow::test {

inline Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// mm:ss:ff of a sector count, as cue sheets write it.
inline std::string Msf(std::uint32_t sectors) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", sectors / 75 / 60, sectors / 75 % 60, sectors % 75);
    return text;
}

// A plain image of the game's folders and a file the import passes over,
// padded to whole sectors, that every container test wraps.
inline const Bytes& SmallGameImage() {
    static const Bytes plain = [] {
        Bytes image = BuildImage({
            {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
            {"DATA/SUB/MAP.DAT;1", PatternBytes(12, 2)},
            {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)},
            {"README.TXT;1", PatternBytes(90, 6)},
        });
        image.resize((image.size() + kSector - 1) / kSector * kSector, 0);
        return image;
    }();
    return plain;
}

} // namespace quarrow::test
