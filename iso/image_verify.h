#pragma once
// Checks every sector of a raw image by its own error codes and tells what
// each sector that is not intact belongs to.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data_track.h"
#include "iso_extract.h"
#include "progress.h"
#include "sector_check.h"
#include "sector_owners.h"

namespace quarrow {

enum class VerifyStatus {
    Done,       // every sector was judged (or the image has no codes to judge by)
    CannotOpen, // the image is missing or not a file
    ReadFailed, // reading the image failed part way
    Stopped,    // stopRequested said so
};

struct VerifyOptions {
    // Sectors judged so far and in all: at most every 100 ms, and once at
    // the end.
    ProgressCallback progress;
    // Polled between blocks of sectors.
    std::function<bool()> stopRequested;
    // The paths an import takes (as the walk gives them); none: every one.
    // Sets SectorOwner::imported.
    PathFilter imports;
};

struct SectorCounts {
    std::uint64_t intact = 0;
    std::uint64_t repairable = 0;
    std::uint64_t damaged = 0; // missing and incomplete sectors included
    std::uint64_t unprotected = 0;

    std::uint64_t Total() const { return intact + repairable + damaged + unprotected; }
};

// A run of consecutive sectors, other than intact ones, with one verdict and
// one set of owners.
struct VerifyFinding {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    SectorVerdict verdict;
    std::size_t span = 0; // into VerifyResult::owners.Spans(); meaningful when ownersKnown
};

// Findings listed at most; beyond, they are only counted. Only an image
// damaged sector by sector, every other sector, ever reaches it.
inline constexpr std::size_t kMaxFindings = 100000;

struct VerifyResult {
    VerifyStatus status = VerifyStatus::Done;
    std::string error;              // with CannotOpen: why, when a descriptor or the image is at fault
    std::string kind;               // what the image was read as ("cue sheet", "raw image", ...)
    std::vector<std::string> notes; // what finding the data track met (data_track.h)
    bool recognised = true;         // false: nothing told the layout (DataTrack::recognised)
    SectorLayout layout = kPlainIsoLayout;
    bool sectorCodes = false; // a raw image; a plain one is not read further
    bool ecmPacked = false;   // packed without its codes (ECM): only its checksum is checked
    std::string ecmDamage;    // with ecmPacked: why it does not unpack to its checksum; empty when it does
    bool chdPacked = false;   // a CHD image whose sectors' codes are not judged (chd_image.h)
    bool chdHunkCrcs = false; // with chdPacked: each hunk held to its CRC, the whole to its SHA-1
    std::string chdDamage;    // with chdPacked: the hunk that fails, or the SHA-1; empty when sound
    SectorMode mode = SectorMode::Mode1;
    std::uint64_t imageSectors = 0; // raw sectors of the track in its file, a final partial one included
    // The primary descriptor's Volume Space Size; none when the descriptor
    // cannot be read, and then every sector of the file is judged (and
    // sector 16 at least, missing from a shorter file).
    std::optional<std::uint32_t> volumeSectors;
    bool ownersKnown = false;
    ExtractResult walkResult = ExtractOk; // what the directory walk met, when owners are known
    SectorCounts counts;
    // Sectors of the file behind the volume that nothing owns: counted, never
    // judged. What a file, folder or path table owns there is judged.
    std::uint64_t afterVolume = 0;
    // Sectors the volume's records place past the data track, where its
    // descriptor gives it a length: a later track holds them (a video CD's
    // MPEG, a second data track), so they are not judged, only counted, and
    // the files and folders there are listed (indices into owners). What an
    // import takes is judged there all the same: it is missing.
    std::uint64_t trackSectors = 0; // the descriptor's length of the data track; 0: none given
    int trackNumber = 0;            // the data track's number, where the descriptor gives it
    std::uint64_t outsideTrack = 0;
    std::vector<std::uint32_t> ownersOutsideTrack;
    SectorOwnerMap owners;
    std::vector<VerifyFinding> findings; // in sector order
    std::uint64_t findingsLeftOut = 0;   // beyond kMaxFindings
};

// Whether a verify found the image whole: every sector judged intact, the
// volume where its sectors say, and an ECM stream matching its checksum.
// An image whose volume cannot be found cannot be imported, however sound
// its sectors.
bool VerifiedSound(const VerifyResult& result);

// Opens the image (UTF-8 path) and judges the sectors of its volume.
VerifyResult VerifyImage(const std::string& imagePath, const VerifyOptions& options = {});

} // namespace quarrow
