#pragma once
// Where an image's first data track lies, whatever holds it: a plain or raw
// image, or a descriptor (cue sheet, CloneCD, ...) naming the file of sectors.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_source.h"
#include "file_reader.h"

namespace quarrow {

// The first data track of an image: the file that holds its sectors, where
// its sector 0 begins there and how the user data sits in each sector.
struct DataTrack {
    std::string path;          // the file of sectors (UTF-8)
    std::uint64_t start = 0;   // byte offset of sector 0 in that file
    SectorLayout layout = kPlainIsoLayout;
    std::uint64_t sectors = 0; // sectors of the track; 0: up to the end of the file
    int number = 0;            // the track's number, where a descriptor gives it; 0: unsaid
    // The disc sector the track's sector 0 is, where a descriptor says;
    // unset, its sectors' headers tell (see ImageSectorContext).
    std::optional<std::uint32_t> firstAddress;
    std::string kind;          // what the image was read as, for messages: "cue sheet", "raw image", ...
    // What the user should hear, e.g. that a name in a descriptor was found
    // under another letter case. The core never prints: the front ends do.
    std::vector<std::string> notes;
    // False when nothing told the layout (no descriptor, sync pattern or
    // volume descriptor): the file is read as a plain image on the chance.
    bool recognised = true;
    // The file is an ECM image: the sectors are unpacked as read, their
    // sync, header and codes rebuilt, so the codes prove nothing.
    bool ecmPacked = false;
    // The file is a CHD image: its hunks are unpacked as read, each held to
    // its CRC where the map keeps one; chdman took out the sync and parity
    // that rebuild, so the codes of a compressed one are not checked.
    bool chdPacked = false;
    // With chdPacked: its map keeps a CRC of every hunk (a compressed CHD's
    // does); without, chdman stored the sectors as they were, codes and all.
    bool chdHunkCrcs = false;
};

struct DataTrackSearch {
    std::optional<DataTrack> track;
    std::string error; // without a track: why, naming what was tried
};

// What one container parser is shown of the file the user named.
struct ImageProbe {
    const std::string& path;
    std::FILE* file; // open for binary reading; parsers may seek it
    std::uint64_t size;
    const std::vector<unsigned char>& head; // its first bytes, up to kProbeHeadSize
};
inline constexpr std::size_t kProbeHeadSize = 64 * 1024;

// A container parser: nothing when the file is not of its kind; otherwise
// the track, or an error that says what is wrong with the container.
using ContainerParser = std::optional<DataTrackSearch> (*)(const ImageProbe& probe);

// Works out the first data track of the image the user named, trying each
// kind of container in turn, then raw and plain sectors. An error only when
// the file cannot be read or a descriptor is faulty.
DataTrackSearch FindDataTrack(const std::string& imagePath);

// Names of the kinds FindDataTrack tries, in order, for messages.
std::string KindsTried();

// Opens a reader of the track's user data; null when its file cannot be
// opened. Checked reading applies where the sectors carry codes.
std::unique_ptr<FileReader> OpenTrackReader(const DataTrack& track, SectorReading reading);

// The track's file, positioned nowhere in particular; null on failure.
std::FILE* OpenTrackFile(const DataTrack& track);

// The bytes of the track's file as its start and sectors count them: an
// ECM file's unpacked ones. Null, with error saying why, on failure.
std::unique_ptr<ByteSource> OpenTrackBytes(const DataTrack& track, std::string& error);

// For a track a descriptor names the file of: whether that file is ECM,
// told by its magic whatever its name (a sheet may name game.bin.ecm), set
// in ecmPacked; its size as the descriptor's offsets count it (unpacked).
// Nothing, with error saying why, when it cannot be read.
std::optional<std::uint64_t> TakeNamedFile(DataTrack& track, std::string& error);

} // namespace quarrow
