// The P/Q parity of raw sectors, checked against its definition: the two
// sums every codeword of the standard's P and Q vectors must give.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "edc.h"
#include "raw_sector_fixture.h"
#include "sector_parity.h"

namespace quarrow::test {
namespace {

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

// Both ways of writing the parity, on sectors of noise: each byte of every
// codeword as the definition has it.
TEST(SectorCodes, EveryWayOfWritingTheParityFollowsTheDefinition) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const std::vector<unsigned char> noise = RandomBytes(2352, seed);
        Sector fast(noise.begin(), noise.end());
        Sector portable = fast;
        WriteSectorParity(fast.data());
        WriteSectorParityEightAtATime(portable.data());
        EXPECT_EQ(BrokenCodewords(fast), 0) << seed;
        EXPECT_EQ(fast, portable) << seed;
        EXPECT_TRUE(std::equal(fast.begin(), fast.begin() + 2076, noise.begin())) << "only the parity changes";
    }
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

} // namespace
} // namespace quarrow::test
