#include "sector_check.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "byte_order.h"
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
    return LittleEndian32(sector + place.at);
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

std::optional<std::int64_t> IndexNamedBy(const unsigned char* address) {
    std::int64_t frames = 0;
    const std::int64_t limits[3] = {100, 60, 75};
    for (int i = 0; i < 3; ++i) {
        const unsigned high = address[i] >> 4;
        const unsigned low = address[i] & 0x0F;
        if (high > 9 || low > 9 || high * 10 + low >= limits[i]) return std::nullopt;
        frames = frames * limits[i] + high * 10 + low;
    }
    return frames - kAddressOfSectorZero;
}

// Past this many P codewords with two wrong bytes or more (at least 122
// wrong bytes), a sector is given up before the rounds. Noise leaves about
// 77 of the 86 so; damage the rounds do mend (random bytes, bursts, bytes
// down columns, 500,000 tries) left at most 44.
constexpr unsigned kPCodewordsBeyondHope = 60;

// P and Q take turns mending single bytes until the EDC holds or nothing
// changes. Mode 2 leaves its header out of the parity: it is taken as zero.
// A failed mend leaves the sector part changed: the caller puts it back.
bool Mend(unsigned char* sector, SectorMode mode, EdcPlace place) {
    unsigned char header[4];
    std::memcpy(header, sector + kHeader, sizeof header);
    if (mode == SectorMode::Mode2) std::memset(sector + kHeader, 0, sizeof header);
    bool holds = false;
    if (CountPCodewordsBeyondOneError(sector) <= kPCodewordsBeyondHope) {
        for (int round = 0; round < kCorrectionRounds; ++round) {
            const bool changedP = CorrectPCodewords(sector);
            const bool changedQ = CorrectQCodewords(sector);
            if (mode == SectorMode::Mode2) std::memcpy(sector + kHeader, header, sizeof header);
            holds = EdcHolds(sector, place);
            if (holds || (!changedP && !changedQ)) break;
            if (mode == SectorMode::Mode2) std::memset(sector + kHeader, 0, sizeof header);
        }
    }
    if (mode == SectorMode::Mode2) std::memcpy(sector + kHeader, header, sizeof header);
    return holds;
}

// The subheader is written twice and the EDC covers both copies: where they
// differ, the copy that makes the EDC hold is the one mastered.
bool TakeSoundSubheaderCopy(unsigned char* sector) {
    constexpr unsigned kCopy = 4;
    if (std::memcmp(sector + kSubheader, sector + kSubheader + kCopy, kCopy) == 0) return false;
    unsigned char both[2 * kCopy];
    std::memcpy(both, sector + kSubheader, sizeof both);
    for (const unsigned copy : {0u, kCopy}) {
        std::memcpy(sector + kSubheader, both + copy, kCopy);
        std::memcpy(sector + kSubheader + kCopy, both + copy, kCopy);
        if (EdcHolds(sector, EdcPlaceOf(sector, SectorMode::Mode2))) return true;
    }
    std::memcpy(sector + kSubheader, both, sizeof both);
    return false;
}

// A sector of the other mode, whole by its own codes, whose mode byte says so.
bool OfTheOtherMode(const unsigned char* sector, SectorMode mode) {
    const SectorMode other = mode == SectorMode::Mode1 ? SectorMode::Mode2 : SectorMode::Mode1;
    return sector[kHeader + 3] == static_cast<unsigned char>(other) && EdcHolds(sector, EdcPlaceOf(sector, other));
}

// A neighbour of the sector at index names a sector as far from itself as
// this one's header does: a run of sectors shifted, not one header spoilt.
bool NeighbourShiftedAlike(std::uint32_t index, std::int64_t shift, const SectorContext& context) {
    if (!context.readHeader) return false;
    for (const std::int64_t neighbour : {std::int64_t{index} - 1, std::int64_t{index} + 1}) {
        if (neighbour < 0 || neighbour > UINT32_MAX) continue;
        unsigned char head[kSubheader];
        if (!context.readHeader(static_cast<std::uint32_t>(neighbour), head)) continue;
        const std::optional<std::int64_t> named = IndexNamedBy(head + kHeader);
        if (named && *named - neighbour == shift) return true;
    }
    return false;
}

// No code covers a Mode 2 header. One wrong byte in it (or in the sync
// before it) over data whose EDC holds is a spoilt byte, and the header is
// written again; a header that names another sector as its neighbours do,
// or is wrong in more places, shows a shifted or spliced image.
SectorVerdict JudgeMode2Header(unsigned char* sector, const unsigned char* headAsRead, std::uint32_t index,
                               const SectorContext& context, bool mended) {
    unsigned char expected[kSubheader];
    WriteSectorHeader(expected, index, SectorMode::Mode2);
    if (std::memcmp(sector + kHeader, expected + kHeader, 4) == 0) {
        return {mended ? SectorKind::Repairable : SectorKind::Intact, SectorFault::None};
    }
    int wrong = 0;
    for (unsigned i = 0; i < kSubheader; ++i) wrong += headAsRead[i] != expected[i] ? 1 : 0;
    const bool modeWrong = sector[kHeader + 3] != static_cast<unsigned char>(SectorMode::Mode2);
    if (wrong == 1) {
        const std::optional<std::int64_t> named = IndexNamedBy(sector + kHeader);
        if (modeWrong || !named || !NeighbourShiftedAlike(index, *named - index, context)) {
            std::memcpy(sector + kHeader, expected + kHeader, 4);
            return {SectorKind::Repairable, SectorFault::None};
        }
    }
    return {SectorKind::Damaged, modeWrong ? SectorFault::Mode : SectorFault::Address};
}

} // namespace

std::optional<std::int64_t> SectorNamedBy(const unsigned char* sector) {
    return IndexNamedBy(sector + kHeader);
}

SectorVerdict CheckSector(unsigned char* sector, std::uint32_t index, SectorMode mode,
                          const SectorContext& context) {
    // The sector as read: what a sector the codes cannot mend is handed on as.
    unsigned char asRead[kRawSectorSize];
    bool saved = false;
    const auto save = [&] {
        if (!saved) std::memcpy(asRead, sector, sizeof asRead);
        saved = true;
    };
    const auto damaged = [&](SectorFault fault) {
        if (saved) std::memcpy(sector, asRead, sizeof asRead);
        return SectorVerdict{SectorKind::Damaged, fault};
    };

    // The sync pattern is the same in every sector: a wrong one is put back.
    unsigned char headAsRead[kSubheader];
    std::memcpy(headAsRead, sector, sizeof headAsRead);
    bool mended = false;
    if (std::memcmp(sector, kSyncPattern, sizeof kSyncPattern) != 0) {
        save();
        std::memcpy(sector, kSyncPattern, sizeof kSyncPattern);
        mended = true;
    }

    const EdcPlace place = EdcPlaceOf(sector, mode);
    bool unprotected = false;
    if (!EdcHolds(sector, place)) {
        save();
        if (CodesAbsent(sector, place)) {
            // Form 2's EDC is optional; elsewhere codes of zeros are a hole
            // unless the whole image was saved without them. A Form 2 sector
            // whose Form 1 codes are zero as well looks exactly like a Form 1
            // hole whose subheader was spoilt into Form 2: called damage, as
            // calling it sound could hand on wrong bytes as good ones.
            const bool hole = place.at != kForm2Edc || CodesAbsent(sector, EdcPlace{kSubheader, kForm1Edc});
            if (hole && context.codes == ImageCodes::Written) return damaged(SectorFault::Codes);
            unprotected = true;
        } else if (OfTheOtherMode(sector, mode)) {
            return damaged(SectorFault::Mode);
        } else if (mode == SectorMode::Mode2 && TakeSoundSubheaderCopy(sector)) {
            mended = true;
        } else if (place.at == kForm2Edc || !Mend(sector, mode, place)) {
            return damaged(SectorFault::Codes);
        } else {
            mended = true;
        }
    }

    if (mode == SectorMode::Mode2 && !unprotected) return JudgeMode2Header(sector, headAsRead, index, context, mended);
    // In Mode 1 the codes cover the header too, so it is checked as mended.
    if (sector[kHeader + 3] != static_cast<unsigned char>(mode)) return {SectorKind::Damaged, SectorFault::Mode};
    if (!AddressMatches(sector, index)) return {SectorKind::Damaged, SectorFault::Address};
    if (unprotected) return {SectorKind::Unprotected, SectorFault::None};
    return {mended ? SectorKind::Repairable : SectorKind::Intact, SectorFault::None};
}

CodesSeen SeeSectorCodes(const unsigned char* sector, SectorMode mode) {
    if (std::memcmp(sector, kSyncPattern, sizeof kSyncPattern) != 0) return CodesSeen::Unknown;
    const EdcPlace place = EdcPlaceOf(sector, mode);
    const bool absent = CodesAbsent(sector, place);
    if (EdcHolds(sector, place)) return absent ? CodesSeen::Unknown : CodesSeen::Holding;
    // Form 2 may go without its EDC in any image: that tells nothing.
    return absent && place.at != kForm2Edc ? CodesSeen::Zero : CodesSeen::Unknown;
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
    if (mode == SectorMode::Mode1) std::memset(sector + kMode1Edc + 4, 0, 8); // the 8 zero bytes before the parity
    WriteParityOver(sector, mode);
}

void WriteSectorSync(unsigned char* sector) {
    std::memcpy(sector, kSyncPattern, sizeof kSyncPattern);
}

void WriteParityOver(unsigned char* sector, SectorMode mode) {
    if (mode == SectorMode::Mode1) {
        WriteSectorParity(sector);
        return;
    }
    // Mode 2's parity is taken as if its header were zeros.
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
