// The descriptor beside an image: one rule for the .ccd beside an .img and
// the .mds beside an .mdf. What is there and no descriptor is passed over;
// a descriptor that is there but faulty is not.

#include <gtest/gtest.h>

#include "case_name.h"
#include "container_fixture.h"
#include "container_writer.h"
#include "data_track.h"
#include "image_writer.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

struct Beside {
    const char* name;
    const char* image;      // the good raw image the player names
    const char* descriptor; // the file beside it
    Bytes (*bytes)();
    const char* kind;  // what the image is read as; nullptr where it is refused
    const char* error; // a part of the reason, where refused
};

const Beside kBeside[] = {
    {"EmptyCcd", "game.img", "game.ccd", [] { return Bytes{}; }, "raw image", nullptr},
    {"TextCcd", "game.img", "GAME.CCD", [] { return Text("ripped by me\n"); }, "raw image", nullptr},
    {"EmptyMds", "game.mdf", "game.mds", [] { return Bytes{}; }, "raw image", nullptr},
    {"JunkMds", "game.mdf", "game.mds", [] { return PatternBytes(300, 2); }, "raw image", nullptr},
    {"FaultyCcd", "game.img", "game.ccd", [] { return Text("[CloneCD]\n[TRACK 1]\nMODE=9\nINDEX 1=0\n"); }, nullptr,
     "MODE other than 0, 1 or 2"},
    {"FaultyMds", "game.mdf", "game.mds",
     [] {
         Bytes mds = WriteAlcoholImage(SmallGameImage(), StoredSectors::RawMode1).mds;
         mds[16] = 2;
         return mds;
     },
     nullptr, "version 2"},
};

class BesideTest : public ::testing::TestWithParam<Beside> {};

TEST_P(BesideTest, NoDescriptorIsPassedOverAndAFaultyOneRefused) {
    const Beside& c = GetParam();
    ScratchDir scratch("quarrow-beside");
    WriteBytes(scratch / c.image, WrapRawMode1(SmallGameImage()));
    WriteBytes(scratch / c.descriptor, c.bytes());
    const DataTrackSearch search = FindDataTrack(scratch / c.image);
    if (c.kind == nullptr) {
        EXPECT_FALSE(search.track);
        EXPECT_NE(search.error.find(c.error), std::string::npos) << search.error;
        return;
    }
    ASSERT_TRUE(search.track) << search.error;
    EXPECT_EQ(search.track->kind, c.kind);
    EXPECT_EQ(search.track->layout.sectorSize, kRawSectorSize);
}

INSTANTIATE_TEST_SUITE_P(Neighbours, BesideTest, ::testing::ValuesIn(kBeside), CaseName());

} // namespace
} // namespace quarrow::test
