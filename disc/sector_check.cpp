#include "sector_check.h"

#include <algorithm>
#include <cstring>

#include "edc.h"
#include "sector_parity.h"

namespace quarrow {
namespace {

constexpr unsigned char kSyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr unsigned kHeader = 12;     // minutes, seconds, frames, mode
constexpr unsigned kSubheader = 16;  // Mode 2: file, channel, submode, coding; twice
constexpr unsigned kSubmodeForm2 = 0x20;
// P/Q parity ends the sector; the codes of Mode 1 and Mode 2 Form 1 begin
// at their EDC.
constexpr unsigned kMode1Edc = 2064;
constexpr unsigned kForm1Edc = 2072;
constexpr unsigned kForm2Edc = 2348;
// Enough rounds for any damage the product code can undo; a mend that has
// not held by then will not.
constexpr int kCorrectionRounds = 8;

// Where a sector's EDC sits and what it covers.
struct EdcPlace {
    unsigned from;
    unsigned at; // the EDC covers [from, at) and is stored at [at, at + 4)
};

bool IsForm2(const unsigned char* sector) {
    // The subheader is written twice; the form counts only when both agree.
    return (sector[kSubheader + 2] & kSubmodeForm2) != 0 && (sector[kSubheader + 6] & kSubmodeForm2) != 0;
}

EdcPlace EdcPlaceOf(const unsigned char* sector, SectorMode mode) {
    if (mode == SectorMode::Mode1) return {0, kMode1Edc};
    return IsForm2(sector) ? EdcPlace{kSubheader, kForm2Edc} : EdcPlace{kSubheader, kForm1Edc};
}

std::uint32_t StoredEdc(const unsigned char* sector, EdcPlace place) {
    const unsigned char* at = sector + place.at;
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

bool EdcHolds(const unsigned char* sector, EdcPlace place) {
    return ComputeEdc(sector + place.from, place.at - place.from) == StoredEdc(sector, place);
}

// Everything from the EDC to the end of the sector is zero.
bool CodesAbsent(const unsigned char* sector, EdcPlace place) {
    return std::all_of(sector + place.at, sector + kRawSectorSize, [](unsigned char byte) { return byte == 0; });
}

unsigned char Bcd(std::uint32_t value) {
    return static_cast<unsigned char>(((value / 10) << 4) | (value % 10));
}

void WriteAddress(unsigned char* at, std::uint32_t index) {
    const std::uint32_t address = index + kAddressOfSectorZero;
    at[0] = Bcd(address / 75 / 60);
    at[1] = Bcd(address / 75 % 60);
    at[2] = Bcd(address % 75);
}

bool AddressMatches(const unsigned char* sector, std::uint32_t index) {
    unsigned char expected[3];
    WriteAddress(expected, index);
    return std::memcmp(sector + kHeader, expected, sizeof expected) == 0;
}

// P and Q take turns mending single bytes until the EDC holds or nothing
// changes. Mode 2 leaves its header out of the parity: it is taken as zero.
bool Mend(unsigned char* sector, SectorMode mode, EdcPlace place) {
    unsigned char header[4];
    std::memcpy(header, sector + kHeader, sizeof header);
    if (mode == SectorMode::Mode2) std::memset(sector + kHeader, 0, sizeof header);
    bool holds = false;
    for (int round = 0; round < kCorrectionRounds; ++round) {
        const bool changedP = CorrectPCodewords(sector);
        const bool changedQ = CorrectQCodewords(sector);
        if (mode == SectorMode::Mode2) std::memcpy(sector + kHeader, header, sizeof header);
        holds = EdcHolds(sector, place);
        if (holds || (!changedP && !changedQ)) break;
        if (mode == SectorMode::Mode2) std::memset(sector + kHeader, 0, sizeof header);
    }
    if (mode == SectorMode::Mode2) std::memcpy(sector + kHeader, header, sizeof header);
    return holds;
}

} // namespace

SectorVerdict CheckSector(unsigned char* sector, std::uint32_t index, SectorMode mode) {
    // The sync pattern is the same in every sector: a wrong one is put back.
    bool mended = false;
    if (std::memcmp(sector, kSyncPattern, sizeof kSyncPattern) != 0) {
        std::memcpy(sector, kSyncPattern, sizeof kSyncPattern);
        mended = true;
    }

    const EdcPlace place = EdcPlaceOf(sector, mode);
    bool unprotected = false;
    if (!EdcHolds(sector, place)) {
        if (CodesAbsent(sector, place)) {
            unprotected = true;
        } else if (place.at == kForm2Edc || !Mend(sector, mode, place)) {
            return {SectorKind::Damaged, SectorFault::Codes};
        } else {
            mended = true;
        }
    }

    // In Mode 1 the codes cover the header too, so it is checked as mended.
    if (sector[kHeader + 3] != static_cast<unsigned char>(mode)) return {SectorKind::Damaged, SectorFault::Mode};
    if (!AddressMatches(sector, index)) return {SectorKind::Damaged, SectorFault::Address};
    if (unprotected) return {SectorKind::Unprotected, SectorFault::None};
    return {mended ? SectorKind::Repairable : SectorKind::Intact, SectorFault::None};
}

void WriteSectorHeader(unsigned char* sector, std::uint32_t index, SectorMode mode) {
    std::memcpy(sector, kSyncPattern, sizeof kSyncPattern);
    WriteAddress(sector + kHeader, index);
    sector[kHeader + 3] = static_cast<unsigned char>(mode);
}

void WriteSectorCodes(unsigned char* sector, SectorMode mode) {
    const EdcPlace place = EdcPlaceOf(sector, mode);
    const std::uint32_t edc = ComputeEdc(sector + place.from, place.at - place.from);
    for (unsigned i = 0; i < 4; ++i) sector[place.at + i] = static_cast<unsigned char>(edc >> (8 * i));
    if (place.at == kForm2Edc) return; // Form 2 has no parity
    if (mode == SectorMode::Mode1) {
        std::memset(sector + kMode1Edc + 4, 0, 8); // the 8 zero bytes before the parity
        WriteSectorParity(sector);
        return;
    }
    unsigned char header[4];
    std::memcpy(header, sector + kHeader, sizeof header);
    std::memset(sector + kHeader, 0, sizeof header);
    WriteSectorParity(sector);
    std::memcpy(sector + kHeader, header, sizeof header);
}

unsigned char* WholeSector(unsigned char* stored, std::uint32_t storedSize, std::uint32_t index, SectorMode mode,
                           unsigned char (&scratch)[kRawSectorSize]) {
    if (storedSize >= kRawSectorSize) return stored;
    const std::uint32_t missing = kRawSectorSize - storedSize;
    WriteSectorHeader(scratch, index, mode);
    std::memcpy(scratch + missing, stored, storedSize);
    return scratch;
}

} // namespace quarrow
