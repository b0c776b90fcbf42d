#pragma once
// Cue sheets: the text beside a .bin that says which file holds which track.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_track.h"

namespace quarrow {

struct CueFile {
    std::string name; // as the sheet writes it
    std::string type; // BINARY, MOTOROLA, WAVE, ... in capitals
};

struct CueTrack {
    int number = 0;
    std::string mode;  // MODE1/2352, AUDIO, ... in capitals
    std::size_t file = 0; // into CueSheet::files
    std::optional<std::uint64_t> index0; // frames from the start of its file
    std::optional<std::uint64_t> index1;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
};

struct CueParse {
    CueSheet sheet;
    std::string error; // the first fault, with its line; empty when the sheet reads
};

// Reads the sheet's text: a UTF-8 byte order mark, CRLF or LF, keywords in
// any case, names quoted or not. Commands it does not need are passed over.
CueParse ParseCueSheet(std::string_view text);

// Whether the text begins as a cue sheet does (its first command is one a
// sheet has), for sheets whose name does not end in .cue.
bool LooksLikeCueSheet(std::string_view text);

// A cue sheet's first data track, when the file is a cue sheet.
std::optional<DataTrackSearch> ProbeCueSheet(const ImageProbe& probe);

} // namespace quarrow
