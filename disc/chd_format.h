#pragma once
// CHD ("MComprHD"), MAME's compressed hunks of data, version 5, as chdman
// createcd writes a CD: a header of 124 bytes (big-endian), the hunk map,
// the metadata chain whose CHT2 (or older CHTR) entries give the tracks, and
// the hunks, each hunkBytes of CD frames of 2448 bytes (2352 of sector,
// 96 of subcode). chdman pads every track to a multiple of 4 frames.
// This reads only the layout; chd_image unpacks the hunks.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_source.h"

namespace quarrow {

inline constexpr std::uint32_t kChdFrameSize = 2448;
inline constexpr std::uint32_t kChdSectorBytes = 2352;
inline constexpr std::uint32_t kChdSubcodeBytes = 96;
inline constexpr std::uint32_t kChdTrackPadding = 4;
inline constexpr std::size_t kChdHeaderSize = 124;

// Whether the bytes begin with CHD's magic.
bool IsChdImage(const unsigned char* head, std::size_t size);

constexpr std::uint32_t ChdTag(const char (&tag)[5]) {
    return std::uint32_t{static_cast<unsigned char>(tag[0])} << 24 |
           std::uint32_t{static_cast<unsigned char>(tag[1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(tag[2])} << 8 | static_cast<unsigned char>(tag[3]);
}

struct ChdHeader {
    std::uint32_t version = 0;
    std::array<std::uint32_t, 4> compressors{}; // codec tags; 0: none
    std::uint64_t logicalBytes = 0;
    std::uint64_t mapOffset = 0;
    std::uint64_t metaOffset = 0;
    std::uint32_t hunkBytes = 0;
    std::uint32_t unitBytes = 0;
    std::array<unsigned char, 20> rawSha1{};
    std::array<unsigned char, 20> sha1{};
    std::array<unsigned char, 20> parentSha1{};
    std::uint32_t hunkCount = 0;

    bool Compressed() const { return compressors[0] != 0; }
    bool NeedsParent() const;
};

// How one hunk is stored.
enum class ChdHunkKind : std::uint8_t {
    Codec,        // compressed with compressors[codec]
    Uncompressed, // hunkBytes as they are
    Zeros,        // not stored (an uncompressed map's 0): all zeros
    Self,         // the same bytes as an earlier hunk (offset is its number)
    Parent,       // in the parent image
};

struct ChdHunk {
    ChdHunkKind kind = ChdHunkKind::Zeros;
    std::uint8_t codec = 0;
    std::uint32_t length = 0; // stored bytes
    std::uint64_t offset = 0; // where in the file; with Self the hunk, with Parent the unit
    std::uint16_t crc = 0;    // CRC-16 of the unpacked hunk
    bool hasCrc = false;      // an uncompressed map keeps none
};

// The header; nothing, with error saying why, where it is not one this
// reads (version 3 and 4 are named so).
std::optional<ChdHeader> ParseChdHeader(const unsigned char* bytes, std::size_t size, std::uint64_t fileSize,
                                        std::string& error);

// The hunk map, every entry held to the file: stored hunks inside it,
// after the header, clear of the map and of each other.
std::optional<std::vector<ChdHunk>> ReadChdMap(ByteSource& file, const ChdHeader& header, std::string& error);

// CRC-16 (CCITT, from 0xFFFF) as CHD takes it of hunks and the map.
std::uint16_t ChdCrc16(const unsigned char* bytes, std::size_t size);

enum class ChdTrackType : std::uint8_t { Mode1, Mode1Raw, Mode2, Mode2Form1, Mode2Form2, Mode2Mix, Mode2Raw, Audio };

struct ChdTrack {
    int number = 0;
    ChdTrackType type = ChdTrackType::Audio;
    std::string typeName;
    bool subcode = false;         // SUBTYPE other than NONE
    std::uint32_t frames = 0;     // as the metadata says, the stored pregap included
    std::uint32_t pregap = 0;
    bool pregapStored = false;    // PGTYPE V...: the pregap's frames are in the hunks
    std::uint64_t firstFrame = 0; // where the track's frames begin in the hunks
};

// The tracks, in order, from the metadata chain; the chain is followed
// within the file and at most once through each entry.
std::optional<std::vector<ChdTrack>> ReadChdTracks(ByteSource& file, const ChdHeader& header, std::string& error);

// Bytes of a track type's sectors as stored at the start of each frame.
std::uint32_t ChdTrackDataSize(ChdTrackType type);

} // namespace quarrow
