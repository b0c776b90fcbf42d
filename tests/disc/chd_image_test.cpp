// CHD images as chdman writes them from the test writer's cue sheets, one
// codec at a time and its default mix: each reads the very user data of its
// cue sheet. A CHD spoilt in its header, map, metadata or a hunk is refused
// or read as damaged, and says where.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "byte_order.h"
#include "case_name.h"
#include "chd_codecs.h"
#include "chd_format.h"
#include "chd_image.h"
#include "chd_writer.h"
#include "container_image_fixture.h"
#include "data_track.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

#ifdef QUARROW_CHDMAN
const char* const kChdman = QUARROW_CHDMAN;
#else
const char* const kChdman = "";
#endif

// chdman 0.251 writes a map it cannot read itself for images of fewer than
// 10 hunks (80 frames): the image is made larger than that.
const Bytes& ChdGameImage() {
    static const Bytes image = BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(9000, 3)},
                                           {"FMV/INTRO.FMV;1", PatternBytes(300000, 4)}});
    return image;
}

bool CanMakeChds() {
    return ChdCodecsAvailable() && kChdman[0] != '\0';
}

struct Disc {
    std::string sheet; // the cue sheet, naming game.bin
    Bytes bin;
};

Disc RawMode1() {
    return {"FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n", WrapRawMode1(ChdGameImage())};
}

Bytes MakeChd(const ScratchDir& scratch, const Disc& disc, const std::string& codec) {
    Bytes chd = ChdmanCreateCd(kChdman, scratch.Path(), disc.sheet, disc.bin, codec);
    EXPECT_FALSE(chd.empty()) << "chdman createcd -c " << codec;
    return chd;
}

// The whole track through the reader FindDataTrack gives.
Bytes ReadTrack(const std::string& path, SectorReading reading, SectorChecks* checks = nullptr) {
    const DataTrackSearch search = FindDataTrack(path);
    EXPECT_TRUE(search.track) << search.error;
    if (!search.track) return {};
    const std::unique_ptr<FileReader> reader = OpenTrackReader(*search.track, reading);
    EXPECT_TRUE(reader);
    if (!reader) return {};
    Bytes out(8 * 1024 * 1024);
    out.resize(reader->Read(0, static_cast<std::uint32_t>(out.size()), out.data()));
    if (checks != nullptr) *checks = reader->TakeSectorChecks();
    return out;
}

struct DiscCase {
    const char* name;
    Disc (*disc)();
};

const DiscCase kDiscs[] = {
    {"RawMode1", RawMode1},
    {"Mode1Cooked",
     [] { return Disc{"FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n", ChdGameImage()}; }},
    {"RawMode2",
     [] {
         return Disc{"FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n",
                     WrapRawMode2Form1(ChdGameImage())};
     }},
    // A second track of audio after the data, and frames that pad the
    // data track to chdman's multiple of 4; the audio ends in silence, whose
    // hunks repeat and are stored as references to the first.
    {"DataThenAudio",
     [] {
         Bytes bin = WrapRawMode1(ChdGameImage());
         bin.resize(bin.size() - 3 * kRawSectorSize); // an odd count of sectors
         const std::size_t dataBytes = bin.size();
         const Bytes audio = Join({AudioSectors(30), Bytes(std::size_t{80} * kRawSectorSize, 0)});
         bin.insert(bin.end(), audio.begin(), audio.end());
         const std::size_t sectors = dataBytes / kRawSectorSize;
         char msf[64];
         std::snprintf(msf, sizeof msf, "%02zu:%02zu:%02zu", sectors / 75 / 60, sectors / 75 % 60, sectors % 75);
         return Disc{"FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                     "    INDEX 01 " + std::string(msf) + "\n",
                     bin};
     }},
};

const char* const kCodecs[] = {"cdlz", "cdzl", "cdfl", "none", ""};

ChdHeader HeaderOf(const Bytes& chd) {
    std::string error;
    const std::optional<ChdHeader> header = ParseChdHeader(chd.data(), chd.size(), chd.size(), error);
    EXPECT_TRUE(header) << error;
    return header.value_or(ChdHeader{});
}

std::vector<ChdHunk> MapOf(const Bytes& chd) {
    MemoryByteSource bytes(chd.data(), chd.size());
    std::string error;
    std::optional<std::vector<ChdHunk>> map = ReadChdMap(bytes, HeaderOf(chd), error);
    EXPECT_TRUE(map) << error;
    return map.value_or(std::vector<ChdHunk>{});
}

class ChdCodecs : public ::testing::TestWithParam<std::tuple<DiscCase, const char*>> {};

TEST_P(ChdCodecs, ReadTheUserDataOfTheirCueSheet) {
    if (!CanMakeChds()) GTEST_SKIP() << "chdman or the codec libraries are not here";
    const auto& [disc, codec] = GetParam();
    ScratchDir scratch("quarrow-chd");
    const Disc made = disc.disc();
    MakeChd(scratch, made, codec);
    const Bytes fromSheet = ReadTrack(scratch / "game.cue", SectorReading::AsTheyAre);
    ASSERT_FALSE(fromSheet.empty());
    for (const SectorReading reading : {SectorReading::AsTheyAre, SectorReading::Checked}) {
        SectorChecks checks;
        const Bytes fromChd = ReadTrack(scratch / "game.chd", reading, &checks);
        EXPECT_TRUE(fromChd == fromSheet) << fromChd.size() << " bytes against " << fromSheet.size();
        EXPECT_EQ(checks.damaged, 0u);
    }
    const DataTrackSearch search = FindDataTrack(scratch / "game.chd");
    ASSERT_TRUE(search.track);
    EXPECT_TRUE(search.track->chdPacked);
    EXPECT_EQ(search.track->chdHunkCrcs, std::string(codec) != "none");
    // Every hunk, references and audio among them, unpacks to the SHA-1.
    std::string why;
    EXPECT_EQ(CheckChdFile(scratch / "game.chd", {}, why), ChdCheck::Sound) << why;
    if (std::string(disc.name) == "DataThenAudio" && std::string(codec) != "none") {
        const Bytes chd = ReadBytes(scratch / "game.chd");
        const std::vector<ChdHunk> map = MapOf(chd);
        EXPECT_TRUE(std::any_of(map.begin(), map.end(), [](const ChdHunk& h) { return h.kind == ChdHunkKind::Self; }));
    }
}

std::string CodecCaseName(const ::testing::TestParamInfo<std::tuple<DiscCase, const char*>>& info) {
    const std::string codec = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) + "_" + (codec.empty() ? "DefaultMix" : codec);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChdCodecs, ::testing::Combine(::testing::ValuesIn(kDiscs), ::testing::ValuesIn(kCodecs)),
                         CodecCaseName);

void PutBig(Bytes& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value);
        value >>= 8;
    }
}

struct Spoilt {
    const char* name;
    const char* codec;
    // Edits the CHD; the message expected of the probe, or empty where the
    // image opens and hunk 1 reads damaged with that in its error.
    void (*spoil)(Bytes& chd);
    const char* probeError;
    const char* hunkError;
};

const Spoilt kSpoilt[] = {
    {"VersionFour", "cdzl", [](Bytes& chd) { PutBig(chd, 12, 4, 4); }, "CHD of version 4", nullptr},
    {"NeedsAParent", "cdzl", [](Bytes& chd) { chd[104] = 0xAB; chd[123] = 0x01; },
     "parent CHD, the one whose SHA-1 is ab00000000000000000000000000000000000001", nullptr},
    {"NotACd", "cdzl", [](Bytes& chd) { PutBig(chd, 60, 2048, 4); }, "not a CD image", nullptr},
    {"HunkOfHalfAFrame", "cdzl", [](Bytes& chd) { PutBig(chd, 56, 1224, 4); }, "not a whole number of CD frames",
     nullptr},
    {"Truncated", "cdzl", [](Bytes& chd) { chd.resize(chd.size() * 2 / 3); }, "past the end of the file", nullptr},
    {"MapOffsetsMoved", "cdzl", [](Bytes& chd) { PutBig(chd, HeaderOf(chd).mapOffset + 4, 1u << 30, 6); },
     "does not match its CRC: the map is damaged", nullptr},
    {"MapLengthOverflows", "cdzl", [](Bytes& chd) { PutBig(chd, HeaderOf(chd).mapOffset, 0xFFFFFFF0u, 4); },
     "past the end of the file", nullptr},
    {"UncompressedHunkPastTheEnd", "none",
     [](Bytes& chd) { PutBig(chd, HeaderOf(chd).mapOffset + 4, 0x00FFFFFFu, 4); }, "outside the file", nullptr},
    {"UncompressedHunksOverlap", "none",
     [](Bytes& chd) {
         const std::uint64_t map = HeaderOf(chd).mapOffset;
         std::copy(chd.begin() + static_cast<std::ptrdiff_t>(map), chd.begin() + static_cast<std::ptrdiff_t>(map + 4),
                   chd.begin() + static_cast<std::ptrdiff_t>(map + 4));
     },
     "over the same bytes", nullptr},
    {"MetadataLoops", "cdzl", [](Bytes& chd) { PutBig(chd, HeaderOf(chd).metaOffset + 8, HeaderOf(chd).metaOffset, 8); },
     "metadata chain runs in a loop", nullptr},
    {"MetadataPastTheEnd", "cdzl", [](Bytes& chd) { PutBig(chd, 48, chd.size() - 4, 8); }, "past the end of the file",
     nullptr},
    {"SectorLengthOverflows", "cdzl",
     [](Bytes& chd) {
         const ChdHunk hunk = MapOf(chd).at(1);
         PutBig(chd, hunk.offset + 1, 0xFFFF, 2);
     },
     nullptr, "more than the"},
    {"HunkExpandsBeyondItsSize", "cdzl",
     [](Bytes& chd) { ASSERT_TRUE(ReplaceCdzlHunk(chd, 1, 5000)); },
     nullptr, "do not unpack to the hunk's size"},
    {"CrcDoesNotMatch", "cdzl",
     [](Bytes& chd) { ASSERT_TRUE(ReplaceCdzlHunk(chd, 1)); },
     nullptr, "hunk 1 (frames 8 to 15) does not match its CRC"},
};

class SpoiltChds : public ::testing::TestWithParam<Spoilt> {};

TEST_P(SpoiltChds, AreRefusedOrReadDamagedWithTheReason) {
    if (!CanMakeChds()) GTEST_SKIP() << "chdman or the codec libraries are not here";
    const Spoilt& c = GetParam();
    ScratchDir scratch("quarrow-chd");
    Bytes chd = MakeChd(scratch, RawMode1(), c.codec);
    c.spoil(chd);
    WriteBytes(scratch / "game.chd", chd);
    const DataTrackSearch search = FindDataTrack(scratch / "game.chd");
    if (c.probeError != nullptr) {
        ASSERT_FALSE(search.track);
        EXPECT_NE(search.error.find(c.probeError), std::string::npos) << search.error;
        EXPECT_NE(search.error.find("is a CHD image, but"), std::string::npos) << search.error;
        return;
    }
    ASSERT_TRUE(search.track) << search.error;
    // The damaged hunk's sectors read damaged, named from the first of them.
    SectorChecks checks;
    ReadTrack(scratch / "game.chd", SectorReading::Checked, &checks);
    EXPECT_EQ(checks.damaged, HeaderOf(chd).hunkBytes / kChdFrameSize);
    EXPECT_EQ(checks.firstDamaged, HeaderOf(chd).hunkBytes / kChdFrameSize);
    EXPECT_EQ(checks.firstFault, SectorFault::Unpacked);
    std::string why;
    EXPECT_EQ(CheckChdFile(scratch / "game.chd", {}, why), ChdCheck::Damaged);
    EXPECT_NE(why.find(c.hunkError), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoiltChds, ::testing::ValuesIn(kSpoilt), CaseName());

// chdman keeps no CRC of an uncompressed CHD's hunks, nor a SHA-1: the
// sectors' own codes are what tell a spoilt one, as in a raw file.
TEST(ChdUncompressed, ASpoiltSectorIsDamagedByItsCodes) {
    if (!CanMakeChds()) GTEST_SKIP() << "chdman or the codec libraries are not here";
    ScratchDir scratch("quarrow-chd");
    Bytes chd = MakeChd(scratch, RawMode1(), "none");
    const ChdHunk hunk = MapOf(chd).at(3); // frames 24 to 31
    std::fill_n(chd.begin() + static_cast<std::ptrdiff_t>(hunk.offset + 2 * kChdFrameSize + 100), 600, 0x55);
    WriteBytes(scratch / "game.chd", chd);
    SectorChecks checks;
    ReadTrack(scratch / "game.chd", SectorReading::Checked, &checks);
    EXPECT_EQ(checks.damaged, 1u);
    EXPECT_EQ(checks.firstDamaged, 26u);
    EXPECT_EQ(checks.firstFault, SectorFault::Codes);
}

// The older track metadata (CHTR, without the pregap) tells the same track.
TEST(ChdMetadata, OlderTrackEntriesReadTheSame) {
    if (!CanMakeChds()) GTEST_SKIP() << "chdman or the codec libraries are not here";
    ScratchDir scratch("quarrow-chd");
    Bytes chd = MakeChd(scratch, RawMode1(), "cdzl");
    const Bytes fromSheet = ReadTrack(scratch / "game.cue", SectorReading::AsTheyAre);
    PutBig(chd, HeaderOf(chd).metaOffset, ChdTag("CHTR"), 4);
    WriteBytes(scratch / "game.chd", chd);
    EXPECT_TRUE(ReadTrack(scratch / "game.chd", SectorReading::Checked) == fromSheet);
}

TEST(ChdSha1, AFrameChangedWhereNoCrcTellsFailsTheWholeImagesSha1) {
    if (!CanMakeChds()) GTEST_SKIP() << "chdman or the codec libraries are not here";
    ScratchDir scratch("quarrow-chd");
    Bytes chd = MakeChd(scratch, RawMode1(), "cdzl");
    // The header's SHA-1 of the frames, changed: only the whole-image check sees it.
    chd[64] ^= 0x01;
    WriteBytes(scratch / "game.chd", chd);
    std::string why;
    EXPECT_EQ(CheckChdFile(scratch / "game.chd", {}, why), ChdCheck::Damaged);
    EXPECT_NE(why.find("SHA-1"), std::string::npos) << why;
}

// A compressed CHD where this build has no codecs (the Windows ones) is
// refused at its header, with the way to a cue sheet.
TEST(ChdCodecsMissing, AreToldWithChdmanExtractcd) {
    Bytes header(kChdHeaderSize, 0);
    std::memcpy(header.data(), "MComprHD", 8);
    PutBig(header, 8, kChdHeaderSize, 4);
    PutBig(header, 12, 5, 4);
    PutBig(header, 16, ChdTag("cdlz"), 4);
    PutBig(header, 32, 10 * 8 * kChdFrameSize, 8);
    PutBig(header, 40, kChdHeaderSize, 8);
    PutBig(header, 56, 8 * kChdFrameSize, 4);
    PutBig(header, 60, kChdFrameSize, 4);
    ScratchDir scratch("quarrow-chd");
    WriteBytes(scratch / "game.chd", header);
    const DataTrackSearch search = FindDataTrack(scratch / "game.chd");
    ASSERT_FALSE(search.track);
    const bool told = search.error.find("chdman extractcd -i game.chd -o game.cue") != std::string::npos;
    EXPECT_EQ(told, !ChdCodecsAvailable()) << search.error;
    EXPECT_NE(search.error.find("is a CHD image, but"), std::string::npos) << search.error;
}

TEST(ChdCrc16, IsCcittFromAllOnes) {
    const unsigned char check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(ChdCrc16(check, sizeof check), 0x29B1);
}

} // namespace
} // namespace quarrow::test
