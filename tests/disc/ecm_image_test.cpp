// Nero and Alcohol descriptors and the ECM stream: the writer's images give
// the data track's place and sectors back, hostile descriptors a reason and
// never a read outside the bytes, and ECM unpacks to the very bytes packed.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "alcohol_image.h"
#include "case_name.h"
#include "container_writer.h"
#include "ecm_image.h"
#include "nero_image.h"
#include "sector_check.h"

namespace quarrow::test {
namespace {

const Bytes& GameImage() {
    static const Bytes image = BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(9000, 3)},
                                           {"FMV/INTRO.FMV;1", PatternBytes(70000, 4)}});
    return image;
}

// Every sector's user data sit where the track says.
void ExpectUserData(const Bytes& file, const ContainerTrack& track, const Bytes& plain) {
    const std::uint32_t size = StoredSectorSize(track.stored);
    const std::uint32_t offset = StoredDataOffset(track.stored);
    const std::size_t sectors = plain.size() / kSector;
    ASSERT_GE(file.size(), track.start + sectors * size);
    for (std::size_t s = 0; s < sectors; ++s) {
        ASSERT_EQ(0, std::memcmp(file.data() + track.start + s * size + offset, plain.data() + s * kSector, kSector))
            << "sector " << s;
    }
}

ContainerParse ParseNero(const Bytes& image) {
    return ParseNeroImage(image.data(), image.size(), image.size());
}

ContainerParse ParseAlcohol(const AlcoholImage& image) {
    return ParseAlcoholDescriptor(image.mds.data(), image.mds.size(), image.mdf.size());
}

const StoredSectors kAllStored[] = {StoredSectors::UserData,    StoredSectors::Mode2NoSync, StoredSectors::RawMode1,
                                    StoredSectors::RawMode2,    StoredSectors::RawMode1Sub, StoredSectors::RawMode2Sub};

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

TEST(AlcoholImage, EverySectorFormatGivesTheDataTrack) {
    const Bytes& plain = GameImage();
    for (const StoredSectors stored : kAllStored) {
        for (const bool audioFirst : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "stored " << int(stored) << " audio first " << audioFirst);
            const AlcoholImage image = WriteAlcoholImage(plain, stored, audioFirst);
            const ContainerParse parse = ParseAlcohol(image);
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
    const std::size_t name = image.mds.size() - 6;
    std::memcpy(&image.mds[name], "G.MDF", 6);
    EXPECT_EQ(ParseAlcohol(image).dataFile, "G.MDF");
}

void PutBig32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
}
void PutLittle(Bytes& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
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

struct HostileAlcohol {
    const char* name;
    void (*edit)(AlcoholImage& image);
    const char* error;
};

constexpr std::size_t kFirstTrack = kAlcoholTrackBlocks + 3 * 80;

const HostileAlcohol kHostileAlcohol[] = {
    {"SessionBlocksPastTheEnd", [](AlcoholImage& i) { PutLittle(i.mds, 80, 0xFFFFFFF0, 4); }, "session blocks"},
    {"SessionCountOverflows", [](AlcoholImage& i) { PutLittle(i.mds, 20, 0xFFFF, 2); }, "session blocks"},
    {"TrackBlocksPastTheEnd", [](AlcoholImage& i) { PutLittle(i.mds, kAlcoholSessionBlocks + 20, 0xFFFFFFB0, 4); },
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
    AlcoholImage image = WriteAlcoholImage(GameImage(), StoredSectors::RawMode1);
    GetParam().edit(image);
    const ContainerParse parse = ParseAlcohol(image);
    EXPECT_FALSE(parse.track);
    EXPECT_NE(parse.error.find(GetParam().error), std::string::npos) << parse.error;
}

INSTANTIATE_TEST_SUITE_P(Descriptors, HostileAlcoholTest, ::testing::ValuesIn(kHostileAlcohol), CaseName());

// ECM ------------------------------------------------------------------------

std::unique_ptr<EcmStream> StreamOver(const Bytes& ecm) {
    return std::make_unique<EcmStream>(std::make_unique<MemoryByteSource>(ecm.data(), ecm.size()));
}

Bytes ReadAll(EcmStream& stream, std::size_t size) {
    Bytes out(size + 100, 0xA5);
    out.resize(stream.Read(0, out.size(), out.data()));
    return out;
}

// A Mode 2 image with one Form 2 sector and one damaged sector among Form 1.
Bytes MixedMode2(const Bytes& plain) {
    Bytes raw = WrapRawMode2Form1(plain);
    std::uint8_t* form2 = raw.data() + 20 * kRawSectorSize;
    form2[18] = form2[22] = 0x20; // submode: Form 2
    WriteSectorCodes(form2, SectorMode::Mode2);
    DamageSector(raw, 21, SectorDamage::OneByte);
    return raw;
}

struct EcmCase {
    const char* name;
    Bytes (*file)(const Bytes& plain);
    double packedAtMost; // of the file's size: proof that sectors were packed
};

const EcmCase kEcmCases[] = {
    {"RawMode1", WrapRawMode1, 0.9},
    {"RawMode1Damaged",
     [](const Bytes& plain) {
         Bytes raw = WrapRawMode1(plain);
         DamageSector(raw, 17, SectorDamage::OneByte);
         DamageSector(raw, 30, SectorDamage::NoCodes);
         return raw;
     },
     0.9},
    {"MixedMode2", MixedMode2, 0.9},
    {"Subchannel", [](const Bytes& plain) { return StoreSectors(plain, StoredSectors::RawMode1Sub); }, 0.9},
    {"PlainIso", [](const Bytes& plain) { return plain; }, 1.01},
    {"Empty", [](const Bytes&) { return Bytes{}; }, 100},
};

class EcmRoundTrip : public ::testing::TestWithParam<EcmCase> {};

TEST_P(EcmRoundTrip, UnpacksToTheBytesPackedInOrderAndAnywhere) {
    const Bytes file = GetParam().file(GameImage());
    const Bytes ecm = PackEcm(file);
    EXPECT_LE(ecm.size(), GetParam().packedAtMost * static_cast<double>(file.size()) + 16);
    auto stream = StreamOver(ecm);
    EXPECT_EQ(stream->Size(), file.size());
    EXPECT_EQ(ReadAll(*stream, file.size()), file);
    EXPECT_EQ(stream->Error(), "");

    // Backwards, in odd pieces that cut sectors anywhere.
    auto fresh = StreamOver(ecm);
    for (std::size_t end = file.size(); end > 0;) {
        const std::size_t length = std::min<std::size_t>(end, 1237);
        Bytes piece(length);
        ASSERT_EQ(fresh->Read(end - length, length, piece.data()), length);
        ASSERT_EQ(0, std::memcmp(piece.data(), file.data() + end - length, length)) << "at " << end - length;
        end -= length;
    }
    EXPECT_LE(fresh->IndexEntries(), file.size() / 65536 + 1);
}

INSTANTIATE_TEST_SUITE_P(Images, EcmRoundTrip, ::testing::ValuesIn(kEcmCases), CaseName());

TEST(EcmImage, RebuildsCodesThatCheckIntactAndReadsUserDataThroughTheReader) {
    const Bytes plain = GameImage();
    const Bytes ecm = PackEcm(WrapRawMode1(plain));
    auto stream = StreamOver(ecm);
    unsigned char sector[kRawSectorSize];
    for (std::uint32_t s = 0; s < plain.size() / kSector; s += 7) {
        ASSERT_EQ(stream->Read(std::uint64_t{s} * kRawSectorSize, kRawSectorSize, sector), kRawSectorSize);
        EXPECT_EQ(CheckSector(sector, s, SectorMode::Mode1, SectorContext{}).kind, SectorKind::Intact) << "sector " << s;
    }
    EcmReader reader(StreamOver(ecm), 0, kRawMode1Layout);
    Bytes out(plain.size() + 10, 0);
    EXPECT_EQ(reader.Read(0, static_cast<std::uint32_t>(out.size()), out.data()), plain.size());
    out.resize(plain.size());
    EXPECT_EQ(out, plain);
}

// Hostile streams: a reason, the bytes before the break, nothing after.
struct HostileEcm {
    const char* name;
    Bytes stream;
    const char* error;
    std::size_t readable; // unpacked bytes before the break
};

Bytes Ecm(std::initializer_list<std::uint8_t> runs) {
    Bytes bytes{'E', 'C', 'M', 0};
    bytes.insert(bytes.end(), runs);
    return bytes;
}

const HostileEcm kHostileEcm[] = {
    // Three literal bytes, then a count of 2^32 - 2 sectors: past 2^31.
    {"RunCountOverflows", Ecm({0x08, 'a', 'b', 'c', 0xF9, 0xFF, 0xFF, 0xFF, 0x7F}), "overflows", 3},
    {"RunCountOf2To31", Ecm({0xFD, 0xFF, 0xFF, 0xFF, 0x1F}), "overflows", 0},
    {"RunHeaderOfSixBytes", Ecm({0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), "past 5 bytes", 0},
    {"CutInAPayload", Ecm({0x0C, 'a', 'b'}), "cut short in the run", 0},
    {"CutInARunHeader", Ecm({0x04, 'a', 'b', 0x80}), "cut short in a run header", 2},
    {"NoEndMark", Ecm({0x04, 'a', 'b'}), "end mark is missing", 2},
    {"LiteralClaims2GiB", Ecm({0xFC, 0xFF, 0xFF, 0xFF, 0x03, 'x'}), "cut short in the run", 0},
    {"SectorsClaimedBeyondTheFile", Ecm({0x05, 1, 2, 3}), "cut short in the run", 0},
    {"NoMagic", Bytes{'E', 'C', 'X', 0, 0x00, 'a'}, "not an ECM image", 0},
};

class HostileEcmTest : public ::testing::TestWithParam<HostileEcm> {};

TEST_P(HostileEcmTest, ReadsUpToTheBreakAndSaysWhy) {
    const HostileEcm& c = GetParam();
    auto stream = StreamOver(c.stream);
    Bytes out(4096, 0);
    EXPECT_EQ(stream->Read(0, out.size(), out.data()), c.readable);
    EXPECT_NE(stream->Error().find(c.error), std::string::npos) << stream->Error();
    EXPECT_FALSE(stream->Size());
    // Asked again, far off: still nothing, still no read outside the bytes.
    EXPECT_EQ(stream->Read(1u << 30, 16, out.data()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, HostileEcmTest, ::testing::ValuesIn(kHostileEcm), CaseName());

TEST(EcmImage, ATruncatedImageReadsUpToItsCut) {
    const Bytes file = WrapRawMode1(GameImage());
    Bytes ecm = PackEcm(file);
    ecm.resize(ecm.size() / 2);
    auto stream = StreamOver(ecm);
    Bytes out(file.size(), 0);
    const std::size_t got = stream->Read(0, out.size(), out.data());
    // The run is refused whole: it claims more sectors than the file holds.
    EXPECT_EQ(got, 0u);
    EXPECT_NE(stream->Error().find("cut short"), std::string::npos);
}

} // namespace
} // namespace quarrow::test
