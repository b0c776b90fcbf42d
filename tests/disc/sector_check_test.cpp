// The EDC and P/Q parity of raw sectors, and the judgement of a sector by
// them. The codes are checked against the definitions themselves: the EDC
// bit by bit from its polynomial, the parity by the two sums every codeword
// of the standard's P and Q vectors must give.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "edc.h"
#include "image_writer.h"
#include "sector_check.h"
#include "sector_parity.h"

namespace quarrow::test {
namespace {

using Sector = std::vector<unsigned char>;

std::uint32_t EdcBitByBit(const unsigned char* bytes, std::size_t count) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xD8018001u : 0);
    }
    return crc;
}

std::vector<unsigned char> RandomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(count);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
}

TEST(Edc, KnownAnswer) {
    const char* text = "123456789";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    EXPECT_EQ(ComputeEdc(bytes, 9), 0x6EC2EDC4u);
    EXPECT_EQ(EdcByTables(0, bytes, 9), 0x6EC2EDC4u);
}

// Every length around the steps of the methods (8 bytes for the tables;
// 16, 64 and 128 for the folding) and the lengths a sector uses.
TEST(Edc, BothMethodsAgreeWithTheDefinitionAtEveryLength) {
    if (!WideCarrylessMultiplyAvailable()) GTEST_LOG_(INFO) << "no wide carry-less multiply here";
    const std::vector<unsigned char> bytes = RandomBytes(2400, 7);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    for (std::size_t n : {255u, 256u, 257u, 383u, 384u, 385u, 2056u, 2063u, 2064u, 2065u, 2332u, 2400u}) {
        lengths.push_back(n);
    }
    for (const std::size_t n : lengths) {
        const std::uint32_t expected = EdcBitByBit(bytes.data(), n);
        EXPECT_EQ(EdcByTables(0, bytes.data(), n), expected) << n;
        EXPECT_EQ(ComputeEdc(bytes.data(), n), expected) << n;
        if (CarrylessMultiplyAvailable()) {
            EXPECT_EQ(EdcByCarrylessMultiply(bytes.data(), n), expected) << n;
        }
        if (WideCarrylessMultiplyAvailable()) {
            EXPECT_EQ(EdcByWideCarrylessMultiply(bytes.data(), n), expected) << n;
        }
    }
    // Unaligned starts.
    for (std::size_t start = 1; start < 16; ++start) {
        EXPECT_EQ(ComputeEdc(bytes.data() + start, 2064), EdcBitByBit(bytes.data() + start, 2064)) << start;
    }
}

// GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1, multiplied the long way.
unsigned Multiply(unsigned a, unsigned b) {
    unsigned product = 0;
    for (; b != 0; b >>= 1) {
        if ((b & 1) != 0) product ^= a;
        a <<= 1;
        if ((a & 0x100) != 0) a ^= 0x11D;
    }
    return product;
}

unsigned Power(unsigned exponent) {
    unsigned value = 1;
    for (unsigned i = 0; i < exponent; ++i) value = Multiply(value, 2);
    return value;
}

// Both sums of one codeword: sum(v[i]) and sum(v[i] * alpha^(n-1-i)).
bool CodewordHolds(const std::vector<unsigned>& v) {
    unsigned plain = 0;
    unsigned weighted = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        plain ^= v[i];
        weighted ^= Multiply(v[i], Power(static_cast<unsigned>(v.size() - 1 - i)));
    }
    return plain == 0 && weighted == 0;
}

// The standard's layout: bytes 12 onwards are 16-bit words S(n), low byte
// first, and each byte position of a word vector is a codeword. P vectors:
// S(43k + Np) for k = 0..25. Q vectors: S((44m + 43Nq) mod 1118) for
// m = 0..42, then S(1118 + Nq) and S(1144 + Nq).
int BrokenCodewords(const Sector& sector) {
    const auto byteOf = [&](unsigned word, unsigned half) { return unsigned{sector[12 + 2 * word + half]}; };
    int broken = 0;
    for (unsigned half = 0; half < 2; ++half) {
        for (unsigned np = 0; np < 43; ++np) {
            std::vector<unsigned> v;
            for (unsigned k = 0; k < 26; ++k) v.push_back(byteOf(43 * k + np, half));
            broken += CodewordHolds(v) ? 0 : 1;
        }
        for (unsigned nq = 0; nq < 26; ++nq) {
            std::vector<unsigned> v;
            for (unsigned m = 0; m < 43; ++m) v.push_back(byteOf((44 * m + 43 * nq) % 1118, half));
            v.push_back(byteOf(1118 + nq, half));
            v.push_back(byteOf(1144 + nq, half));
            broken += CodewordHolds(v) ? 0 : 1;
        }
    }
    return broken;
}

// P codewords whose two sums point at no single byte, the long way: a
// single wrong byte e at i gives sums e and e * alpha^(n-1-i).
unsigned PCodewordsBeyondOneError(const Sector& sector) {
    unsigned beyond = 0;
    for (unsigned half = 0; half < 2; ++half) {
        for (unsigned np = 0; np < 43; ++np) {
            unsigned plain = 0;
            unsigned weighted = 0;
            for (unsigned k = 0; k < 26; ++k) {
                const unsigned v = sector[12 + 2 * (43 * k + np) + half];
                plain ^= v;
                weighted ^= Multiply(v, Power(25 - k));
            }
            bool single = false;
            for (unsigned i = 0; i < 26 && plain != 0; ++i) single = single || Multiply(plain, Power(25 - i)) == weighted;
            if ((plain != 0 || weighted != 0) && !single) ++beyond;
        }
    }
    return beyond;
}

constexpr std::uint32_t kIndex = 4321;

// A sector as a disc holds it, with seeded user data.
Sector MakeSector(SectorMode mode, std::uint32_t seed, bool form2 = false) {
    Sector sector(kRawSectorSize, 0);
    WriteSectorHeader(sector.data(), kIndex, mode);
    const std::vector<unsigned char> data = RandomBytes(2324, seed);
    if (mode == SectorMode::Mode1) {
        std::memcpy(sector.data() + 16, data.data(), 2048);
    } else {
        const unsigned char submode = form2 ? 0x20 : 0x08;
        const unsigned char subheader[8] = {1, 0, submode, 0, 1, 0, submode, 0};
        std::memcpy(sector.data() + 16, subheader, 8);
        std::memcpy(sector.data() + 24, data.data(), form2 ? 2324 : 2048);
    }
    WriteSectorCodes(sector.data(), mode);
    return sector;
}

TEST(SectorCodes, Mode1CodesFollowTheDefinitions) {
    const Sector sector = MakeSector(SectorMode::Mode1, 1);
    EXPECT_EQ(EdcBitByBit(sector.data(), 2064),
              std::uint32_t{sector[2064]} | std::uint32_t{sector[2065]} << 8 | std::uint32_t{sector[2066]} << 16 |
                  std::uint32_t{sector[2067]} << 24);
    EXPECT_EQ(Sector(sector.begin() + 2068, sector.begin() + 2076), Sector(8, 0));
    EXPECT_EQ(BrokenCodewords(sector), 0);
    // Sector 4321 sits 4471 frames in (150 of lead-in): 00:59:46, in BCD.
    EXPECT_EQ(sector[12], 0x00);
    EXPECT_EQ(sector[13], 0x59);
    EXPECT_EQ(sector[14], 0x46);
    EXPECT_EQ(sector[15], 0x01);
}

TEST(SectorCodes, Mode2Form1ParityTakesTheHeaderAsZero) {
    Sector sector = MakeSector(SectorMode::Mode2, 2);
    EXPECT_EQ(EdcBitByBit(sector.data() + 16, 2056),
              std::uint32_t{sector[2072]} | std::uint32_t{sector[2073]} << 8 | std::uint32_t{sector[2074]} << 16 |
                  std::uint32_t{sector[2075]} << 24);
    EXPECT_NE(BrokenCodewords(sector), 0);
    std::memset(sector.data() + 12, 0, 4);
    EXPECT_EQ(BrokenCodewords(sector), 0);
}

TEST(SectorCodes, Mode2Form2HasOnlyItsEdc) {
    const Sector sector = MakeSector(SectorMode::Mode2, 3, true);
    EXPECT_EQ(EdcBitByBit(sector.data() + 16, 2332),
              std::uint32_t{sector[2348]} | std::uint32_t{sector[2349]} << 8 | std::uint32_t{sector[2350]} << 16 |
                  std::uint32_t{sector[2351]} << 24);
}

// The count that gives up a sector of noise before the rounds of mending,
// against the definition, from a sound sector to noise.
TEST(SectorCodes, CountsPCodewordsBeyondOneError) {
    const Sector sound = MakeSector(SectorMode::Mode1, 5);
    EXPECT_EQ(CountPCodewordsBeyondOneError(sound.data()), 0u);
    for (const std::size_t burst : {1u, 2u, 86u, 87u, 200u, 700u, 2340u}) {
        for (const std::size_t from : {12u, 500u}) {
            if (from + burst > kRawSectorSize) continue;
            Sector sector = sound;
            const std::vector<unsigned char> noise = RandomBytes(burst, static_cast<std::uint32_t>(burst + from));
            for (std::size_t i = 0; i < burst; ++i) sector[from + i] ^= noise[i];
            EXPECT_EQ(CountPCodewordsBeyondOneError(sector.data()), PCodewordsBeyondOneError(sector)) << burst << "@" << from;
        }
    }
    Sector noise = RandomBytes(kRawSectorSize, 99);
    EXPECT_EQ(CountPCodewordsBeyondOneError(noise.data()), PCodewordsBeyondOneError(noise));
    EXPECT_GT(CountPCodewordsBeyondOneError(noise.data()), 60u);
}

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
