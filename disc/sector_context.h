#pragma once
// What a raw image tells about each of its sectors that no sector tells
// alone: whether the image was written with codes, and what the sectors
// beside one name themselves.

#include <cstdint>
#include <cstdio>
#include <optional>

#include "byte_source.h"
#include "sector_check.h"

namespace quarrow {

// Sectors sampled, evenly across the file, to tell whether the image was
// written with codes.
inline constexpr unsigned kSectorsSampledForCodes = 64;

// Written when any sampled sector carries codes that hold; Absent when none
// does and some carry codes of zeros over their data; Written otherwise,
// so that codes of zeros never pass for sound unless the image shows it
// was saved without them.
// Sector 0 begins at byte start, and sectors are stride bytes apart (2352,
// 2448 with subchannel, 2336 without sync and header).
// firstAddress: the disc sector of the track's sector 0 (see SectorContext).
ImageCodes SurveyImageCodes(ByteSource& bytes, SectorMode mode, std::uint64_t start = 0,
                            std::uint32_t stride = kRawSectorSize, std::uint32_t firstAddress = 0);
ImageCodes SurveyImageCodes(std::FILE* file, SectorMode mode, std::uint64_t start = 0,
                            std::uint32_t stride = kRawSectorSize, std::uint32_t firstAddress = 0);

// The context for judging the sectors of the open raw image file: its
// survey, and neighbours' headers read from file (not owned; it must
// outlive the context). Reading a neighbour moves the file's position, so
// callers seek before each read of their own. Sectors stored without their
// header tell nothing of their neighbours.
// firstAddress: the disc sector of the track's sector 0 as its descriptor
// gives it; unset, the one the first headers agree on.
SectorContext ImageSectorContext(std::FILE* file, SectorMode mode, std::uint64_t start = 0,
                                 std::uint32_t stride = kRawSectorSize,
                                 std::optional<std::uint32_t> firstAddress = std::nullopt);
// The same over any bytes (an unpacked CHD's), which must outlive it.
SectorContext ImageSectorContext(ByteSource& bytes, SectorMode mode, std::uint64_t start = 0,
                                 std::uint32_t stride = kRawSectorSize,
                                 std::optional<std::uint32_t> firstAddress = std::nullopt);

// Sectors at the track's start whose headers are asked where it lies.
inline constexpr unsigned kSectorsAskedForAddress = 16;

// The disc sector the track's sector 0 is, as most of its first sectors'
// headers name it (each naming its own place less its index); 0 where none
// names any, or the sectors are stored without their header.
std::uint32_t FirstAddressNamed(ByteSource& bytes, std::uint64_t start, std::uint32_t stride);

} // namespace quarrow
