#pragma once
// What a disc image's descriptor (Nero's chunk list, Alcohol's .mds) says of
// the disc's first data track, and the sector formats such descriptors name.

#include <cstdint>
#include <optional>
#include <string>

#include "data_track.h"
#include "file_reader.h"
#include "sector_check.h"

namespace quarrow {

// How a track's sectors are stored in the image file.
enum class StoredSectors : std::uint8_t {
    UserData,        // 2048 bytes: Mode 1 or Mode 2 Form 1 user data alone
    Mode2NoSync,     // 2336 bytes: Mode 2 without sync and header, user data at 8
    RawMode1,        // 2352 bytes, user data at 16
    RawMode2,        // 2352 bytes, user data at 24
    RawMode1Sub,     // 2448 bytes: raw Mode 1 and 96 bytes of subchannel
    RawMode2Sub,     // 2448 bytes: raw Mode 2 and 96 bytes of subchannel
};

struct ContainerTrack {
    std::uint64_t start = 0; // byte offset of the track's sector 0 in the image file
    StoredSectors stored = StoredSectors::UserData;
    std::uint64_t sectors = 0; // the track's length as the descriptor gives it; 0 when unsaid
    int number = 0;            // the track's number on the disc
};

// A descriptor read: the track, or why there is none.
struct ContainerParse {
    std::optional<ContainerTrack> track;
    std::string error;
    // The image file the descriptor names (Alcohol); empty when the data
    // sit in the descriptor's own file or its namesake.
    std::string dataFile;
};

// Bytes a sector takes in the file, and where its user data begin.
std::uint32_t StoredSectorSize(StoredSectors stored);
std::uint32_t StoredDataOffset(StoredSectors stored);
// The mode of the sectors' header (UserData counts as Mode 1).
SectorMode StoredMode(StoredSectors stored);
SectorLayout LayoutOf(StoredSectors stored);

// The data track a descriptor gave, as FindDataTrack tells it, its mode
// as its sectors' codes tell (TakeModeFromCodes).
DataTrack TrackOf(const std::string& path, const ContainerTrack& track, const char* kind);

// Steps of the descriptors that give each track by where it begins (cue
// sheets, CloneCD's .ccd). named names the descriptor in messages: "the cue
// sheet /games/tr.cue". Each is false, with error saying why, where the
// descriptor contradicts itself or its image.

// The next track begins after this one: the sectors from first up to next.
bool NextTrackBeginsAfter(const std::string& named, int number, std::uint64_t first, int nextNumber,
                          std::uint64_t next, std::uint64_t& sectors, std::string& error);
// The track starts inside its file, not at or past the end. at is where the
// descriptor puts it, in its own unit: "at byte 1234", "at sector 0".
bool TrackStartsInsideFile(const std::string& named, int number, const std::string& at, const std::string& path,
                           std::uint64_t start, std::uint64_t fileSize, std::string& error);
// The codes tell the mode: descriptors often say Mode 2 of a Mode 1 disc,
// or the reverse, so a raw track (with subchannel or without) takes the
// mode its sectors' codes hold.
// Other layouts stay as they are.
void TakeModeFromCodes(DataTrack& track);

} // namespace quarrow
