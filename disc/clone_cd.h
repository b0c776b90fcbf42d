#pragma once
// CloneCD images: a .ccd descriptor beside the .img of raw 2352-byte
// sectors (and a .sub of subchannel data, which is not needed).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_track.h"

namespace quarrow {

struct CloneCdTrack {
    int number = 0;
    int mode = 0;                        // 0 audio, 1 Mode 1, 2 Mode 2
    std::optional<std::int64_t> index0; // sectors from the start of the .img
    std::optional<std::int64_t> index1;
};

struct CloneCdParse {
    std::vector<CloneCdTrack> tracks; // in the order of their numbers
    std::string error;
};

// Reads the .ccd text: [TrackN] sections with MODE= and INDEX n= lines.
// Other sections ([Disc], [Session n], [Entry n]) are not needed.
CloneCdParse ParseCloneCd(std::string_view text);

// The data track of a CloneCD image, when the file is its .ccd or an .img
// with a .ccd beside it.
std::optional<DataTrackSearch> ProbeCloneCd(const ImageProbe& probe);

} // namespace quarrow
