#pragma once
// What a raw image tells about each of its sectors that no sector tells
// alone: whether the image was written with codes, and what the sectors
// beside one name themselves.

#include <cstdio>

#include "sector_check.h"

namespace quarrow {

// Sectors sampled, evenly across the file, to tell whether the image was
// written with codes.
inline constexpr unsigned kSectorsSampledForCodes = 64;

// Written when any sampled sector carries codes that hold; Absent when none
// does and some carry codes of zeros over their data; Written otherwise,
// so that codes of zeros never pass for sound unless the image shows it
// was saved without them.
ImageCodes SurveyImageCodes(std::FILE* file, SectorMode mode);

// The context for judging the sectors of the open raw image file: its
// survey, and neighbours' headers read from file (not owned; it must
// outlive the context). Reading a neighbour moves the file's position, so
// callers seek before each read of their own.
SectorContext ImageSectorContext(std::FILE* file, SectorMode mode);

} // namespace quarrow
