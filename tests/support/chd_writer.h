#pragma once
// CHD fixtures: chdman's own (mame-tools) from a cue sheet and its file,
// and a hunk of one spoilt in place by a sound cdzl hunk of other bytes,
// which unpacks cleanly but not to its CRC, or to more than the hunk holds.

#include <cstdint>
#include <string>

#include "image_writer.h"

namespace quarrow::test {

// chdman createcd run in folder on game.cue (sheet) and game.bin (bin);
// codec empty for chdman's default mix. The CHD's bytes; empty on failure.
// chdman 0.251 writes a map it cannot read itself for images of fewer than
// 10 hunks (80 frames): fixtures are made larger than that.
Bytes ChdmanCreateCd(const std::string& chdman, const std::string& folder, const std::string& sheet, const Bytes& bin,
                     const std::string& codec);

// Hunk hunk of a CHD made with cdzl replaced, within its stored bytes, by
// one that unpacks to zeros: extra more than the hunk's sector bytes.
// False where the replacement does not fit.
bool ReplaceCdzlHunk(Bytes& chd, std::uint32_t hunk, std::size_t extra = 0);

} // namespace quarrow::test
