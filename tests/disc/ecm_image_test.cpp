// The ECM stream: it unpacks to the very bytes packed, rebuilds codes that
// check intact, holds them to the checksum at its end, and a hostile or cut
// stream reads up to its break and says why. The data track is searched for
// in the unpacked bytes wherever it begins.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "case_name.h"
#include "container_fixture.h"
#include "container_image_fixture.h"
#include "data_track.h"
#include "ecm_image.h"
#include "edc.h"
#include "scratch_dir.h"
#include "sector_check.h"

namespace quarrow::test {
namespace {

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

// The same bytes as a stream of literal runs of one to three bytes (ecm
// writes none such, a hostile or odd packer may): read in bulk, they must
// come out as from any other stream.
Bytes PackInShortLiterals(const Bytes& file) {
    Bytes ecm = {'E', 'C', 'M', 0};
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t length = std::min<std::size_t>(1 + at % 3, file.size() - at);
        ecm.push_back(static_cast<std::uint8_t>((length - 1) << 2));
        ecm.insert(ecm.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    ecm.insert(ecm.end(), {0xFC, 0xFF, 0xFF, 0xFF, 0x3F}); // the end mark
    const std::uint32_t edc = EdcByTables(0, file.data(), file.size());
    for (int i = 0; i < 4; ++i) ecm.push_back(static_cast<std::uint8_t>(edc >> (8 * i)));
    return ecm;
}

void ExpectRoundTrip(const Bytes& file, const Bytes& ecm) {
    auto stream = StreamOver(ecm);
    EXPECT_EQ(stream->Size(), file.size());
    EXPECT_EQ(ReadAll(*stream, file.size()), file);
    EXPECT_EQ(stream->Error(), "");
    EXPECT_EQ(stream->CheckChecksum({}), EcmStream::Checksum::Matches) << stream->Error();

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
    EXPECT_EQ(fresh->CheckChecksum({}), EcmStream::Checksum::Matches) << fresh->Error();
}

TEST_P(EcmRoundTrip, UnpacksToTheBytesPackedInOrderAndAnywhere) {
    const Bytes file = GetParam().file(GameImage());
    const Bytes ecm = PackEcm(file);
    EXPECT_LE(ecm.size(), GetParam().packedAtMost * static_cast<double>(file.size()) + 16);
    ExpectRoundTrip(file, ecm);
    {
        SCOPED_TRACE("in short literal runs");
        ExpectRoundTrip(file, PackInShortLiterals(file));
    }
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

// Where INTRO.FMV's first bytes lie in the packed stream: the user data of
// a sector, stored as they are.
std::size_t PackedIntro(const Bytes& ecm) {
    const Bytes intro = PatternBytes(64, 4);
    const auto found = std::search(ecm.begin(), ecm.end(), intro.begin(), intro.end());
    EXPECT_NE(found, ecm.end());
    return static_cast<std::size_t>(found - ecm.begin());
}

// The checksum is taken a block at a time, each carrying on from the
// last: over a stream of several blocks it matches, and a byte spoilt in
// the last block still tells.
TEST(EcmChecksum, CarriesOnFromBlockToBlock) {
    const Bytes file = WrapRawMode1(PatternBytes(300 * 2048, 5)); // 705,600 bytes: three blocks
    Bytes ecm = PackEcm(file);
    EXPECT_EQ(StreamOver(ecm)->CheckChecksum({}), EcmStream::Checksum::Matches);
    ecm[ecm.size() - 9 - 100] ^= 0x01; // user data of the last sector, before the end mark and checksum
    EXPECT_EQ(StreamOver(ecm)->CheckChecksum({}), EcmStream::Checksum::Differs);
}

// A spoilt stream that still parses: only the checksum can tell.
struct SpoiltEcm {
    const char* name;
    Bytes (*file)(const Bytes& plain);
    void (*spoil)(Bytes& ecm);
    EcmStream::Checksum checksum;
    const char* error; // with Broken
};

const SpoiltEcm kSpoiltEcm[] = {
    {"UserDataOfAMode1Sector", WrapRawMode1,
     [](Bytes& ecm) { ecm[PackedIntro(ecm) + 100] ^= 0x01; },
     EcmStream::Checksum::Differs, ""},
    {"SubheaderOfAMode2Sector", WrapRawMode2Form1,
     [](Bytes& ecm) { ecm[PackedIntro(ecm) - 4] ^= 0x01; }, // its subheader
     EcmStream::Checksum::Differs, ""},
    {"LiteralByteOfAPlainImage", [](const Bytes& plain) { return plain; },
     [](Bytes& ecm) { ecm[PackedIntro(ecm) + 7] ^= 0x80; },
     EcmStream::Checksum::Differs, ""},
    {"TheChecksumItself", WrapRawMode1, [](Bytes& ecm) { ecm.back() ^= 0x01; },
     EcmStream::Checksum::Differs, ""},
    {"ChecksumCutShort", WrapRawMode1, [](Bytes& ecm) { ecm.resize(ecm.size() - 2); },
     EcmStream::Checksum::Broken, "ends before the checksum"},
    {"NoEndMark", WrapRawMode1, [](Bytes& ecm) { ecm.resize(ecm.size() - 9); },
     EcmStream::Checksum::Broken, "end mark is missing"},
};

class SpoiltEcmTest : public ::testing::TestWithParam<SpoiltEcm> {};

TEST_P(SpoiltEcmTest, TheChecksumTellsWhatReadingCannot) {
    const SpoiltEcm& c = GetParam();
    const Bytes file = c.file(GameImage());
    Bytes ecm = PackEcm(file);
    c.spoil(ecm);
    EXPECT_EQ(StreamOver(ecm)->CheckChecksum({}), c.checksum);
    auto stream = StreamOver(ecm);
    stream->CheckChecksum({});
    EXPECT_NE(stream->Error().find(c.error), std::string::npos) << stream->Error();

    ScratchDir scratch("quarrow-ecm");
    WriteBytes(scratch / "game.ecm", ecm);
    for (const unsigned parts : {0u, 1u, 3u}) {
        std::string why;
        EXPECT_EQ(CheckEcmFile(scratch / "game.ecm", {}, why, parts), c.checksum) << parts;
        EXPECT_NE(why.find(c.checksum == EcmStream::Checksum::Differs ? "does not match" : c.error),
                  std::string::npos)
            << why;
    }
}

// The file's checksum taken in parts unpacked side by side, cut inside
// sectors: it matches as the whole does, and a byte spoilt in the first
// or the last part tells.
TEST(EcmChecksum, TakenInPartsAsAWhole) {
    const Bytes file = WrapRawMode1(PatternBytes(300 * 2048, 5));
    const Bytes sound = PackEcm(file);
    Bytes spoiltFirst = sound;
    spoiltFirst[200] ^= 0x01; // user data of the first sector
    Bytes spoiltLast = sound;
    spoiltLast[sound.size() - 9 - 100] ^= 0x01;
    ScratchDir scratch("quarrow-ecm");
    for (const unsigned parts : {1u, 2u, 3u, 7u}) {
        const std::pair<const Bytes*, EcmStream::Checksum> cases[] = {
            {&sound, EcmStream::Checksum::Matches},
            {&spoiltFirst, EcmStream::Checksum::Differs},
            {&spoiltLast, EcmStream::Checksum::Differs},
        };
        for (const auto& [ecm, expected] : cases) {
            WriteBytes(scratch / "game.ecm", *ecm);
            std::string why;
            EXPECT_EQ(CheckEcmFile(scratch / "game.ecm", {}, why, parts), expected) << parts << ": " << why;
        }
        std::string why;
        WriteBytes(scratch / "game.ecm", sound);
        EXPECT_EQ(CheckEcmFile(scratch / "game.ecm", [] { return true; }, why, parts), EcmStream::Checksum::Stopped);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, SpoiltEcmTest, ::testing::ValuesIn(kSpoiltEcm), CaseName());

TEST(EcmImage, AStopRequestEndsTheChecksumPass) {
    const Bytes ecm = PackEcm(WrapRawMode1(GameImage()));
    EXPECT_EQ(StreamOver(ecm)->CheckChecksum([] { return true; }), EcmStream::Checksum::Stopped);
}

// The unpacked image of a .bin whose data track does not begin at byte 0:
// the same search as a raw file's finds it.
struct PackedBin {
    const char* name;
    Bytes (*file)(const Bytes& plain);
    std::uint64_t start;
    SectorLayout layout;
};

Bytes AudioFirst(const Bytes& plain) {
    Bytes raw = WrapRawMode1(plain);
    // Headers that name their true addresses, behind 200 sectors of audio.
    ShiftSectors(raw, 0, static_cast<std::uint32_t>(plain.size() / kSector), 200);
    return Join(AudioSectors(200), raw);
}

const PackedBin kPackedBins[] = {
    {"AudioFirst", AudioFirst, 200 * kRawSectorSize, kRawMode1Layout},
    {"HeaderBeforeMode2", [](const Bytes& plain) { return Join(PatternBytes(4096, 3), WrapRawMode2Form1(plain)); },
     4096, kRawMode2Form1Layout},
    {"SubchannelAfterAudio",
     [](const Bytes& plain) {
         return Join(WithSubchannel(AudioSectors(30)), StoreSectors(plain, StoredSectors::RawMode1Sub));
     },
     30 * 2448, kSubchannelMode1Layout},
    {"PlainBehindAHeader", [](const Bytes& plain) { return Join(PatternBytes(4096, 3), plain); }, 4096,
     kPlainIsoLayout},
    {"RawFromByte0", WrapRawMode1, 0, kRawMode1Layout},
};

class PackedBinTest : public ::testing::TestWithParam<PackedBin> {};

TEST_P(PackedBinTest, TheDataTrackIsFoundInTheUnpackedBytes) {
    const PackedBin& c = GetParam();
    ScratchDir scratch("quarrow-ecm");
    WriteBytes(scratch / "game.bin.ecm", PackEcm(c.file(GameImage())));
    const DataTrackSearch search = FindDataTrack(scratch / "game.bin.ecm");
    ASSERT_TRUE(search.track) << search.error;
    const DataTrack& track = *search.track;
    EXPECT_TRUE(track.ecmPacked);
    EXPECT_EQ(track.kind, "ECM image");
    EXPECT_EQ(track.start, c.start);
    EXPECT_EQ(track.layout.sectorSize, c.layout.sectorSize);
    EXPECT_EQ(track.layout.dataOffset, c.layout.dataOffset);
    EXPECT_EQ(track.notes.size(), c.start == 0 ? 0u : 1u);
    const std::unique_ptr<FileReader> reader = OpenTrackReader(track, SectorReading::Checked);
    ASSERT_TRUE(reader);
    Bytes out(GameImage().size());
    EXPECT_EQ(reader->Read(0, static_cast<std::uint32_t>(out.size()), out.data()), out.size());
    EXPECT_EQ(out, GameImage());
}

INSTANTIATE_TEST_SUITE_P(Images, PackedBinTest, ::testing::ValuesIn(kPackedBins), CaseName());

// Whatever is packed, the error is the ECM image's own, never a guess.
TEST(EcmImage, UnpackedBytesWithNoDataTrackOrABrokenRunAreNamedAsSuch) {
    ScratchDir scratch("quarrow-ecm");
    WriteBytes(scratch / "notes.ecm", PackEcm(PatternBytes(100000, 9)));
    const DataTrackSearch notes = FindDataTrack(scratch / "notes.ecm");
    EXPECT_FALSE(notes.track);
    EXPECT_NE(notes.error.find("is an ECM image, but its unpacked bytes hold neither raw sectors nor"),
              std::string::npos)
        << notes.error;

    // 20 good sectors, then a run header that runs on: the probe walks every
    // header, so the stream's reason is given before anything is read.
    const Bytes file = WrapRawMode1(GameImage());
    Bytes ecm = {'E', 'C', 'M', 0, 19 << 2 | 1}; // type 1, 20 sectors
    for (std::uint32_t s = 0; s < 20; ++s) {
        const auto* sector = file.data() + std::size_t{s} * kRawSectorSize;
        ecm.insert(ecm.end(), sector + 12, sector + 15);
        ecm.insert(ecm.end(), sector + 16, sector + 16 + 2048);
    }
    ecm.insert(ecm.end(), {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    WriteBytes(scratch / "broken.ecm", ecm);
    const DataTrackSearch broken = FindDataTrack(scratch / "broken.ecm");
    EXPECT_FALSE(broken.track);
    EXPECT_NE(broken.error.find("runs on past 5 bytes"), std::string::npos) << broken.error;
}

} // namespace
} // namespace quarrow::test
