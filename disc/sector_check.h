#pragma once
// Judging a raw 2352-byte CD sector by its own error codes, and writing
// those codes.

#include <cstdint>
#include <functional>
#include <optional>

namespace quarrow {

inline constexpr std::uint32_t kRawSectorSize = 2352;
// Sector 0 of a disc's data track sits 2 seconds (150 frames) into it.
inline constexpr std::uint32_t kAddressOfSectorZero = 150;

// The mode of a raw image's data track, as its sectors' mode byte says.
enum class SectorMode : std::uint8_t {
    Mode1 = 1,
    Mode2 = 2, // XA: Form 1 sectors, or Form 2 where the subheader says so
};

enum class SectorKind : std::uint8_t {
    Intact,      // the EDC holds over the bytes as they are
    Repairable,  // mended: the P and Q parity put right what the EDC found wrong
    Damaged,     // wrong beyond what the codes can put right
    Unprotected, // no codes to judge by: EDC and parity are all zero, in an image saved without them
};

// Why a sector is damaged.
enum class SectorFault : std::uint8_t {
    None,
    Codes,      // the EDC fails and the parity cannot mend it
    Address,    // the header names another sector: the image is shifted or spliced
    Mode,       // the header's mode byte is not the image's
    Incomplete, // the image ends inside the sector
    Missing,    // the image ends before the sector
    Unpacked,   // the packed image's block that holds it does not unpack to its checksum
};

struct SectorVerdict {
    SectorKind kind = SectorKind::Intact;
    SectorFault fault = SectorFault::None;

    friend bool operator==(const SectorVerdict&, const SectorVerdict&) = default;
};

// Whether an image was written with its sector codes, as a sample of its
// sectors tells: one sector alone cannot.
enum class ImageCodes : std::uint8_t {
    Written, // codes of zeros over data that is not are a hole: the sector is damaged
    Absent,  // saved without codes as a whole: such sectors are unprotected
};

// What is known of a sector beyond its own bytes.
struct SectorContext {
    ImageCodes codes = ImageCodes::Written;
    // Puts the first 16 bytes (sync and header) of the sector at index, as
    // the image holds them, at header; false where the image has none. Asked
    // only of the neighbours of a Mode 2 sector whose header alone is wrong
    // by one address byte: a neighbour that names a sector as far off shows
    // the image shifted, not a byte spoilt. Unset: the sector stands alone.
    std::function<bool(std::uint32_t index, unsigned char* header)> readHeader;
    // The disc sector the track's sector 0 is: a data track behind audio
    // begins far from sector 0, and its headers name where it lies. The
    // index handed to CheckSector and WholeSector, and to readHeader, is
    // the disc sector: the track's own index plus this.
    std::uint32_t firstAddress = 0;
};

// Judges the sector that sits at index in an image of the given mode. A
// repairable sector is mended in place, so its user data can be used; a
// sector the codes cannot mend is left as it was read. A Mode 2 Form 2
// sector has an optional EDC and no parity, so it is intact, unprotected
// (no EDC) or damaged.
SectorVerdict CheckSector(unsigned char* sector, std::uint32_t index, SectorMode mode,
                          const SectorContext& context);

// The sector index a raw sector's header names (address 150 is sector 0);
// none where its address bytes are no BCD address.
std::optional<std::int64_t> SectorNamedBy(const unsigned char* sector);

// What one sector shows of the image's codes, for the sample that decides
// ImageCodes.
enum class CodesSeen : std::uint8_t {
    Holding, // codes that are not all zero, and the EDC holds
    Zero,    // codes of zeros over data they do not fit (Form 2, whose EDC is optional, aside)
    Unknown, // anything else: a damaged sector, or one of zeros whose codes are zero too
};
CodesSeen SeeSectorCodes(const unsigned char* sector, SectorMode mode);

// For image writers: the sync pattern, the address of index and the mode
// byte; then, once the subheader and user data are in place, the EDC and
// parity of a Mode 1 or Mode 2 Form 1 sector.
void WriteSectorHeader(unsigned char* sector, std::uint32_t index, SectorMode mode);
void WriteSectorCodes(unsigned char* sector, SectorMode mode);
// The P and Q parity alone, over the header, data and EDC as they are; a
// Mode 2 sector's taken with its header as zeros.
void WriteParityOver(unsigned char* sector, SectorMode mode);
// The 12 bytes of sync pattern every raw sector begins with.
void WriteSectorSync(unsigned char* sector);

// A stored sector as the 2352 bytes CheckSector judges: a raw or
// subchannel one in place, a headerless (2336-byte) one copied into
// scratch behind the sync and header its place and mode give.
unsigned char* WholeSector(unsigned char* stored, std::uint32_t storedSize, std::uint32_t index, SectorMode mode,
                           unsigned char (&scratch)[kRawSectorSize]);

} // namespace quarrow
