#pragma once
// Tells raw sectors from plain ones, their size, mode and where the first
// one begins, from many sectors rather than one.

#include <cstdint>
#include <cstdio>

#include <optional>

#include "byte_source.h"
#include "data_track.h"
#include "file_reader.h"

namespace quarrow {

// How far into a file a header or pregap before the data track is looked for.
inline constexpr std::uint64_t kTrackSearchWindow = 4u << 20;

struct DetectedLayout {
    SectorLayout layout = kPlainIsoLayout;
    std::uint64_t start = 0; // byte offset of sector 0
    // False when neither a sync pattern nor a volume descriptor told the
    // layout: the file is taken as a plain image on the chance.
    bool recognised = false;
};

// Looks at the sync pattern and header of a sample of sectors across the
// file (size bytes), for 2352- and 2448-byte strides, the file size against
// both, and the volume descriptor at sector 16 read raw and plain. The mode
// is the one the sampled sectors' codes hold under, the mode byte counting
// only where no codes are stored.
DetectedLayout DetectSectorLayout(std::FILE* file, std::uint64_t size);
// The same over any bytes, e.g. an unpacked ECM stream.
DetectedLayout DetectSectorLayout(ByteSource& bytes);

// The mode of a raw track whose stride and start are known (a descriptor
// said so), judged from its sectors' codes as above; nothing when neither
// codes nor mode bytes tell.
std::optional<SectorMode> DetectSectorMode(std::FILE* file, std::uint64_t size, std::uint64_t start,
                                           std::uint32_t sectorSize);
std::optional<SectorMode> DetectSectorMode(ByteSource& bytes, std::uint64_t start, std::uint32_t sectorSize);

// The layout of raw sectors of a stride of 2352 or 2448 bytes and a mode.
SectorLayout RawLayoutOf(std::uint32_t stride, SectorMode mode);

// The same for a track found through a descriptor, whose file is not open
// (an ECM file's unpacked bytes).
std::optional<SectorMode> ModeOfTrack(const DataTrack& track);

} // namespace quarrow
