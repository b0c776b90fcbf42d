// The space check's sum, on its own: what an import needs at its destination.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "free_space.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "space_check.h"

namespace quarrow::test {
namespace {

// Destination states: a file needs room twice only while its temporary file
// stands beside the one it replaces.
TEST(SpaceNeeded, CountsTheRoomTwiceOnlyForFilesThatAreThere) {
    struct File {
        std::uint64_t size;
        std::uint64_t replaced; // 0: nothing there
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        std::uint64_t needed;
    };
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {"nothing", {}, 0},
        {"an empty destination", {{100, 0}, {300, 0}, {50, 0}}, 450},
        {"the same files", {{100, 100}, {300, 300}}, 300},
        {"smaller files", {{100, 10}, {300, 30}}, 360 + 30},
        {"larger files", {{100, 1000}, {300, 3000}}, 300},
        // The shrinking file may come last: nothing is given back ahead.
        {"a larger file and a new one", {{100, 1000}, {300, 0}}, 300 + 100},
        {"sizes that would overflow", {{kMax, 0}, {kMax, 0}}, kMax},
        {"overflow with a replaced file", {{kMax, 0}, {10, 10}}, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpaceNeeded space;
        for (const File& file : c.files) space.AddFile(file.size, file.replaced);
        EXPECT_EQ(space.Files(), c.files.size());
        EXPECT_EQ(space.Needed(), c.needed);
    }
}

TEST(SpaceNeeded, CountsOnlyARegularFileAtTheTargetAsReplaced) {
    ScratchDir dest("quarrow-space");
    PlantTree(dest.Path(), {{"FILE", Bytes(700, 1)}, {"FOLDER/", {}}});
    SpaceNeeded space;
    space.AddFile(1000, dest / "FILE");    // gives 700 back
    space.AddFile(1000, dest / "FOLDER");  // a folder is not replaced
    space.AddFile(1000, dest / "MISSING"); // nothing to give back
    EXPECT_EQ(space.Needed(), 300 + 1000 + 1000 + 700);
}

TEST(SpaceNeeded, ALinkAtTheTargetGivesBackNothing) {
    ScratchDir dest("quarrow-space");
    PlantTree(dest.Path(), {{"ELSEWHERE/BIG", Bytes(700, 1)}});
    std::error_code error;
    std::filesystem::create_symlink("ELSEWHERE/BIG", NativePath(dest / "LINK"), error);
    if (error) GTEST_SKIP() << "no symbolic links here";
    SpaceNeeded space;
    space.AddFile(1000, dest / "LINK"); // the link is replaced, not the file it names
    EXPECT_EQ(space.Needed(), 1000);
}

TEST(FreeSpace, IsKnownForAFolderAndNotForAMissingOne) {
    ScratchDir dest("quarrow-space");
    EXPECT_TRUE(FreeSpace(dest.Path()).has_value());
    EXPECT_FALSE(FreeSpace(dest / "missing/deeper").has_value());
}

} // namespace
} // namespace quarrow::test
