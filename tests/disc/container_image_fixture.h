// What the Nero, Alcohol and ECM reader tests share: the game image the
// writer packs, and the check that a track's sectors hold its user data.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "container_writer.h"

namespace quarrow::test {

inline const Bytes& GameImage() {
    static const Bytes image = BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(9000, 3)},
                                           {"FMV/INTRO.FMV;1", PatternBytes(70000, 4)}});
    return image;
}

// Every sector's user data sit where the track says.
inline void ExpectUserData(const Bytes& file, const ContainerTrack& track, const Bytes& plain) {
    const std::uint32_t size = StoredSectorSize(track.stored);
    const std::uint32_t offset = StoredDataOffset(track.stored);
    const std::size_t sectors = plain.size() / kSector;
    ASSERT_GE(file.size(), track.start + sectors * size);
    for (std::size_t s = 0; s < sectors; ++s) {
        ASSERT_EQ(0, std::memcmp(file.data() + track.start + s * size + offset, plain.data() + s * kSector, kSector))
            << "sector " << s;
    }
}

inline constexpr StoredSectors kAllStored[] = {StoredSectors::UserData,    StoredSectors::Mode2NoSync,
                                               StoredSectors::RawMode1,    StoredSectors::RawMode2,
                                               StoredSectors::RawMode1Sub, StoredSectors::RawMode2Sub};

} // namespace quarrow::test
