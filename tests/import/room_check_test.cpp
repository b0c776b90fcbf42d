// The room check's sum, on its own: what an import needs at its destination.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "free_space.h"
#include "native_file.h"
#include "room_check.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

TEST(RoomNeeded, IsTheWrittenTotalLessTheReplacedFilesPlusTheLargest) {
    struct File {
        std::uint64_t size;
        std::uint64_t replaced;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        std::uint64_t needed;
    };
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {"nothing", {}, 0},
        {"new files", {{100, 0}, {300, 0}, {50, 0}}, 450 + 300},
        {"replacing files of the same size", {{100, 100}, {300, 300}}, 300},
        {"replacing larger files", {{100, 1000}, {300, 0}}, 0 + 300},
        {"replacing smaller files", {{100, 10}, {300, 30}}, 360 + 300},
        {"sizes that would overflow", {{kMax, 0}, {kMax, 0}}, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomNeeded room;
        for (const File& file : c.files) room.AddFile(file.size, file.replaced);
        EXPECT_EQ(room.Files(), c.files.size());
        EXPECT_EQ(room.Needed(), c.needed);
    }
}

TEST(RoomNeeded, CountsOnlyARegularFileAtTheTargetAsReplaced) {
    ScratchDir dest("quarrow-room");
    PlantTree(dest.Path(), {{"FILE", Bytes(700, 1)}, {"FOLDER/", {}}});
    RoomNeeded room;
    room.AddFile(1000, dest / "FILE");    // gives 700 back
    room.AddFile(1000, dest / "FOLDER");  // a folder is not replaced
    room.AddFile(1000, dest / "MISSING"); // nothing to give back
    EXPECT_EQ(room.Needed(), 3000 - 700 + 1000);
}

TEST(RoomNeeded, ALinkAtTheTargetGivesBackNothing) {
    ScratchDir dest("quarrow-room");
    PlantTree(dest.Path(), {{"ELSEWHERE/BIG", Bytes(700, 1)}});
    std::error_code error;
    std::filesystem::create_symlink("ELSEWHERE/BIG", NativePath(dest / "LINK"), error);
    if (error) GTEST_SKIP() << "no symbolic links here";
    RoomNeeded room;
    room.AddFile(1000, dest / "LINK"); // the link is replaced, not the file it names
    EXPECT_EQ(room.Needed(), 1000 + 1000);
}

TEST(FreeSpace, IsKnownForAFolderAndNotForAMissingOne) {
    ScratchDir dest("quarrow-room");
    EXPECT_TRUE(FreeSpace(dest.Path()).has_value());
    EXPECT_FALSE(FreeSpace(dest / "missing/deeper").has_value());
}

} // namespace
} // namespace quarrow::test
