#pragma once
// Nero images (.nrg): the disc's sectors first, then a list of chunks, then
// a footer at the very end: "NERO" and the chunk list's offset in 32 bits,
// or "NER5" and it in 64. DAOI/DAOX chunks describe disc-at-once tracks,
// ETNF/ETN2 track-at-once ones; all numbers are big-endian.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "container_track.h"
#include "data_track.h"

namespace quarrow {

// The chunk list is looked for in the file's last MiB only: real ones take
// a few hundred bytes.
inline constexpr std::size_t kNeroTailLimit = std::size_t{1} << 20;

// Whether the bytes end in a Nero footer.
bool HasNeroFooter(const std::uint8_t* tail, std::size_t size);

// The first data track of a Nero image, from tail: the image's last size
// bytes (all of them when the image is smaller than kNeroTailLimit) of
// fileSize in all.
ContainerParse ParseNeroImage(const std::uint8_t* tail, std::size_t size, std::uint64_t fileSize);

// The same from an open image; nothing when it has no Nero footer.
std::optional<ContainerParse> ReadNeroImage(std::FILE* file);

// FindDataTrack's parser: a file that ends in a Nero footer. Where its
// chunk list does not read, an .nrg is refused and a file of another name
// left to the sync rules.
std::optional<DataTrackSearch> ProbeNero(const ImageProbe& probe);

} // namespace quarrow
