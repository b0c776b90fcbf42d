// The comparison that lets an import leave a file already equal to the
// source's unwritten: equal only for a regular file of the same bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "file_comparison.h"
#include "native_file.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

TEST(FileComparison, IsEqualOnlyForAFileOfTheSameBytes) {
    const Bytes source = PatternBytes(5000, 1);
    Bytes oneByteOff = source;
    oneByteOff[4999] ^= 1;
    Bytes longer = source;
    longer.push_back(0);
    ScratchDir dir("quarrow-compare");
    PlantTree(dir.Path(), {{"SAME", source}, {"OFF", oneByteOff}, {"LONGER", longer}, {"FOLDER/", {}}});
    struct Row {
        const char* name;
        bool opens;
        bool equal;
    };
    const Row rows[] = {
        {"SAME", true, true},       {"OFF", true, false},    {"LONGER", false, false},
        {"FOLDER", false, false},   {"MISSING", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileComparison comparison;
        EXPECT_EQ(comparison.Open(dir / row.name, source.size()), row.opens);
        if (!row.opens) continue;
        // In two pieces, as an import hands over its chunks.
        const bool first = comparison.Matches(source.data(), 3000);
        const bool second = comparison.Matches(source.data() + 3000, source.size() - 3000);
        EXPECT_TRUE(first);
        EXPECT_EQ(second, row.equal);
        EXPECT_EQ(comparison.Equal(), row.equal);
    }
}

TEST(FileComparison, AShortReadIsNoMatch) {
    const Bytes source = PatternBytes(100, 2);
    ScratchDir dir("quarrow-compare");
    PlantTree(dir.Path(), {{"FILE", source}});
    FileComparison comparison;
    ASSERT_TRUE(comparison.Open(dir / "FILE", source.size()));
    EXPECT_TRUE(comparison.Matches(source.data(), 60));
    const Bytes more(60, 0);
    EXPECT_FALSE(comparison.Matches(more.data(), more.size())); // only 40 bytes are left
    EXPECT_FALSE(comparison.Equal());
}

TEST(FileComparison, ALinkIsNeverComparedThrough) {
    const Bytes source = PatternBytes(100, 3);
    ScratchDir dir("quarrow-compare");
    PlantTree(dir.Path(), {{"REAL", source}});
    std::error_code error;
    std::filesystem::create_symlink("REAL", NativePath(dir / "LINK"), error);
    if (error) GTEST_SKIP() << "no symbolic links here";
    FileComparison comparison;
    EXPECT_FALSE(comparison.Open(dir / "LINK", source.size()));
}

} // namespace
} // namespace quarrow::test
