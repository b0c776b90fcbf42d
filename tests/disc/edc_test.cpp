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

// The EDC of a stream taken in two parts, cut anywhere, including before
// the first byte and after the last. Zeros after A carry A's EDC on alone
// (from 0 they leave it 0), so B of zeros checks the carrying over long
// lengths, and past 4 GiB by carrying in two steps.
TEST(Edc, PartsCombineToTheWhole) {
    const std::vector<unsigned char> bytes = RandomBytes(5000, 11);
    for (const std::size_t cut : {0u, 1u, 3u, 4u, 5u, 8u, 63u, 64u, 2352u, 4095u, 4999u, 5000u}) {
        const std::uint32_t first = ComputeEdc(bytes.data(), cut);
        const std::uint32_t second = ComputeEdc(bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(CombineEdc(first, second, bytes.size() - cut), ComputeEdc(bytes.data(), bytes.size())) << cut;
    }
    const std::uint32_t start = ComputeEdc(bytes.data(), 100);
    const std::vector<unsigned char> zeros((3 << 20) + 7, 0);
    EXPECT_EQ(CombineEdc(start, 0, zeros.size()), EdcByTables(start, zeros.data(), zeros.size()));
    const std::uint64_t big = std::uint64_t{1} << 32;
    EXPECT_EQ(CombineEdc(start, 0, 2 * big + 5), CombineEdc(CombineEdc(start, 0, big), 0, big + 5));
    EXPECT_NE(CombineEdc(start, 0, big), CombineEdc(start, 0, big + 1));
}

} // namespace
} // namespace quarrow::test
