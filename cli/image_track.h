#pragma once
// What the command line says about an image's data track: the notes of
// finding it (a name matched under another case), why there is none, and
// what was tried when nothing told the layout.

#include <optional>
#include <string>

#include "data_track.h"

namespace quarrow::cli {

// Finds the data track of image and puts its notes on stderr; on failure
// puts the reason there and returns nothing.
std::optional<DataTrack> FindAndReportTrack(const std::string& image);

// For a failure to read an image whose layout nothing told: the kinds
// tried, to append to the message. Empty for a recognised track.
std::string WhatWasTried(bool recognised);
// The same of a track found; for one a descriptor gave (a cue sheet may
// put MODE1/2352 on a plain image, or name itself), which file was read
// and how, as the descriptor had it.
std::string WhatWasTried(const DataTrack& track);

} // namespace quarrow::cli
