// The EDC of raw sectors, checked against its definition: bit by bit from
// its polynomial.

#include <gtest/gtest.h>

#include "edc.h"
#include "raw_sector_fixture.h"

namespace quarrow::test {
namespace {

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

} // namespace
} // namespace quarrow::test
