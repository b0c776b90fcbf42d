// The judgement of a raw sector by its codes and its neighbours' headers:
// intact, mended, unprotected or damaged, and why.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "image_writer.h"
#include "raw_sector_fixture.h"
#include "sector_check.h"

namespace quarrow::test {
namespace {

// The byte of word (column, row) of the 43-column grid; half 0 or 1.
std::size_t GridByte(unsigned column, unsigned row, unsigned half) {
    return 12 + 2 * (43 * row + column) + half;
}

void Flip(Sector& sector, std::size_t at, unsigned char mask = 0x5A) {
    sector[at] = static_cast<unsigned char>(sector[at] ^ mask);
}

void ZeroCodes(Sector& sector, std::size_t from) {
    std::fill(sector.begin() + static_cast<std::ptrdiff_t>(from), sector.end(), 0);
}

// Bytes changed by the given masks, as a mutation run found them.
std::function<void(Sector&)> Flips(std::vector<std::pair<std::size_t, unsigned char>> flips) {
    return [flips](Sector& sector) {
        for (const auto& [at, mask] : flips) Flip(sector, at, mask);
    };
}

struct SectorCase {
    const char* name;
    SectorMode mode;
    bool form2;
    std::function<void(Sector&)> damage;
    SectorVerdict expected;
    bool dataRestored; // a mended sector's user data is the original's again
    ImageCodes codes = ImageCodes::Written; // what the image around the sector shows
    // The sectors beside this one name sectors this far from themselves (0:
    // their own addresses).
    std::int64_t neighboursShifted = 0;
};

constexpr SectorVerdict kIntact{SectorKind::Intact, SectorFault::None};
constexpr SectorVerdict kRepairable{SectorKind::Repairable, SectorFault::None};
constexpr SectorVerdict kUnprotected{SectorKind::Unprotected, SectorFault::None};
constexpr SectorVerdict kBadCodes{SectorKind::Damaged, SectorFault::Codes};
constexpr SectorVerdict kBadAddress{SectorKind::Damaged, SectorFault::Address};
constexpr SectorVerdict kBadMode{SectorKind::Damaged, SectorFault::Mode};

// Four bytes on two columns whose diagonals pair up: every P and every Q
// codeword they touch holds two errors, which single-byte mending never undoes.
void FourBytesNoCodewordCanMend(Sector& sector) {
    DamageSector(sector, 0, SectorDamage::Unmendable);
}

// A run of bytes along one P codeword: each sits on its own Q diagonal, so Q mends them.
void ThreeBytesDownOneColumn(Sector& sector) {
    for (unsigned row : {4u, 11u, 20u}) Flip(sector, GridByte(7, row, 1));
}

void LongBurst(Sector& sector) {
    for (std::size_t i = 400; i < 1000; ++i) Flip(sector, i);
}

// Rewrites the header with another address and gives the sector codes that
// agree with it: what a shifted or spliced image holds.
std::function<void(Sector&)> ConsistentAddress(SectorMode mode, std::uint32_t index) {
    return [mode, index](Sector& sector) {
        WriteSectorHeader(sector.data(), index, mode);
        WriteSectorCodes(sector.data(), mode);
    };
}

const SectorCase kSectorCases[] = {
    {"Mode1Intact", SectorMode::Mode1, false, [](Sector&) {}, kIntact, true},
    {"Mode1OneDataByte", SectorMode::Mode1, false, [](Sector& s) { Flip(s, 1000); }, kRepairable, true},
    {"Mode1OneEdcByte", SectorMode::Mode1, false, [](Sector& s) { Flip(s, 2065); }, kRepairable, true},
    {"Mode1SyncByte", SectorMode::Mode1, false, [](Sector& s) { Flip(s, 5); }, kRepairable, true},
    {"Mode1AddressByte", SectorMode::Mode1, false, [](Sector& s) { Flip(s, 14, 0x01); }, kRepairable, true},
    {"Mode1ModeByte", SectorMode::Mode1, false, [](Sector& s) { Flip(s, 15, 0x03); }, kRepairable, true},
    {"Mode1ParityByte", SectorMode::Mode1, false, [](Sector& s) { Flip(s, 2300); }, kIntact, true},
    {"Mode1ThreeBytesDownOneColumn", SectorMode::Mode1, false, ThreeBytesDownOneColumn, kRepairable, true},
    {"Mode1FourBytesNoCodewordCanMend", SectorMode::Mode1, false, FourBytesNoCodewordCanMend, kBadCodes, false},
    {"Mode1LongBurst", SectorMode::Mode1, false, LongBurst, kBadCodes, false},
    {"Mode1CodesZeroed", SectorMode::Mode1, false, [](Sector& s) { ZeroCodes(s, 2064); }, kUnprotected, true,
     ImageCodes::Absent},
    {"Mode1CodesZeroedDataChanged", SectorMode::Mode1, false,
     [](Sector& s) {
         ZeroCodes(s, 2064);
         Flip(s, 100);
     },
     kUnprotected, false, ImageCodes::Absent},
    // In an image written with codes, codes of zeros are a hole, as a
    // download cut short leaves in a file made at its full size.
    {"Mode1CodesZeroedInACodedImage", SectorMode::Mode1, false, [](Sector& s) { ZeroCodes(s, 2064); }, kBadCodes,
     true},
    {"Mode1TailZeroedInACodedImage", SectorMode::Mode1, false, [](Sector& s) { ZeroCodes(s, 1040); }, kBadCodes,
     false},
    {"Mode1TailZeroedInAnImageWithoutCodes", SectorMode::Mode1, false, [](Sector& s) { ZeroCodes(s, 1040); },
     kUnprotected, false, ImageCodes::Absent},
    // Found by a mutation run: P and Q between them, over several rounds.
    {"Mode1ThreeBytesPAndQMendTogether", SectorMode::Mode1, false, Flips({{1599, 31}, {1169, 208}, {2295, 138}}),
     kRepairable, true},
    {"Mode1FourBytesPAndQMendTogether", SectorMode::Mode1, false,
     Flips({{1015, 64}, {1273, 141}, {2027, 227}, {393, 193}}), kRepairable, true},
    {"Mode1OtherAddressWithItsCodes", SectorMode::Mode1, false, ConsistentAddress(SectorMode::Mode1, kIndex + 1),
     kBadAddress, true},
    {"Mode1CodesZeroedWrongAddress", SectorMode::Mode1, false,
     [](Sector& s) {
         ZeroCodes(s, 2064);
         Flip(s, 13, 0x01);
     },
     kBadAddress, true, ImageCodes::Absent},
    {"Mode1SectorOfMode2", SectorMode::Mode1, false,
     [](Sector& s) {
         s[15] = 2;
         WriteSectorCodes(s.data(), SectorMode::Mode1);
     },
     kBadMode, true},
    // A whole Mode 2 Form 1 sector, its codes its own, in a Mode 1 image.
    {"Mode1ImageHoldsAMode2Sector", SectorMode::Mode1, false,
     [](Sector& s) {
         s[15] = 2;
         std::fill(s.begin() + 16, s.begin() + 24, 0);
         WriteSectorCodes(s.data(), SectorMode::Mode2);
     },
     kBadMode, false},

    {"Mode2Form1Intact", SectorMode::Mode2, false, [](Sector&) {}, kIntact, true},
    {"Mode2Form1OneDataByte", SectorMode::Mode2, false, [](Sector& s) { Flip(s, 1000); }, kRepairable, true},
    {"Mode2Form1SubheaderByte", SectorMode::Mode2, false, [](Sector& s) { Flip(s, 16, 0x01); }, kRepairable,
     true},
    {"Mode2Form1OneEdcByte", SectorMode::Mode2, false, [](Sector& s) { Flip(s, 2074); }, kRepairable, true},
    {"Mode2Form1ThreeBytesDownOneColumn", SectorMode::Mode2, false, ThreeBytesDownOneColumn, kRepairable, true},
    {"Mode2Form1FourBytesNoCodewordCanMend", SectorMode::Mode2, false, FourBytesNoCodewordCanMend, kBadCodes,
     false},
    {"Mode2Form1LongBurst", SectorMode::Mode2, false, LongBurst, kBadCodes, false},
    {"Mode2Form1CodesZeroed", SectorMode::Mode2, false, [](Sector& s) { ZeroCodes(s, 2072); }, kUnprotected, true,
     ImageCodes::Absent},
    {"Mode2Form1CodesZeroedInACodedImage", SectorMode::Mode2, false, [](Sector& s) { ZeroCodes(s, 2072); },
     kBadCodes, true},
    {"Mode2Form1TailZeroedInACodedImage", SectorMode::Mode2, false, [](Sector& s) { ZeroCodes(s, 1040); },
     kBadCodes, false},
    // Data of zeros has codes of zeros: nothing is missing.
    {"Mode2Form1OfZeros", SectorMode::Mode2, false,
     [](Sector& s) {
         ZeroCodes(s, 16);
         WriteSectorCodes(s.data(), SectorMode::Mode2);
     },
     kIntact, false},
    // Found by a mutation run: mended only with the header taken as zero.
    {"Mode2Form1FourBytesMendedWithTheHeaderAsZero", SectorMode::Mode2, false,
     Flips({{272, 202}, {184, 241}, {1732, 241}, {1993, 237}}), kRepairable, true},
    // Nothing covers a Mode 2 header. One wrong byte in it over data whose
    // EDC holds is mended; a header naming another sector as its
    // neighbours do, or wrong in several bytes, is a shifted or spliced image.
    {"Mode2Form1AddressByte", SectorMode::Mode2, false, [](Sector& s) { Flip(s, 14, 0x01); }, kRepairable, true},
    {"Mode2Form1AddressByteNoBcd", SectorMode::Mode2, false, [](Sector& s) { Flip(s, 13, 0xF0); }, kRepairable,
     true, ImageCodes::Written, -1},
    {"Mode2Form1AddressByteAndData", SectorMode::Mode2, false,
     [](Sector& s) {
         Flip(s, 12, 0x10);
         Flip(s, 1500);
     },
     kRepairable, true},
    {"Mode2Form1ModeByte", SectorMode::Mode2, false, [](Sector& s) { s[15] = 1; }, kRepairable, true},
    {"Mode2Form1ModeByteWhereNeighboursAreShifted", SectorMode::Mode2, false, [](Sector& s) { s[15] = 0; },
     kRepairable, true, ImageCodes::Written, 1},
    {"Mode2Form1SyncAndAddressByte", SectorMode::Mode2, false,
     [](Sector& s) {
         Flip(s, 3);
         Flip(s, 14, 0x01);
     },
     kBadAddress, true},
    {"Mode2Form1HeaderZeroed", SectorMode::Mode2, false, [](Sector& s) { std::fill(s.begin() + 12, s.begin() + 16, 0); },
     kBadMode, true},
    {"Mode2Form1OtherAddressWithItsCodes", SectorMode::Mode2, false,
     ConsistentAddress(SectorMode::Mode2, kIndex - 1000), kBadAddress, true},
    {"Mode2Form1InARunShiftedByOne", SectorMode::Mode2, false, ConsistentAddress(SectorMode::Mode2, kIndex - 1),
     kBadAddress, true, ImageCodes::Written, -1},
    // One sector alone that names its neighbour cannot be told from a spoilt byte.
    {"Mode2Form1NamesItsNeighbourAlone", SectorMode::Mode2, false, ConsistentAddress(SectorMode::Mode2, kIndex - 1),
     kRepairable, true},
    // The subheader is written twice: the copy the EDC holds over is taken.
    {"Mode2Form1SubheaderCopyWithParityGone", SectorMode::Mode2, false,
     [](Sector& s) {
         for (std::size_t at = 20; at < 24; ++at) Flip(s, at, 0x3C);
         ZeroCodes(s, 2076);
     },
     kRepairable, true},
    // A Mode 1 sector, its codes its own, in a Mode 2 image.
    {"Mode2ImageHoldsAMode1Sector", SectorMode::Mode2, false,
     [](Sector& s) {
         s[15] = 1;
         WriteSectorCodes(s.data(), SectorMode::Mode1);
     },
     kBadMode, false},

    {"Mode2Form2Intact", SectorMode::Mode2, true, [](Sector&) {}, kIntact, true},
    {"Mode2Form2OneByte", SectorMode::Mode2, true, [](Sector& s) { Flip(s, 1000); }, kBadCodes, false},
    // Form 2's EDC is optional, even in an image written with codes.
    {"Mode2Form2NoEdc", SectorMode::Mode2, true, [](Sector& s) { ZeroCodes(s, 2348); }, kUnprotected, true},
    // A Form 1 sector's tail zeroed and both subheader copies turned to Form 2:
    // a hole in a coded image, not a Form 2 sector without its EDC.
    {"Mode2Form1HoleSpoiltIntoForm2", SectorMode::Mode2, false,
     [](Sector& s) {
         std::fill(s.begin() + 1040, s.end(), 0);
         s[18] |= 0x20;
         s[22] |= 0x20;
     },
     kBadCodes, false},
    {"Mode2Form1HoleSpoiltIntoForm2WithoutCodes", SectorMode::Mode2, false,
     [](Sector& s) {
         std::fill(s.begin() + 1040, s.end(), 0);
         s[18] |= 0x20;
         s[22] |= 0x20;
     },
     kUnprotected, false, ImageCodes::Absent},
    {"Mode2Form2SubheaderCopy", SectorMode::Mode2, true, [](Sector& s) { Flip(s, 22, 0x20); }, kRepairable, true},
    {"Mode2Form2FirstSubheaderCopy", SectorMode::Mode2, true, [](Sector& s) { Flip(s, 18, 0x21); }, kRepairable,
     true},
};

// The neighbours' headers as an image holds them: each names the sector
// shift away from itself.
SectorContext ContextOf(ImageCodes codes, SectorMode mode, std::int64_t shift) {
    SectorContext context;
    context.codes = codes;
    context.readHeader = [mode, shift](std::uint32_t index, unsigned char* header) {
        WriteSectorHeader(header, static_cast<std::uint32_t>(index + shift), mode);
        return true;
    };
    return context;
}

class SectorJudgement : public ::testing::TestWithParam<SectorCase> {};

TEST_P(SectorJudgement, TellsWhatTheSectorIs) {
    const SectorCase& c = GetParam();
    const Sector original = MakeSector(c.mode, 11, c.form2);
    Sector sector = original;
    c.damage(sector);
    const Sector asRead = sector;
    EXPECT_EQ(CheckSector(sector.data(), kIndex, c.mode, ContextOf(c.codes, c.mode, c.neighboursShifted)), c.expected);
    if (c.expected == kBadCodes) {
        // Never a half-mended sector: what the codes cannot mend is handed on as read.
        EXPECT_EQ(sector, asRead);
    }
    const std::size_t dataOffset = c.mode == SectorMode::Mode1 ? 16 : 24;
    const bool restored =
        std::equal(sector.begin() + static_cast<std::ptrdiff_t>(dataOffset),
                   sector.begin() + static_cast<std::ptrdiff_t>(dataOffset + 2048), original.begin() + static_cast<std::ptrdiff_t>(dataOffset));
    EXPECT_EQ(restored, c.dataRestored);
    if (c.expected.kind == SectorKind::Repairable) {
        // Mended means whole again: header and codes too.
        EXPECT_EQ(Sector(sector.begin(), sector.begin() + 2076), Sector(original.begin(), original.begin() + 2076));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SectorJudgement, ::testing::ValuesIn(kSectorCases), CaseName());

// Every single wrong byte before the parity is mended, in both modes (a
// Mode 2 header, outside every code, from the sector's own address).
TEST(SectorJudgement, MendsAnySingleWrongByte) {
    for (const SectorMode mode : {SectorMode::Mode1, SectorMode::Mode2}) {
        const Sector original = MakeSector(mode, 21);
        const std::size_t end = mode == SectorMode::Mode1 ? 2068 : 2076;
        for (std::size_t at = 0; at < end; ++at) {
            Sector sector = original;
            Flip(sector, at, 0xA5);
            ASSERT_EQ(CheckSector(sector.data(), kIndex, mode, ContextOf(ImageCodes::Written, mode, 0)), kRepairable)
                << at;
            ASSERT_TRUE(std::equal(sector.begin(), sector.begin() + static_cast<std::ptrdiff_t>(end), original.begin())) << at;
        }
    }
}

} // namespace
} // namespace quarrow::test
