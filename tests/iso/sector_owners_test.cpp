// The map from sectors to what owns them, as verify names the owners of a
// damaged sector.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sector_owners.h"

namespace quarrow::test {
namespace {

// Owners that overlap, touch and pile up on one sector.
TEST(SectorOwnerMap, SplitsWhereTheOwnersChange) {
    SectorOwnerMap map;
    const std::uint32_t a = map.AddOwner({OwnerKind::File, "A"});
    const std::uint32_t b = map.AddOwner({OwnerKind::File, "B"});
    map.AddSectors(a, 10, 5);
    map.AddSectors(a, 15, 5); // touches its own extent: one span
    map.AddSectors(b, 18, 4);
    for (int i = 0; i < 40; ++i) {
        std::string name = "M";
        name += std::to_string(i); // "M" + std::to_string(i) trips GCC 12's -Wrestrict at -O2
        map.AddSectors(map.AddOwner({OwnerKind::File, name}), 100, 1);
    }
    map.Build();

    struct Expected {
        std::uint64_t first;
        std::uint64_t end;
        std::vector<std::uint32_t> owners;
        std::uint64_t count;
    };
    std::vector<std::uint32_t> firstSixteen;
    for (std::uint32_t i = 0; i < kMaxOwnersListed; ++i) firstSixteen.push_back(2 + i);
    const Expected expected[] = {
        {0, 10, {}, 0},   {10, 18, {a}, 1},     {18, 20, {a, b}, 2},          {20, 22, {b}, 1},
        {22, 100, {}, 0}, {100, 101, firstSixteen, 40}, {101, UINT64_MAX, {}, 0},
    };
    ASSERT_EQ(map.Spans().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.Spans()[i].first, expected[i].first);
        EXPECT_EQ(map.SpanEnd(i), expected[i].end);
        EXPECT_EQ(map.Spans()[i].owners, expected[i].owners);
        EXPECT_EQ(map.Spans()[i].ownerCount, expected[i].count);
        EXPECT_EQ(map.SpanAt(expected[i].first), i);
        EXPECT_EQ(map.SpanAt(expected[i].end - 1), i);
    }
}

} // namespace
} // namespace quarrow::test
