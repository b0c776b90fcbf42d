// The sector reader: logical offsets map to the right raw bytes for every
// layout, short images give short reads, and nothing else is ever touched.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "case_name.h"
#include "container_fixture.h"
#include "file_reader.h"
#include "sector_layout_detect.h"
#include "image_writer.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "sector_check.h"

namespace quarrow::test {
namespace {

Bytes Unwrapped(const Bytes& plain) {
    return plain;
}

struct LayoutCase {
    const char* name;
    SectorLayout layout;
    Bytes (*wrap)(const Bytes&);
};

const LayoutCase kLayouts[] = {
    {"RawMode1", kRawMode1Layout, WrapRawMode1},
    {"RawMode2Form1", kRawMode2Form1Layout, WrapRawMode2Form1},
    {"Plain", kPlainIsoLayout, Unwrapped},
};

// More sectors than one block read of the reader takes.
constexpr std::uint32_t kImageSectors = 600;
constexpr std::uint8_t kUntouched = 0xA5;

std::unique_ptr<FileReader> OpenWithLayout(const std::string& path, const SectorLayout& layout) {
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) throw std::runtime_error("cannot open " + path);
    return std::make_unique<FileReaderCDMode1>(layout.sectorSize, layout.dataSize, layout.dataOffset, file);
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Reads into a buffer with guard bytes behind the wanted count, checks that
// the guard (and everything past the result) kept its value, and returns
// what was delivered.
Bytes GuardedRead(FileReader& reader, std::uint32_t offset, std::uint32_t count) {
    Bytes buffer(std::size_t{count} + 64, kUntouched);
    const std::uint32_t got = reader.Read(offset, count, buffer.data());
    EXPECT_LE(got, count);
    for (std::size_t i = got; i < buffer.size(); ++i) {
        if (buffer[i] != kUntouched) {
            ADD_FAILURE() << "byte " << i << " past the result " << got << " was written (read at " << offset << ")";
            break;
        }
    }
    buffer.resize(got);
    return buffer;
}

class SectorReader : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        m_plain = PatternBytes(std::size_t{kImageSectors} * kSector, 7);
        m_raw = GetParam().wrap(m_plain);
        WriteBytes(m_dir / "image", m_raw);
    }

    // The image cut after `present` bytes of the last sector's user data (0 cuts
    // inside the header, kSector inside the trailer behind the user data).
    std::string WriteCut(std::uint32_t present) {
        const SectorLayout& layout = GetParam().layout;
        std::size_t cut = std::size_t{kImageSectors - 1} * layout.sectorSize + layout.dataOffset + present;
        if (present == 0) cut -= layout.dataOffset / 2;
        if (present == kSector && layout.sectorSize > kSector) cut += 100;
        const std::string path = m_dir / ("cut" + std::to_string(present));
        WriteBytes(path, Slice(m_raw, 0, cut));
        return path;
    }

    ScratchDir m_dir{"quarrow-reader"};
    Bytes m_plain;
    Bytes m_raw;
};

TEST_P(SectorReader, ReadsMapLogicalOffsetsToUserData) {
    const std::unique_ptr<FileReader> reader = OpenWithLayout(m_dir / "image", GetParam().layout);
    struct Case {
        std::uint32_t offset;
        std::uint32_t count;
    };
    // Not in ascending order: the reader keeps no position of its own.
    const Case cases[] = {
        {32768, 2048},                               // the volume descriptor sector
        {2040, 16},                                  // across the first sector boundary
        {0, 1},
        {2047, 2},
        {5 * kSector + 100, 3 * kSector},            // starts and ends inside sectors
        {0, kImageSectors * kSector},                // more than one block read
        {1000, (kImageSectors - 1) * kSector},       // unaligned, up to inside the last sector
        {(kImageSectors - 1) * kSector, kSector},    // the last sector
        {(kImageSectors - 1) * kSector + 2000, 48},  // up to the very end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
        EXPECT_EQ(GuardedRead(*reader, c.offset, c.count), Slice(m_plain, c.offset, c.count));
    }
}

TEST_P(SectorReader, CountZeroAndReadsPastTheEndDeliverNothing) {
    const std::unique_ptr<FileReader> reader = OpenWithLayout(m_dir / "image", GetParam().layout);
    const std::uint32_t end = kImageSectors * kSector;
    for (const std::uint32_t offset : {0u, 2040u, end - 1, end, end + 5, 0xFFFFF800u, UINT32_MAX}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        EXPECT_TRUE(GuardedRead(*reader, offset, 0).empty());
        if (offset >= end) {
            EXPECT_TRUE(GuardedRead(*reader, offset, 1).empty());
            EXPECT_TRUE(GuardedRead(*reader, offset, 3 * kSector).empty());
        }
    }
}

TEST_P(SectorReader, ImageEndingInsideTheLastSectorGivesTheBytesPresent) {
    const std::uint32_t lastSector = (kImageSectors - 1) * kSector;
    for (const std::uint32_t present : {0u, 1000u, kSector}) {
        SCOPED_TRACE(testing::Message() << present << " bytes of the last sector's user data present");
        const std::unique_ptr<FileReader> reader = OpenWithLayout(WriteCut(present), GetParam().layout);
        const std::uint32_t available = lastSector + present;
        struct Case {
            std::uint32_t offset;
            std::uint32_t count;
        };
        for (const Case c : {Case{lastSector + 500, kSector}, Case{lastSector - 2 * kSector - 100, 4 * kSector},
                             Case{lastSector, 1}, Case{0, kImageSectors * kSector}}) {
            const std::uint32_t expected = c.offset >= available ? 0 : std::min(c.count, available - c.offset);
            SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
            EXPECT_EQ(GuardedRead(*reader, c.offset, c.count), Slice(m_plain, c.offset, expected));
        }
    }
}

TEST_P(SectorReader, OpenImageReaderTellsTheLayout) {
    const std::unique_ptr<FileReader> reader = OpenImageReader(m_dir / "image");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(GuardedRead(*reader, 32768, kSector), Slice(m_plain, 32768, kSector));
    EXPECT_EQ(GuardedRead(*reader, 4090, 9000), Slice(m_plain, 4090, 9000));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SectorReader, ::testing::ValuesIn(kLayouts),
                         CaseName());

// The raw positions of a GAME.GOG-style image, spelled out.
TEST(SectorReaderRawMode1, TakesUserDataFromOffset16OfEach2352ByteSector) {
    ScratchDir dir("quarrow-reader");
    const Bytes raw = WrapRawMode1(PatternBytes(20 * kSector, 3));
    WriteBytes(dir / "image", raw);
    const std::unique_ptr<FileReader> reader = OpenWithLayout(dir / "image", kRawMode1Layout);

    Bytes expected = Slice(raw, 2056, 8); // sector 0, user bytes 2040..2047
    const Bytes second = Slice(raw, 2368, 8);    // sector 1, user bytes 0..7
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(GuardedRead(*reader, 2040, 16), expected);
    EXPECT_EQ(GuardedRead(*reader, 32768, 2048), Slice(raw, 37648, 2048));

    // Sync, header and error codes never show up in the user data.
    const Bytes all = GuardedRead(*reader, 0, 20 * kSector);
    for (std::uint32_t sector = 0; sector < 20; ++sector) {
        EXPECT_EQ(Slice(all, sector * kSector, kSector), Slice(raw, sector * 2352 + 16, kSector)) << sector;
    }
}

struct DetectCase {
    const char* name;
    Bytes (*image)();
    SectorLayout expected;
    std::uint64_t start = 0; // where sector 0 begins
};

Bytes Mode1Image() {
    return WrapRawMode1(PatternBytes(20 * kSector));
}
Bytes Mode2Image() {
    return WrapRawMode2Form1(PatternBytes(20 * kSector));
}
Bytes PlainImage() {
    return PatternBytes(20 * kSector);
}
// Some rips leave the 16 sectors of the system area blank, sync included.
Bytes Mode1BlankSystemArea() {
    Bytes raw = Mode1Image();
    std::fill(raw.begin(), raw.begin() + 16 * 2352, std::uint8_t{0});
    return raw;
}
Bytes Mode1ModeByteZero() {
    Bytes raw = Mode1Image();
    raw[15] = 0; // an empty sector first; sector 16 still tells
    return raw;
}
// One changed byte of sector 0: its mode byte, which the parity mends.
Bytes Mode1ModeByteOfSector0Flipped() {
    Bytes raw = Mode1Image();
    raw[15] = 2;
    return raw;
}
Bytes Mode2ModeByteOfSector0Flipped() {
    Bytes raw = Mode2Image();
    raw[15] = 1;
    return raw;
}
Bytes Mode1Sectors0And16Zeroed() {
    Bytes raw = Mode1Image();
    std::fill_n(raw.begin(), 2352, std::uint8_t{0});
    std::fill_n(raw.begin() + 16 * 2352, 2352, std::uint8_t{0});
    return raw;
}
Bytes Mode1OneSyncByteWrongIn0And16() {
    Bytes raw = Mode1Image();
    raw[5] ^= 0x10;
    raw[16 * 2352 + 5] ^= 0x10;
    return raw;
}
Bytes Subchannel(Bytes raw) {
    return WithSubchannel(raw);
}
Bytes SubchannelMode1() {
    return Subchannel(Mode1Image());
}
Bytes SubchannelMode2() {
    return Subchannel(Mode2Image());
}
Bytes Behind(std::size_t header, Bytes image) {
    Bytes out = PatternBytes(header, 99);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}
// A ripper's header of odd length before the first sector.
Bytes Mode1BehindAHeader() {
    return Behind(1000, Mode1Image());
}
Bytes SubchannelBehindAHeader() {
    return Behind(4000, SubchannelMode1());
}
// A pregap of 150 sectors of silence (zeros) before the data track.
Bytes Mode1BehindAPregap() {
    Bytes image = Mode1Image();
    image.insert(image.begin(), std::size_t{150} * 2352, std::uint8_t{0});
    return image;
}
// Every sector but the first few carries the sync, with the header naming it.
Bytes Mode1FirstSyncsDamagedBehindAHeader() {
    Bytes raw = Behind(600, Mode1Image());
    for (std::size_t sector = 0; sector < 3; ++sector) raw[600 + sector * 2352 + 3] = 0x12;
    return raw;
}
Bytes PlainBehindAHeader() {
    Bytes plain = PlainImage();
    plain[16 * 2048] = 1;
    std::memcpy(&plain[16 * 2048 + 1], "CD001\x01", 6);
    return Behind(512 * 1024 + 6, plain);
}
// The search reads 64 KiB at a time, each piece overlapping the last by
// less than a descriptor: one that straddles the seam is seen whole.
Bytes PlainDescriptorAcrossTheSeam() {
    Bytes plain = PlainImage();
    plain[16 * 2048] = 1;
    std::memcpy(&plain[16 * 2048 + 1], "CD001\x01", 6);
    return Behind(65536 - 3 - 16 * 2048, plain);
}
// A plain image behind 4 KiB, one of whose files holds raw sectors: the
// descriptor in its place tells the plain image.
Bytes PlainBehindAHeaderHoldingRawSectors() {
    Bytes plain = PatternBytes(40 * kSector);
    plain[16 * 2048] = 1;
    std::memcpy(&plain[16 * 2048 + 1], "CD001\x01", 6);
    const Bytes raw = WrapRawMode1(PatternBytes(8 * kSector, 7));
    std::copy(raw.begin(), raw.end(), plain.begin() + 20 * kSector);
    return Behind(4096, plain);
}
// Every sync pattern but one carries one spoilt byte: still raw.
Bytes Mode1SyncsMostlySpoilt() {
    Bytes raw = Mode1Image();
    for (std::size_t sector = 0; sector < 20; ++sector) {
        if (sector != 9) raw[sector * 2352 + 5] ^= 0x21;
    }
    return raw;
}
// 20 sectors of data whose headers name a place far on, then 200 of audio:
// no header names where it lies, and a quarter of the samples sync.
Bytes Mode1TrackOfDistantAddressesThenAudio() {
    return Join(WrapRawMode1(PatternBytes(20 * kSector), 100000), AudioSectors(200));
}
// Code votes tie (four sectors hold under Mode 1, four under Mode 2, all
// with mode byte 1); then the mode bytes of the two sectors whose codes
// tell nothing (zeros) decide, not those of the sectors the codes told.
Bytes TiedCodeVotes() {
    Bytes raw = Join(WrapRawMode1(PatternBytes(4 * kSector, 3)), WrapRawMode2Form1(PatternBytes(4 * kSector, 4), 4));
    for (std::size_t sector = 4; sector < 8; ++sector) raw[sector * 2352 + 15] = 1;
    Bytes untold(2 * 2352, 0);
    for (std::uint32_t sector = 0; sector < 2; ++sector) WriteSectorHeader(untold.data() + sector * 2352, 8 + sector, SectorMode::Mode2);
    return Join(raw, untold);
}
// A data track behind a few audio sectors, its headers numbering it from
// the disc's start: the disc's start syncs and names its addresses just as
// well, but only the track's start has its volume descriptor at sector 16.
Bytes PlainWithDescriptor() {
    Bytes plain = PlainImage();
    plain[16 * 2048] = 1;
    std::memcpy(&plain[16 * 2048 + 1], "CD001\x01", 6);
    return plain;
}
Bytes Mode1TrackBehindThreeAudioSectors() {
    return Join(AudioSectors(3), WrapRawMode1(PlainWithDescriptor(), 3));
}
Bytes SubchannelMode2TrackBehindAHeaderAndAudio() {
    return Behind(32, Subchannel(Join(AudioSectors(5), WrapRawMode2Form1(PlainWithDescriptor(), 5))));
}
Bytes ShortPlain() {
    return PatternBytes(100);
}
Bytes Empty() {
    return {};
}

const DetectCase kDetectCases[] = {
    {"RawMode1", Mode1Image, kRawMode1Layout},
    {"RawMode2Form1", Mode2Image, kRawMode2Form1Layout},
    {"Plain", PlainImage, kPlainIsoLayout},
    {"RawMode1BlankSystemArea", Mode1BlankSystemArea, kRawMode1Layout},
    {"RawMode1EmptyFirstSector", Mode1ModeByteZero, kRawMode1Layout},
    {"ShorterThanASector", ShortPlain, kPlainIsoLayout},
    {"EmptyFile", Empty, kPlainIsoLayout},
    {"RawMode1ModeByteOfSector0Flipped", Mode1ModeByteOfSector0Flipped, kRawMode1Layout},
    {"RawMode2ModeByteOfSector0Flipped", Mode2ModeByteOfSector0Flipped, kRawMode2Form1Layout},
    {"RawMode1Sectors0And16Zeroed", Mode1Sectors0And16Zeroed, kRawMode1Layout},
    {"RawMode1OneSyncByteWrongIn0And16", Mode1OneSyncByteWrongIn0And16, kRawMode1Layout},
    {"SubchannelMode1", SubchannelMode1, kSubchannelMode1Layout},
    {"SubchannelMode2Form1", SubchannelMode2, kSubchannelMode2Form1Layout},
    {"RawMode1BehindAHeader", Mode1BehindAHeader, kRawMode1Layout, 1000},
    {"SubchannelBehindAHeader", SubchannelBehindAHeader, kSubchannelMode1Layout, 4000},
    {"RawMode1BehindAPregap", Mode1BehindAPregap, kRawMode1Layout, 150 * 2352},
    {"RawMode1FirstSyncsDamagedBehindAHeader", Mode1FirstSyncsDamagedBehindAHeader, kRawMode1Layout, 600},
    {"PlainBehindAHeader", PlainBehindAHeader, kPlainIsoLayout, 512 * 1024 + 6},
    {"PlainDescriptorAcrossTheSeam", PlainDescriptorAcrossTheSeam, kPlainIsoLayout, 65536 - 3 - 16 * 2048},
    {"PlainBehindAHeaderHoldingRawSectors", PlainBehindAHeaderHoldingRawSectors, kPlainIsoLayout, 4096},
    {"RawMode1SyncsMostlySpoilt", Mode1SyncsMostlySpoilt, kRawMode1Layout},
    {"RawMode1TrackOfDistantAddressesThenAudio", Mode1TrackOfDistantAddressesThenAudio, kRawMode1Layout},
    {"TiedCodeVotesLeaveItToTheUntoldModeBytes", TiedCodeVotes, kRawMode2Form1Layout},
    {"RawMode1TrackBehindThreeAudioSectors", Mode1TrackBehindThreeAudioSectors, kRawMode1Layout, 3 * 2352},
    {"SubchannelMode2TrackBehindAHeaderAndAudio", SubchannelMode2TrackBehindAHeaderAndAudio,
     kSubchannelMode2Form1Layout, 32 + 5 * 2448},
};

class DetectLayout : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectLayout, TellsTheLayoutAndStartFromManySectors) {
    ScratchDir dir("quarrow-detect");
    const Bytes image = GetParam().image();
    WriteBytes(dir / "image", image);
    std::FILE* file = OpenFile(dir / "image", "rb");
    ASSERT_NE(file, nullptr);
    const DetectedLayout detected = DetectSectorLayout(file, image.size());
    const SectorLayout& layout = detected.layout;
    std::fclose(file);
    EXPECT_EQ(detected.start, GetParam().start);
    EXPECT_EQ(layout.sectorSize, GetParam().expected.sectorSize);
    EXPECT_EQ(layout.dataSize, GetParam().expected.dataSize);
    EXPECT_EQ(layout.dataOffset, GetParam().expected.dataOffset);
}

INSTANTIATE_TEST_SUITE_P(Images, DetectLayout, ::testing::ValuesIn(kDetectCases),
                         CaseName());

TEST(OpenImageReader, MissingFileGivesNoReader) {
    ScratchDir dir("quarrow-detect");
    EXPECT_EQ(OpenImageReader(dir / "missing.gog"), nullptr);
}

} // namespace
} // namespace quarrow::test
