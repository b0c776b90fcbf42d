// Judging every sector of a raw image and naming what each sector that is
// not intact belongs to. One hand-laid volume, wrapped with real codes, is
// damaged a sector at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "extract_fixture.h"
#include "image_verify.h"
#include "image_writer.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "sector_check.h"
#include "sector_owners.h"
#include "two_track_fixture.h"
#include "wanted_path.h"

namespace quarrow::test {
namespace {

// The volume, 32 sectors:
//   0-15   system area: no record uses it
//   16-17  volume descriptors (primary, terminator)
//   18     root folder        19  DATA/        20  FMV/
//   21-23  DATA/CRED1.PCX;1
//   24     DATA/SHARED.DAT;1 and DATA/TWIN.DAT;1, one extent for both
//   25-26  FMV/INTRO.AVI;1, first extent
//   27     no record uses it
//   28-29  FMV/INTRO.AVI;1, second extent
//   30-31  path tables, type L and type M
constexpr std::uint32_t kVolumeSectors = 32;

void PutLittleEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

constexpr std::size_t kDescriptor = 16 * kSector;

Bytes FixtureVolume() {
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const std::uint32_t fmv = image.Allocate();
    const RecordSpec cred = image.File("CRED1.PCX;1", PatternBytes(5000, 1));
    const RecordSpec shared = image.File("SHARED.DAT;1", PatternBytes(100, 2));
    RecordSpec twin = shared;
    twin.identifier = "TWIN.DAT;1";
    const std::uint32_t firstExtent = image.Allocate(2);
    // Left over, yet not blank: a Mode 2 sector of zeros has codes of zeros.
    image.Writer().PutBytes(image.Allocate() * kSector, PatternBytes(kSector, 6));
    const std::uint32_t secondExtent = image.Allocate(2);
    image.Writer().PutBytes(firstExtent * kSector, PatternBytes(4096, 3));
    image.Writer().PutBytes(secondExtent * kSector, PatternBytes(3000, 4));
    const std::uint32_t pathTables = image.Allocate(2);
    image.Writer().PutBytes(pathTables * kSector, PatternBytes(2 * kSector, 5));
    image.Directory(data, HandImage::kRoot, {cred, shared, twin});
    image.Directory(fmv, HandImage::kRoot,
                    {{"INTRO.AVI;1", firstExtent, 4096, false, {}, {}, true},
                     {"INTRO.AVI;1", secondExtent, 3000, false, {}, {}}});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data), HandImage::Dir("FMV", fmv)});
    Bytes plain = image.Finish();
    PutLittleEndian32(plain, kDescriptor + 132, 30);
    PutLittleEndian32(plain, kDescriptor + 140, pathTables);
    PutBigEndian32(plain, kDescriptor + 148, pathTables + 1);
    return plain;
}

Bytes Wrap(const Bytes& plain, SectorMode mode) {
    return mode == SectorMode::Mode1 ? WrapRawMode1(plain) : WrapRawMode2Form1(plain);
}

std::size_t UserData(SectorMode mode) {
    return mode == SectorMode::Mode1 ? 16 : 24;
}

std::size_t At(std::uint32_t sector, std::size_t inSector) {
    return std::size_t{sector} * kRawSectorSize + inSector;
}

// Damage of raw sectors, as the sector check's own tests make it.
using Damage = std::function<void(Bytes&, SectorMode)>;

// One wrong byte of user data: the parity mends it.
Damage FlipUserByte(std::uint32_t sector, std::size_t inData, std::uint8_t mask = 0x5A) {
    return [=](Bytes& raw, SectorMode mode) { raw[At(sector, UserData(mode) + inData)] ^= mask; };
}

// 600 bytes in a row: beyond what the parity can mend.
Damage Burst(std::uint32_t first, std::uint32_t last) {
    return [=](Bytes& raw, SectorMode) {
        for (std::uint32_t sector = first; sector <= last; ++sector) {
            for (std::size_t i = 400; i < 1000; ++i) raw[At(sector, i)] ^= 0x5A;
        }
    };
}

// The header of another sector, with codes that agree with it.
Damage Readdress(std::uint32_t sector, std::uint32_t other) {
    return [=](Bytes& raw, SectorMode mode) {
        WriteSectorHeader(&raw[At(sector, 0)], other, mode);
        WriteSectorCodes(&raw[At(sector, 0)], mode);
    };
}

Damage Spoil(std::uint32_t sector, SectorDamage damage) {
    return [=](Bytes& raw, SectorMode) { DamageSector(raw, sector, damage); };
}

Damage Shift(std::uint32_t first, std::uint32_t count, std::int32_t shift) {
    return [=](Bytes& raw, SectorMode) { ShiftSectors(raw, first, count, shift); };
}

Damage ModeByte(std::uint32_t sector, std::uint8_t value) {
    return [=](Bytes& raw, SectorMode) { raw[At(sector, 15)] = value; };
}

// A sector of the other mode, whole by its own codes, in place of this one.
Damage OtherMode(std::uint32_t sector) {
    return [=](Bytes& raw, SectorMode mode) {
        const SectorMode other = mode == SectorMode::Mode1 ? SectorMode::Mode2 : SectorMode::Mode1;
        WriteSectorHeader(&raw[At(sector, 0)], sector, other);
        if (other == SectorMode::Mode2) std::fill(&raw[At(sector, 16)], &raw[At(sector, 24)], 0);
        WriteSectorCodes(&raw[At(sector, 0)], other);
    };
}

Damage ZeroEveryCode() {
    return [](Bytes& raw, SectorMode) {
        for (std::uint32_t sector = 0; sector < raw.size() / kRawSectorSize; ++sector) {
            DamageSector(raw, sector, SectorDamage::NoCodes);
        }
    };
}

Damage SetByte(std::uint32_t sector, std::size_t inSector, std::uint8_t value) {
    return [=](Bytes& raw, SectorMode) { raw[At(sector, inSector)] = value; };
}

Damage ZeroSector(std::uint32_t sector) {
    return [=](Bytes& raw, SectorMode) { std::fill_n(raw.begin() + static_cast<std::ptrdiff_t>(At(sector, 0)), kRawSectorSize, 0); };
}

Damage CutTo(std::size_t bytes) {
    return [=](Bytes& raw, SectorMode) { raw.resize(bytes); };
}

// Bytes that are no sectors at all, as an audio track behind the data.
Damage Append(std::size_t bytes) {
    return [=](Bytes& raw, SectorMode) {
        const Bytes more = PatternBytes(bytes, 77);
        raw.insert(raw.end(), more.begin(), more.end());
    };
}

Damage Both(Damage first, Damage second) {
    return [=](Bytes& raw, SectorMode mode) {
        first(raw, mode);
        second(raw, mode);
    };
}

// 96 bytes of subchannel behind each sector, and none behind the last:
// some rippers stop where the last sector's main channel ends.
Damage SubchannelButTheLast() {
    return [](Bytes& raw, SectorMode) {
        raw = WithSubchannel(raw);
        raw.resize(raw.size() - 96);
    };
}

using PlainEdit = std::function<void(Bytes&)>;

// Gives a record another identifier of the same length.
void Rename(Bytes& plain, const std::string& from, const std::string& to) {
    const auto at = std::search(plain.begin(), plain.end(), from.begin(), from.end());
    ASSERT_NE(at, plain.end());
    std::copy(to.begin(), to.end(), at);
}

// Gives the nth record (from 0) called identifier another data length.
void Relength(Bytes& plain, const std::string& identifier, int nth, std::uint32_t length) {
    auto at = plain.begin();
    for (int i = 0; i <= nth; ++i) {
        at = std::search(i == 0 ? at : at + 1, plain.end(), identifier.begin(), identifier.end());
        ASSERT_NE(at, plain.end());
    }
    const std::size_t record = static_cast<std::size_t>(at - plain.begin()) - 33; // the identifier is at 33
    PutLittleEndian32(plain, record + 10, length);
    PutBigEndian32(plain, record + 14, length);
}

const char* KindWord(SectorKind kind) {
    switch (kind) {
    case SectorKind::Intact: return "intact";
    case SectorKind::Repairable: return "repairable";
    case SectorKind::Damaged: return "damaged";
    case SectorKind::Unprotected: return "unprotected";
    }
    return "?";
}

const char* FaultWord(SectorFault fault) {
    switch (fault) {
    case SectorFault::None: return "";
    case SectorFault::Codes: return "/codes";
    case SectorFault::Address: return "/address";
    case SectorFault::Mode: return "/mode";
    case SectorFault::Incomplete: return "/incomplete";
    case SectorFault::Missing: return "/missing";
    case SectorFault::Unpacked: return "/unpacked";
    }
    return "/?";
}

// "25x2 damaged/codes FMV/INTRO.AVI;1": first sector, count, verdict and
// owners ("-" for none, "?" when unknown, <...> for the volume's own parts).
std::string Describe(const VerifyResult& result, const VerifyFinding& finding) {
    std::string text = std::to_string(finding.first) + "x" + std::to_string(finding.count) + " " +
                       KindWord(finding.verdict.kind) + FaultWord(finding.verdict.fault) + " ";
    if (!result.ownersKnown) return text + "?";
    const OwnerSpan& span = result.owners.Spans()[finding.span];
    if (span.owners.empty()) return text + "-";
    for (std::size_t i = 0; i < span.owners.size(); ++i) {
        const SectorOwner& owner = result.owners.Owners()[span.owners[i]];
        if (i > 0) text += " & ";
        switch (owner.kind) {
        case OwnerKind::Descriptors: text += "<descriptors>"; break;
        case OwnerKind::PathTables: text += "<path tables>"; break;
        case OwnerKind::File:
        case OwnerKind::Folder: text += owner.imported ? owner.path : owner.path + " (not imported)"; break;
        }
    }
    return text;
}

std::vector<std::string> Findings(const VerifyResult& result) {
    std::vector<std::string> texts;
    for (const VerifyFinding& finding : result.findings) texts.push_back(Describe(result, finding));
    return texts;
}

struct Counts {
    std::uint64_t intact, repairable, damaged, unprotected;
    friend bool operator==(const Counts&, const Counts&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Counts& c) {
        return out << c.intact << " intact, " << c.repairable << " repairable, " << c.damaged << " damaged, "
                   << c.unprotected << " unprotected";
    }
};

struct VerifyCase {
    const char* name;
    SectorMode mode;
    Damage damage;
    Counts counts;
    std::vector<std::string> findings;
    std::uint64_t afterVolume = 0;
    PlainEdit editPlain = nullptr;        // before the volume is wrapped
    std::optional<std::uint32_t> volume = kVolumeSectors; // none: the descriptor cannot be read
    ExtractResult walk = ExtractOk; // with a volume
    std::uint32_t stride = kRawSectorSize; // 2448 with subchannel
};

constexpr SectorMode kMode1 = SectorMode::Mode1;
constexpr SectorMode kMode2 = SectorMode::Mode2;

const VerifyCase kVerifyCases[] = {
    {"IntactMode1", kMode1, nullptr, {32, 0, 0, 0}, {}},
    {"IntactMode2Form1", kMode2, nullptr, {32, 0, 0, 0}, {}},
    {"OneByteOfAFile", kMode1, FlipUserByte(22, 1000), {31, 1, 0, 0}, {"22x1 repairable DATA/CRED1.PCX;1"}},
    {"RunAcrossBothExtentsOfAFile", kMode2, Burst(25, 29), {27, 0, 5, 0},
     {"25x2 damaged/codes FMV/INTRO.AVI;1", "27x1 damaged/codes -", "28x2 damaged/codes FMV/INTRO.AVI;1"}},
    // What a damaged folder lists is not trusted: the walk stops there.
    {"RunAcrossFoldersAndFiles", kMode1, Burst(18, 24), {25, 0, 7, 0},
     {"18x1 damaged/codes /", "19x6 damaged/codes -"}, 0, nullptr, kVolumeSectors, ExtractSectorDamaged},
    {"Terminator", kMode1, Burst(17, 17), {31, 0, 1, 0}, {"17x1 damaged/codes <descriptors>"}},
    // The root's location is wrong until mended: the walk must see it mended.
    {"RepairableDescriptor", kMode1, Both(FlipUserByte(16, 158, 0x01), Burst(22, 22)), {30, 1, 1, 0},
     {"16x1 repairable <descriptors>", "22x1 damaged/codes DATA/CRED1.PCX;1"}},
    {"RepairableFolderRecords", kMode2, Both(FlipUserByte(19, 70, 0x01), Burst(23, 23)), {30, 1, 1, 0},
     {"19x1 repairable DATA/", "23x1 damaged/codes DATA/CRED1.PCX;1"}},
    {"SpaceNoRecordUses", kMode1, Both(Burst(5, 5), Burst(27, 27)), {30, 0, 2, 0},
     {"5x1 damaged/codes -", "27x1 damaged/codes -"}},
    {"PathTables", kMode1, Burst(30, 31), {30, 0, 2, 0}, {"30x2 damaged/codes <path tables>"}},
    {"HeaderOfAnotherSector", kMode1, Readdress(23, 40), {31, 0, 1, 0}, {"23x1 damaged/address DATA/CRED1.PCX;1"}},
    {"CutShort", kMode1, CutTo(26 * kRawSectorSize), {26, 0, 6, 0},
     {"26x1 damaged/missing FMV/INTRO.AVI;1", "27x1 damaged/missing -", "28x2 damaged/missing FMV/INTRO.AVI;1",
      "30x2 damaged/missing <path tables>"}},
    {"EndsInsideTheLastSector", kMode1, CutTo(31 * kRawSectorSize + 1000), {31, 0, 1, 0},
     {"31x1 damaged/incomplete <path tables>"}},
    {"SectorsAfterTheVolume", kMode1, Append(10 * kRawSectorSize + 500), {32, 0, 0, 0}, {}, 11},
    {"CodesZeroed", kMode1, ZeroEveryCode(), {0, 0, 0, 32},
     {"0x16 unprotected -", "16x2 unprotected <descriptors>", "18x1 unprotected /", "19x1 unprotected DATA/",
      "20x1 unprotected FMV/", "21x3 unprotected DATA/CRED1.PCX;1",
      "24x1 unprotected DATA/SHARED.DAT;1 & DATA/TWIN.DAT;1", "25x2 unprotected FMV/INTRO.AVI;1",
      "27x1 unprotected -", "28x2 unprotected FMV/INTRO.AVI;1", "30x2 unprotected <path tables>"}},
    // In an image written with codes, codes of zeros over data are a hole.
    {"TailZeroed", kMode1, Spoil(22, SectorDamage::ZeroedTail), {31, 0, 1, 0},
     {"22x1 damaged/codes DATA/CRED1.PCX;1"}},
    {"CodesOfOneSectorZeroed", kMode1, Spoil(25, SectorDamage::NoCodes), {31, 0, 1, 0},
     {"25x1 damaged/codes FMV/INTRO.AVI;1"}},
    {"TailZeroedMode2", kMode2, Spoil(28, SectorDamage::ZeroedTail), {31, 0, 1, 0},
     {"28x1 damaged/codes FMV/INTRO.AVI;1"}},
    // No code covers a Mode 2 header: one wrong byte in it is written again,
    // unless its neighbours show the image shifted.
    {"Mode2HeaderBytes", kMode2, Both(Spoil(21, SectorDamage::AddressByte), ModeByte(23, 1)), {30, 2, 0, 0},
     {"21x1 repairable DATA/CRED1.PCX;1", "23x1 repairable DATA/CRED1.PCX;1"}},
    {"Mode2ShiftedRun", kMode2, Shift(25, 5, 1), {27, 0, 5, 0},
     {"25x2 damaged/address FMV/INTRO.AVI;1", "27x1 damaged/address -", "28x2 damaged/address FMV/INTRO.AVI;1"}},
    {"SectorOfTheOtherMode", kMode1, OtherMode(22), {31, 0, 1, 0}, {"22x1 damaged/mode DATA/CRED1.PCX;1"}},
    {"SectorOfTheOtherModeMode2", kMode2, OtherMode(26), {31, 0, 1, 0}, {"26x1 damaged/mode FMV/INTRO.AVI;1"}},
    // Without a volume every sector of the file is judged, whatever it holds.
    {"DescriptorDamaged", kMode1, Both(Burst(16, 16), Append(2 * kRawSectorSize)), {31, 0, 3, 0},
     {"16x1 damaged/codes ?", "32x2 damaged/codes ?"}, 0, nullptr, std::nullopt},
    {"NotIso9660", kMode1, nullptr, {32, 0, 0, 0}, {}, 0, [](Bytes& plain) { plain[kDescriptor + 1] = 'X'; },
     std::nullopt},
    {"VolumeEndsBeforeItsDescriptor", kMode1, nullptr, {32, 0, 0, 0}, {}, 0,
     [](Bytes& plain) { PutLittleEndian32(plain, kDescriptor + 80, 16); }, std::nullopt},
    // The layout comes from many sectors: damage in sectors 0 and 16 is
    // judged as damage, not taken for another mode or a plain image.
    {"ModeByteOfSector0Flipped", kMode1, SetByte(0, 15, 2), {31, 1, 0, 0}, {"0x1 repairable -"}},
    {"Sectors0And16Zeroed", kMode1, Both(ZeroSector(0), ZeroSector(16)), {30, 0, 2, 0},
     {"0x1 damaged/codes ?", "16x1 damaged/codes ?"}, 0, nullptr, std::nullopt},
    {"OneSyncByteWrongIn0And16", kMode1, Both(SetByte(0, 5, 0xEF), SetByte(16, 5, 0xEF)), {30, 2, 0, 0},
     {"0x1 repairable -", "16x1 repairable <descriptors>"}},
    // Four thousand million sectors that are not there: one finding, at once.
    {"RepairableBesideDamaged", kMode1, Both(FlipUserByte(22, 1000), Burst(23, 23)), {30, 1, 1, 0},
     {"22x1 repairable DATA/CRED1.PCX;1", "23x1 damaged/codes DATA/CRED1.PCX;1"}},
    // No descriptor to read: the image cannot be imported, and sector 16 is missing.
    {"CutAfterSixteenSectors", kMode1, CutTo(16 * kRawSectorSize), {16, 0, 1, 0}, {"16x1 damaged/missing ?"}, 0,
     nullptr, std::nullopt},
    // The descriptor says 27 sectors; a file and the path tables lie behind.
    {"FileBehindTheVolumeSpaceSize", kMode1, Burst(28, 28), {30, 0, 1, 0}, {"28x1 damaged/codes FMV/INTRO.AVI;1"}, 1,
     [](Bytes& plain) { PutLittleEndian32(plain, kDescriptor + 80, 27); }, 27},
    // Its second extent, behind the volume, says 12 sectors from 28: the
    // file holds 4 of them, and only sector 27 is left unjudged behind the volume.
    {"RecordBehindTheVolumeRunsPastTheFile", kMode1, nullptr, {31, 0, 8, 0}, {"32x8 damaged/missing FMV/INTRO.AVI;1"},
     1,
     [](Bytes& plain) {
         PutLittleEndian32(plain, kDescriptor + 80, 27);
         Relength(plain, "INTRO.AVI;1", 1, 12 * kSector);
     },
     27, ExtractOk},
    {"SubchannelOfTheLastSectorMissing", kMode1, SubchannelButTheLast(), {32, 0, 0, 0}, {}, 0, nullptr,
     kVolumeSectors, ExtractOk, 2448},
    {"NameTheImportPassesOver", kMode1, Burst(22, 22), {31, 0, 1, 0},
     {"22x1 damaged/codes DATA/CRED1:PCX;1 (not imported)"}, 0, [](Bytes& plain) { Rename(plain, "CRED1.PCX", "CRED1:PCX"); }},
    {"VolumeFarLargerThanTheImage", kMode1, nullptr, {32, 0, 3999999968, 0}, {"32x3999999968 damaged/missing -"}, 0,
     [](Bytes& plain) { PutLittleEndian32(plain, kDescriptor + 80, 4000000000u); }, 4000000000u},
};

class ImageVerify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(ImageVerify, CountsEachKindAndNamesTheOwners) {
    const VerifyCase& c = GetParam();
    Bytes plain = FixtureVolume();
    if (c.editPlain) c.editPlain(plain);
    Bytes raw = Wrap(plain, c.mode);
    if (c.damage) c.damage(raw, c.mode);
    ScratchDir scratch("quarrow-verify");
    WriteBytes(scratch / "GAME.GOG", raw);

    const VerifyResult result = VerifyImage(scratch / "GAME.GOG");
    ASSERT_EQ(result.status, VerifyStatus::Done);
    EXPECT_TRUE(result.sectorCodes);
    EXPECT_EQ(result.mode, c.mode);
    EXPECT_EQ(result.layout.sectorSize, c.stride);
    EXPECT_EQ(result.imageSectors, (raw.size() + c.stride - 1) / c.stride);
    EXPECT_EQ(result.volumeSectors, c.volume);
    EXPECT_EQ(result.ownersKnown, c.volume.has_value());
    if (result.ownersKnown) {
        EXPECT_EQ(result.walkResult, c.walk);
    }
    const Counts counts{result.counts.intact, result.counts.repairable, result.counts.damaged,
                        result.counts.unprotected};
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(result.afterVolume, c.afterVolume);
    // Behind the volume lie no more sectors than the file holds there.
    if (result.volumeSectors) {
        EXPECT_LE(result.afterVolume, result.imageSectors - std::min<std::uint64_t>(result.imageSectors, *result.volumeSectors));
    }
    EXPECT_EQ(Findings(result), c.findings);
    EXPECT_EQ(result.findingsLeftOut, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageVerify, ::testing::ValuesIn(kVerifyCases), CaseName());

TEST(ImageVerify, PlainImageHasNoCodesToCheck) {
    ScratchDir scratch("quarrow-verify");
    WriteBytes(scratch / "GAME.ISO", FixtureVolume());
    const VerifyResult result = VerifyImage(scratch / "GAME.ISO");
    EXPECT_EQ(result.status, VerifyStatus::Done);
    EXPECT_FALSE(result.sectorCodes);
    EXPECT_EQ(result.imageSectors, FixtureVolume().size() / kSector);
    EXPECT_EQ(result.counts.Total(), 0u);
    EXPECT_TRUE(result.findings.empty());
}

// A file in a later track that the import leaves is none of the data
// track's sectors: not judged, named, and no damage. One it takes stays
// judged, and is missing. The .bin alone is one track to its end.
TEST(ImageVerify, FilesInALaterTrackAreNamedAndNotJudged) {
    const TwoTrackDisc& disc = TwoTrackVolume();
    for (const TwoTrackRip& rip : TwoTrackRips()) {
        SCOPED_TRACE(rip.name);
        ScratchDir scratch("quarrow-verify");
        PlantTree(scratch.Path(), rip.files());
        // What the import takes; what it leaves past the track is not judged.
        VerifyOptions options;
        options.imports = IsWantedPath;
        const VerifyResult result = VerifyImage(scratch / rip.named, options);
        ASSERT_EQ(result.status, VerifyStatus::Done) << result.error;
        ASSERT_TRUE(result.ownersKnown);
        EXPECT_EQ(result.counts.damaged, 0u);
        EXPECT_EQ(result.counts.intact, disc.dataSectors);
        EXPECT_TRUE(result.findings.empty());
        EXPECT_EQ(result.trackSectors, disc.dataSectors);
        EXPECT_EQ(result.trackNumber, 1);
        EXPECT_EQ(result.outsideTrack, disc.plain.size() / kSector - disc.dataSectors);
        ASSERT_EQ(result.ownersOutsideTrack.size(), 1u);
        EXPECT_EQ(result.owners.Owners()[result.ownersOutsideTrack[0]].path, kLaterTrackFile);
    }
    {
        ScratchDir scratch("quarrow-verify");
        PlantTree(scratch.Path(), TwoTrackRips()[0].files());
        const VerifyResult taken = VerifyImage(scratch / TwoTrackRips()[0].named); // every file imported
        EXPECT_EQ(taken.counts.damaged, disc.plain.size() / kSector - disc.dataSectors);
        EXPECT_EQ(taken.outsideTrack, 0u);
        ASSERT_EQ(taken.findings.size(), 1u);
        EXPECT_EQ(taken.findings[0].verdict.fault, SectorFault::Missing);
    }
    ScratchDir scratch("quarrow-verify");
    WriteBytes(scratch / "disc.bin", WrapRawMode1(disc.plain));
    const VerifyResult alone = VerifyImage(scratch / "disc.bin");
    EXPECT_EQ(alone.counts.damaged, 0u);
    EXPECT_EQ(alone.counts.intact, disc.plain.size() / kSector);
    EXPECT_EQ(alone.outsideTrack, 0u);
}

TEST(ImageVerify, WhatIsNoImageCannotBeOpened) {
    ScratchDir scratch("quarrow-verify");
    EXPECT_EQ(VerifyImage(scratch / "MISSING.GOG").status, VerifyStatus::CannotOpen);
    EXPECT_EQ(VerifyImage(scratch.Path()).status, VerifyStatus::CannotOpen);
}

TEST(ImageVerify, ReportsProgressUpToTheEndAndStopsWhenAsked) {
    ScratchDir scratch("quarrow-verify");
    WriteBytes(scratch / "GAME.GOG", WrapRawMode1(FixtureVolume()));

    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    VerifyOptions options;
    options.progress = [&reports](const Progress& progress) {
        EXPECT_TRUE(progress.unit == ProgressUnit::Sectors);
        EXPECT_TRUE(progress.currentName.empty());
        reports.emplace_back(progress.done, progress.total);
    };
    EXPECT_EQ(VerifyImage(scratch / "GAME.GOG", options).status, VerifyStatus::Done);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{kVolumeSectors}, std::uint64_t{kVolumeSectors}));

    options.stopRequested = [] { return true; };
    EXPECT_EQ(VerifyImage(scratch / "GAME.GOG", options).status, VerifyStatus::Stopped);
}

// The last report is the final one, even when the one before it came
// moments earlier (a volume of more than one block of 512 sectors).
TEST(ImageVerify, LastProgressOfALargeImageIsFinal) {
    ScratchDir scratch("quarrow-verify");
    const Bytes plain = BuildImage({{"DATA/BIG.DAT;1", PatternBytes(600 * kSector, 3)}});
    const std::uint64_t sectors = plain.size() / kSector;
    ASSERT_GT(sectors, 513u);
    WriteBytes(scratch / "GAME.GOG", WrapRawMode1(plain));
    std::pair<std::uint64_t, std::uint64_t> last;
    VerifyOptions options;
    options.progress = [&last](const Progress& progress) { last = {progress.done, progress.total}; };
    ASSERT_EQ(VerifyImage(scratch / "GAME.GOG", options).status, VerifyStatus::Done);
    EXPECT_EQ(last, std::make_pair(sectors, sectors));
}

// Every other sector damaged, 100,001 times: 100,000 findings are listed
// and one is counted apart. Written sparse, so only the intact sectors
// take room.
TEST(ImageVerify, ListsFindingsUpToTheCap) {
    ScratchDir scratch("quarrow-verify");
    constexpr std::uint32_t kRuns = kMaxFindings + 1;
    const std::string path = scratch / "NOISE.GOG";
    {
        std::ofstream file(NativePath(path), std::ios::binary);
        std::vector<char> sector(kRawSectorSize);
        for (std::uint32_t index = 0; index < 2 * kRuns; index += 2) {
            std::fill(sector.begin(), sector.end(), 0);
            auto* bytes = reinterpret_cast<unsigned char*>(sector.data());
            WriteSectorHeader(bytes, index, SectorMode::Mode1);
            bytes[16] = static_cast<unsigned char>(index); // not a sector of zeros
            WriteSectorCodes(bytes, SectorMode::Mode1);
            file.seekp(static_cast<std::streamoff>(index) * kRawSectorSize);
            file.write(sector.data(), static_cast<std::streamsize>(sector.size()));
        }
        ASSERT_TRUE(file.good());
    }
    // A hole up to the end: the last run of damage.
    std::filesystem::resize_file(NativePath(path), std::uint64_t{2 * kRuns} * kRawSectorSize);
    const VerifyResult result = VerifyImage(path);
    ASSERT_EQ(result.status, VerifyStatus::Done);
    EXPECT_EQ(result.counts.intact, kRuns);
    EXPECT_EQ(result.counts.damaged, kRuns);
    EXPECT_EQ(result.findings.size(), kMaxFindings);
    EXPECT_EQ(result.findingsLeftOut, 1u);
    EXPECT_EQ(result.findings.back().first, 2 * kMaxFindings - 1);
}

} // namespace
} // namespace quarrow::test
