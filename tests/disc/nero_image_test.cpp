// Nero images: every footer, writing and sector format gives the data
// track's place and sectors back; hostile chunk lists a reason and never a
// read outside the bytes.

#include <gtest/gtest.h>

#include <cstring>

#include "case_name.h"
#include "container_image_fixture.h"
#include "nero_image.h"

namespace quarrow::test {
namespace {

ContainerParse ParseNero(const Bytes& image) {
    return ParseNeroImage(image.data(), image.size(), image.size());
}

TEST(NeroImage, EveryFooterWritingAndSectorFormatGivesTheDataTrack) {
    const Bytes& plain = GameImage();
    for (const NeroFooter footer : {NeroFooter::Nero, NeroFooter::Ner5}) {
        for (const NeroWriting writing : {NeroWriting::DiscAtOnce, NeroWriting::TrackAtOnce}) {
            for (const StoredSectors stored : kAllStored) {
                for (const bool audioFirst : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "footer " << int(footer) << " writing " << int(writing)
                                                      << " stored " << int(stored) << " audio first " << audioFirst);
                    const Bytes image = WriteNeroImage(plain, {footer, writing, stored, audioFirst});
                    const ContainerParse parse = ParseNero(image);
                    ASSERT_TRUE(parse.track) << parse.error;
                    EXPECT_EQ(parse.track->stored, stored);
                    EXPECT_EQ(parse.track->sectors, plain.size() / kSector);
                    ExpectUserData(image, *parse.track, plain);
                }
            }
        }
    }
}

void PutBig32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
}

// Version-1 Nero images (NERO, DAOI) edited into hostile ones.
struct HostileNero {
    const char* name;
    void (*edit)(Bytes& image);
    const char* error; // a part of the reason given
};

Bytes NeroV1(NeroWriting writing = NeroWriting::DiscAtOnce) {
    return WriteNeroImage(GameImage(), {NeroFooter::Nero, writing, StoredSectors::RawMode1, false});
}

const HostileNero kHostileNero[] = {
    {"ChunkListPastTheEnd", [](Bytes& i) { PutBig32(i, i.size() - 4, static_cast<std::uint32_t>(i.size() + 100)); },
     "begins past the end"},
    {"ChunkListInTheFooter", [](Bytes& i) { PutBig32(i, i.size() - 4, static_cast<std::uint32_t>(i.size() - 8)); },
     "begins past the end"},
    {"ChunkRunsPastTheEnd", [](Bytes& i) { PutBig32(i, NeroChunkList(i) + 4, 0x7FFFFFFF); }, "runs past the end"},
    // In 32 bits, 8 + 0xFFFFFFF8 leads the walk back to the same chunk.
    {"LoopOfChunkOffsets", [](Bytes& i) { PutBig32(i, NeroChunkList(i) + 4, 0xFFFFFFF8); }, "runs past the end"},
    {"EndlessEmptyChunks",
     [](Bytes& i) {
         const std::size_t list = NeroChunkList(i);
         Bytes empty(8 * 2000, 0);
         for (std::size_t c = 0; c < 2000; ++c) std::memcpy(&empty[c * 8], "FREE", 4);
         i.resize(list);
         i.insert(i.end(), empty.begin(), empty.end());
         i.insert(i.end(), {'N', 'E', 'R', 'O', 0, 0, 0, 0});
         PutBig32(i, i.size() - 4, static_cast<std::uint32_t>(list));
     },
     "does not end"},
    {"TrackPastTheEnd", [](Bytes& i) { PutBig32(i, NeroChunkList(i) + 8 + 22 + 26, 0x7FFFFFF0); }, "past the end of the file"},
    // Its length reaches 4 bytes into the footer: the walk must stop at the footer, not at the file's end.
    {"ChunkRunsIntoTheFooter",
     [](Bytes& i) {
         const std::size_t list = NeroChunkList(i);
         PutBig32(i, list + 4, static_cast<std::uint32_t>(i.size() - 8 - (list + 8) + 4));
     },
     "runs past the end"},
    // 0 sectors would be read as "to the end of the file"; so would a part of one.
    {"EmptyDataTrack",
     [](Bytes& i) {
         const std::size_t entry = NeroChunkList(i) + 8 + 22;
         std::memcpy(&i[entry + 26], &i[entry + 22], 4); // ends where index 1 begins
     },
     "holds no whole sector"},
    {"DataTrackOfPartOfASector",
     [](Bytes& i) {
         const std::size_t entry = NeroChunkList(i) + 8 + 22;
         std::memcpy(&i[entry + 26], &i[entry + 22], 4);
         i[entry + 29] = static_cast<std::uint8_t>(i[entry + 29] + 100); // no carry: index 1 lies on a sector's start
     },
     "holds no whole sector"},
    {"TrackEndsBeforeItBegins", [](Bytes& i) { PutBig32(i, NeroChunkList(i) + 8 + 22 + 26, 100); }, "ends before it begins"},
    {"UnknownModeCode", [](Bytes& i) { i[NeroChunkList(i) + 8 + 22 + 14] = 0x42; }, "unknown mode code"},
    {"OnlyAudio",
     [](Bytes& i) {
         i[NeroChunkList(i) + 8 + 22 + 14] = 0x07;
     },
     "names no data track"},
    {"NoFooter", [](Bytes& i) { i[i.size() - 8] = 'X'; }, "no Nero footer"},
};

class HostileNeroTest : public ::testing::TestWithParam<HostileNero> {};

TEST_P(HostileNeroTest, GivesAReasonAndNoTrack) {
    Bytes image = NeroV1();
    GetParam().edit(image);
    const ContainerParse parse = ParseNero(image);
    EXPECT_FALSE(parse.track);
    EXPECT_NE(parse.error.find(GetParam().error), std::string::npos) << parse.error;
}

INSTANTIATE_TEST_SUITE_P(Descriptors, HostileNeroTest, ::testing::ValuesIn(kHostileNero), CaseName());

TEST(NeroImage, AChunkListBeyondTheTailReadIsRefused) {
    const Bytes image = NeroV1();
    const std::size_t tail = image.size() - NeroChunkList(image) - 4; // misses the list's first bytes
    const ContainerParse parse = ParseNeroImage(image.data() + image.size() - tail, tail, image.size());
    EXPECT_FALSE(parse.track);
    EXPECT_NE(parse.error.find("too far from the end"), std::string::npos) << parse.error;
}

TEST(NeroImage, TrackAtOnceEntriesPastTheEndAreRefused) {
    Bytes image = NeroV1(NeroWriting::TrackAtOnce);
    PutBig32(image, NeroChunkList(image) + 8 + 4, 0xFFFFFFF0); // the data track's length
    const ContainerParse parse = ParseNero(image);
    EXPECT_FALSE(parse.track);
    EXPECT_NE(parse.error.find("past the end of the file"), std::string::npos) << parse.error;
}

} // namespace
} // namespace quarrow::test
