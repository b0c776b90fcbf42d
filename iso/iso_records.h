#pragma once
// The on-disc structures of ECMA-119 that the walk reads.

#include <cstdint>
#include <span>
#include <string_view>

namespace quarrow {

inline constexpr std::uint32_t kLogicalSectorSize = 2048;
inline constexpr std::uint32_t kPrimaryVolumeOffset = 16 * kLogicalSectorSize;
inline constexpr std::uint32_t kMinimumRecordLength = 34; // 33 fixed bytes and a 1-byte identifier

struct PrimaryVolume {
    bool isPrimary = false;     // Volume Descriptor Type is 1
    bool hasIdentifier = false; // Standard Identifier is "CD001"
    std::uint32_t rootLocation = 0;
    std::uint32_t rootDataLength = 0;
    std::uint32_t volumeSpaceSize = 0; // logical sectors the volume spans
    // The path tables: one size for all four copies; a location of 0 means
    // the optional copy is absent.
    std::uint32_t pathTableSize = 0;
    std::uint32_t pathTableL = 0;
    std::uint32_t optionalPathTableL = 0;
    std::uint32_t pathTableM = 0;
    std::uint32_t optionalPathTableM = 0;
};

// descriptor: the 2048 bytes of logical sector 16.
PrimaryVolume DecodePrimaryVolume(const unsigned char* descriptor);

struct DirectoryRecord {
    std::uint8_t length = 0;
    std::uint32_t location = 0;
    std::uint32_t dataLength = 0;
    std::uint8_t flags = 0;
    std::string_view identifier;
    // What follows the identifier (and the byte that pads an even-length
    // one) up to the record's end: the System Use field.
    std::span<const unsigned char> systemUse;

    bool IsDirectory() const { return (flags & 0x02) != 0; }
    // More records of the same file follow, each with the next extent of
    // its data (a file of several extents; directories have one).
    bool HasMoreExtents() const { return !IsDirectory() && (flags & 0x80) != 0; }
    // Logical offset of the extent, or false when it lies beyond 4 GiB.
    bool ExtentOffset(std::uint32_t& offset) const;
};

enum class RecordStatus { Record, EndOfSector, Malformed };

// Decodes the record at bytes[0] with available bytes left in its sector.
// EndOfSector: no length byte remains or it is 0 (padding up to the next
// sector). Malformed: shorter than 34 bytes, shorter than its identifier,
// or running past the end of its sector.
RecordStatus DecodeDirectoryRecord(const unsigned char* bytes, std::uint32_t available,
                                   DirectoryRecord& record);

} // namespace quarrow
