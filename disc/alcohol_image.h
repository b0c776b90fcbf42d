#pragma once
// Alcohol images: a descriptor (.mds, "MEDIA DESCRIPTOR", little-endian)
// beside the sectors (.mdf). The descriptor's session blocks point at track
// blocks, which give each track's mode, sector size and start in the .mdf.

#include <cstddef>
#include <cstdint>

#include "container_track.h"
#include "data_track.h"

namespace quarrow {

// Descriptors are small; a larger file is not one.
inline constexpr std::size_t kAlcoholDescriptorLimit = std::size_t{1} << 20;

// Whether the bytes begin as an Alcohol descriptor.
bool IsAlcoholDescriptor(const std::uint8_t* bytes, std::size_t size);

// The first data track of the disc the descriptor describes, whose sectors
// fill a file of dataSize bytes. dataFile is the image file it names when
// that is not "*.mdf" (the descriptor's namesake).
ContainerParse ParseAlcoholDescriptor(const std::uint8_t* bytes, std::size_t size, std::uint64_t dataSize);

// FindDataTrack's parser: an .mds given, or an .mdf with its .mds beside
// it (an .mdf alone, or beside an .mds that is none, is left to the sync
// rules). An .mdf given is the file read; an .mds given, the file it names,
// or its namesake .mdf where that is not there. A note says so whenever
// the file read is not the one the descriptor names.
std::optional<DataTrackSearch> ProbeAlcohol(const ImageProbe& probe);

} // namespace quarrow
