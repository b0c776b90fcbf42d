// Alcohol descriptors: every sector format gives the data track's place
// and sectors back; hostile descriptors a reason and never a read outside
// the bytes.

#include <gtest/gtest.h>

#include <cstring>

#include "alcohol_image.h"
#include "case_name.h"
#include "container_image_fixture.h"

namespace quarrow::test {
namespace {

// The parser gets the image file's size but none of its bytes, so it can only judge whether a
// track fits, not what the track holds.
ContainerParse ParseAlcohol(const AlcoholImage& image) {
    return ParseAlcoholDescriptor(image.mds.data(), image.mds.size(), image.mdf.size());
}

// With audio first the data track no longer begins at the start of the image file, so a parser
// that ignored the track's own start would fail in ExpectUserData.
TEST(AlcoholImage, EverySectorFormatGivesTheDataTrack) {
    const Bytes& plain = GameImage();
    for (const StoredSectors stored : kAllStored) {
        for (const bool audioFirst : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "stored " << int(stored) << " audio first " << audioFirst);
            const AlcoholImage image = WriteAlcoholImage(plain, stored, audioFirst);
            const ContainerParse parse = ParseAlcohol(image);
            // An assertion that stops the test, because the lines below dereference the track.
            ASSERT_TRUE(parse.track) << parse.error;
            EXPECT_EQ(parse.track->stored, stored);
            EXPECT_EQ(parse.track->sectors, plain.size() / kSector);
            EXPECT_EQ(parse.dataFile, ""); // "*.mdf": the descriptor's namesake
            ExpectUserData(image.mdf, *parse.track, plain);
        }
    }
}

TEST(AlcoholImage, ANamedImageFileIsReported) {
    AlcoholImage image = WriteAlcoholImage(GameImage(), StoredSectors::RawMode1);
    // The descriptor ends with its file name, "*.mdf" and a closing zero, 6 bytes. "G.MDF" with
    // its zero is as long, so it replaces the name without moving anything.
    const std::size_t name = image.mds.size() - 6;
    std::memcpy(&image.mds[name], "G.MDF", 6);
    EXPECT_EQ(ParseAlcohol(image).dataFile, "G.MDF");
}

// Writes the low bytes of value, lowest first: 2340 is 0x0924, so a width of 2 stores 0x24 and
// then 0x09. There is no bounds check; at + width must stay within bytes.
void PutLittle(Bytes& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One way to spoil a good image: edit changes it in place, and error is a part of the reason the
// parser must then give.
struct HostileAlcohol {
    const char* name;
    void (*edit)(AlcoholImage& image);
    const char* error;
};

// Skips three blocks of 80 bytes, so the edits below land in the fourth, the one that describes
// the data track.
constexpr std::size_t kFirstTrack = kAlcoholTrackBlocks + 3 * 80;

// The huge offsets catch bounds checked by adding. In 32 bits 0xFFFFFFB0 + 80 wraps round to 0,
// which would look like a block well inside the descriptor.
const HostileAlcohol kHostileAlcohol[] = {
    {"SessionBlocksPastTheEnd", [](AlcoholImage& i) { PutLittle(i.mds, 80, 0xFFFFFFF0, 4); }, "session blocks"},
    {"SessionCountOverflows", [](AlcoholImage& i) { PutLittle(i.mds, 20, 0xFFFF, 2); }, "session blocks"},
    {"TrackBlocksPastTheEnd", [](AlcoholImage& i) { PutLittle(i.mds, kAlcoholSessionBlocks + 20, 0xFFFFFFB0, 4); },
     "track blocks"},
    // One block 40 bytes before the end: the bound must subtract where the blocks begin.
    {"TrackBlocksFortyBytesBeforeTheEnd",
     [](AlcoholImage& i) {
         // With a single block, a check of 80 bytes against the whole descriptor would pass; only
         // the 40 bytes left after the offset show that it does not fit.
         i.mds[kAlcoholSessionBlocks + 10] = 1;
         PutLittle(i.mds, kAlcoholSessionBlocks + 20, i.mds.size() - 40, 4);
     },
     "track blocks"},
    {"TrackCountPastTheEnd", [](AlcoholImage& i) { i.mds[kAlcoholSessionBlocks + 10] = 255; }, "track blocks"},
    {"TrackBeginsPastItsFile", [](AlcoholImage& i) { PutLittle(i.mds, kFirstTrack + 40, UINT64_MAX - 10, 8); },
     "past the end of its image file"},
    {"OddSectorSize", [](AlcoholImage& i) { PutLittle(i.mds, kFirstTrack + 16, 2340, 2); }, "sectors of 2340 bytes"},
    {"UnknownMode", [](AlcoholImage& i) { i.mds[kFirstTrack] = 0xA6; }, "unknown mode"},
    {"OnlyAudio", [](AlcoholImage& i) { i.mds[kFirstTrack] = 0xA9; }, "names no data track"},
    {"VersionTwo", [](AlcoholImage& i) { i.mds[16] = 2; }, "version 2"},
    {"CutShort", [](AlcoholImage& i) { i.mds.resize(60); }, "not an Alcohol descriptor"},
    // Offsets into the name that run off the end are let go: the namesake is used.
    {"FileNamePastTheEnd",
     [](AlcoholImage& i) {
         PutLittle(i.mds, kFirstTrack + 52, 0xFFFFFFF0, 4);
         i.mds[kFirstTrack] = 0xA9; // and no data track, so the parse fails with a reason
     },
     "names no data track"},
};

class HostileAlcoholTest : public ::testing::TestWithParam<HostileAlcohol> {};

TEST_P(HostileAlcoholTest, GivesAReasonAndNoTrack) {
    // Each case edits an image of its own, so no edit carries over into the next.
    AlcoholImage image = WriteAlcoholImage(GameImage(), StoredSectors::RawMode1);
    GetParam().edit(image);
    const ContainerParse parse = ParseAlcohol(image);
    EXPECT_FALSE(parse.track);
    EXPECT_NE(parse.error.find(GetParam().error), std::string::npos) << parse.error;
}

INSTANTIATE_TEST_SUITE_P(Descriptors, HostileAlcoholTest, ::testing::ValuesIn(kHostileAlcohol), CaseName());

} // namespace
} // namespace quarrow::test
