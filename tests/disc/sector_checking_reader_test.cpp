// Extraction from raw images with every sector checked against its own
// error codes: mended sectors give back the original bytes, a sector beyond
// mending fails its file (or the directories) and leaves no partial file,
// and without the checks the bytes come out as the image holds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "case_name.h"
#include "extract_fixture.h"
#include "file_reader.h"
#include "native_file.h"
#include "sector_checking_reader.h"
#include "sector_context.h"

namespace quarrow::test {
namespace {

const Bytes kA = PatternBytes(5000, 1); // three sectors
const Bytes kB = PatternBytes(700, 2);
const Bytes kX = PatternBytes(9000, 3);

// DATA { A;1, B;1 }, FMV { X;1 }, and where each lies.
struct Game {
    Bytes plain;
    std::uint32_t dataDirectory = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t x = 0;
};

Game MakeGame() {
    HandImage image;
    Game game;
    game.dataDirectory = image.Allocate();
    const std::uint32_t fmv = image.Allocate();
    const RecordSpec a = image.File("A;1", kA);
    const RecordSpec b = image.File("B;1", kB);
    const RecordSpec x = image.File("X;1", kX);
    image.Directory(game.dataDirectory, HandImage::kRoot, {a, b});
    image.Directory(fmv, HandImage::kRoot, {x});
    image.Directory(HandImage::kRoot, HandImage::kRoot,
                    {HandImage::Dir("DATA", game.dataDirectory), HandImage::Dir("FMV", fmv)});
    game.plain = image.Finish();
    game.a = a.location;
    game.b = b.location;
    game.x = x.location;
    return game;
}

const Tree kWhole{{"DATA/", {}}, {"DATA/A", kA}, {"DATA/B", kB}, {"FMV/", {}}, {"FMV/X", kX}};

Tree Without(Tree tree, const std::string& path) {
    tree.erase(path);
    return tree;
}

struct Finding {
    std::string path;
    std::uint32_t mended;
    std::uint32_t damaged;
    std::uint32_t firstDamaged; // with damaged only

    friend bool operator==(const Finding&, const Finding&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Finding& f) {
        return out << "{" << f.path << " mended " << f.mended << " damaged " << f.damaged << " first "
                   << f.firstDamaged << "}";
    }
};

struct CheckedCase {
    const char* name;
    bool mode2;
    // Spoils sectors of the raw image; returns the findings expected.
    std::function<std::vector<Finding>(Bytes& raw, const Game& game)> damage;
    ExtractResult result;
    Tree expected;
};

const CheckedCase kCheckedCases[] = {
    {"IntactImage", false, [](Bytes&, const Game&) { return std::vector<Finding>{}; }, ExtractOk, kWhole},
    {"OneByteInAFileIsMended", false,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.a + 1, SectorDamage::OneByte);
         return std::vector<Finding>{{"DATA/A", 1, 0, 0}};
     },
     ExtractOk, kWhole},
    {"Mode2OneByteInAFileIsMended", true,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.x, SectorDamage::OneByte);
         DamageSector(raw, g.x + 4, SectorDamage::OneByte);
         return std::vector<Finding>{{"FMV/X", 2, 0, 0}};
     },
     ExtractOk, kWhole},
    {"UnmendableSectorFailsItsFileOnly", false,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.a + 2, SectorDamage::Unmendable);
         return std::vector<Finding>{{"DATA/A", 0, 1, g.a + 2}};
     },
     ExtractSectorDamaged, Without(kWhole, "DATA/A")},
    {"Mode2UnmendableSector", true,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.b, SectorDamage::Unmendable);
         DamageSector(raw, g.x, SectorDamage::OneByte);
         return std::vector<Finding>{{"DATA/B", 0, 1, g.b}, {"FMV/X", 1, 0, 0}};
     },
     ExtractSectorDamaged, Without(kWhole, "DATA/B")},
    {"MendedAndUnmendableInOneFile", false,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.x, SectorDamage::OneByte);
         DamageSector(raw, g.x + 3, SectorDamage::Unmendable);
         return std::vector<Finding>{{"FMV/X", 1, 1, g.x + 3}};
     },
     ExtractSectorDamaged, Without(kWhole, "FMV/X")},
    {"MendedDirectoryIsWalkedAsMended", false,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.dataDirectory, SectorDamage::OneByte);
         return std::vector<Finding>{{"<directories>", 1, 0, 0}};
     },
     ExtractOk, kWhole},
    // What a damaged directory sector lists is refused by name, never written.
    {"UnmendableDirectoryFails", false,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.dataDirectory, SectorDamage::Unmendable);
         return std::vector<Finding>{
             {"<directories>", 0, 1, g.dataDirectory}, {"refused DATA/A", 0, 1, 0}, {"refused DATA/B", 0, 1, 0}};
     },
     ExtractSectorDamaged, Without(Without(kWhole, "DATA/A"), "DATA/B")},
    // An image saved without codes as a whole has nothing to check by.
    {"SectorsWithoutCodesAreTakenAsTheyAre", false,
     [](Bytes& raw, const Game&) {
         for (std::uint32_t s = 0; s < raw.size() / kRawSectorSize; ++s) DamageSector(raw, s, SectorDamage::NoCodes);
         return std::vector<Finding>{};
     },
     ExtractOk, kWhole},
    // In an image written with codes, codes of zeros are a hole.
    {"CodesZeroedInACodedImageAreDamage", false,
     [](Bytes& raw, const Game& g) {
         for (std::uint32_t s = 0; s < 3; ++s) DamageSector(raw, g.a + s, SectorDamage::NoCodes);
         return std::vector<Finding>{{"DATA/A", 0, 3, g.a}};
     },
     ExtractSectorDamaged, Without(kWhole, "DATA/A")},
    {"ZeroedTailIsDamage", false,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.x + 2, SectorDamage::ZeroedTail);
         return std::vector<Finding>{{"FMV/X", 0, 1, g.x + 2}};
     },
     ExtractSectorDamaged, Without(kWhole, "FMV/X")},
    {"Mode2ZeroedTailIsDamage", true,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.b, SectorDamage::ZeroedTail);
         return std::vector<Finding>{{"DATA/B", 0, 1, g.b}};
     },
     ExtractSectorDamaged, Without(kWhole, "DATA/B")},
    // No code covers a Mode 2 header: one wrong byte in it is written again.
    {"Mode2HeaderByteIsMended", true,
     [](Bytes& raw, const Game& g) {
         DamageSector(raw, g.x + 1, SectorDamage::AddressByte);
         raw[std::size_t{g.x + 3} * kRawSectorSize + 15] = 1; // the mode byte
         return std::vector<Finding>{{"FMV/X", 2, 0, 0}};
     },
     ExtractOk, kWhole},
    // The sectors of X hold the sectors one on: each header names its
    // place in a shifted image, and its neighbours agree.
    {"Mode2ShiftedRunIsDamage", true,
     [](Bytes& raw, const Game& g) {
         ShiftSectors(raw, g.x, 5, 1);
         return std::vector<Finding>{{"FMV/X", 0, 5, g.x}};
     },
     ExtractSectorDamaged, Without(kWhole, "FMV/X")},
    // Its records are sound on disc, yet nothing the sector lists is trusted.
    {"Mode2BurstInTheTailOfADirectorySector", true,
     [](Bytes& raw, const Game& g) {
         for (std::size_t i = 24 + 1500; i < 24 + 1800; ++i) raw[std::size_t{g.dataDirectory} * kRawSectorSize + i] ^= 0xA5;
         return std::vector<Finding>{
             {"<directories>", 0, 1, g.dataDirectory}, {"refused DATA/A", 0, 1, 0}, {"refused DATA/B", 0, 1, 0}};
     },
     ExtractSectorDamaged, Without(Without(kWhole, "DATA/A"), "DATA/B")},
    // Where the root lies is unknown: nothing is written.
    {"UnmendableDescriptorWritesNothing", false,
     [](Bytes& raw, const Game&) {
         DamageSector(raw, 16, SectorDamage::Unmendable);
         return std::vector<Finding>{{"<descriptor>", 0, 1, 16}};
     },
     ExtractSectorDamaged, Tree{}},
    {"MendedDescriptorIsCalledSo", false,
     [](Bytes& raw, const Game&) {
         DamageSector(raw, 16, SectorDamage::OneByte);
         return std::vector<Finding>{{"<descriptor>", 1, 0, 0}};
     },
     ExtractOk, kWhole},
    // The walk comes back to the root after DATA: read and counted once.
    {"MendedRootIsCountedOnce", false,
     [](Bytes& raw, const Game&) {
         DamageSector(raw, HandImage::kRoot, SectorDamage::OneByte);
         return std::vector<Finding>{{"<directories>", 1, 0, 0}};
     },
     ExtractOk, kWhole},
    // A sector with subchannel is whole without it: the last one, X's, may lack it.
    {"SubchannelOfTheLastSectorMissing", false,
     [](Bytes& raw, const Game&) {
         raw = WithSubchannel(raw);
         raw.resize(raw.size() - 96);
         return std::vector<Finding>{};
     },
     ExtractOk, kWhole},
    // Behind audio, a data track's headers name where it lies on the disc:
    // each is judged against the track's start, and a run shifted against
    // its neighbours is still damage.
    {"Mode1TrackBehindAudioIsIntact", false,
     [](Bytes& raw, const Game& g) {
         raw = WrapRawMode1(g.plain, 450);
         return std::vector<Finding>{};
     },
     ExtractOk, kWhole},
    {"Mode2TrackBehindAudioShiftedRunIsDamage", true,
     [](Bytes& raw, const Game& g) {
         raw = WrapRawMode2Form1(g.plain, 450);
         ShiftSectors(raw, g.x, 5, 1);
         return std::vector<Finding>{{"FMV/X", 0, 5, g.x}};
     },
     ExtractSectorDamaged, Without(kWhole, "FMV/X")},
    {"Mode1TrackBehindAudioShiftedRunIsDamage", false,
     [](Bytes& raw, const Game& g) {
         raw = WrapRawMode1(g.plain, 450);
         ShiftSectors(raw, g.x + 1, 2, -1);
         return std::vector<Finding>{{"FMV/X", 0, 2, g.x + 1}};
     },
     ExtractSectorDamaged, Without(kWhole, "FMV/X")},
    {"Mode1ShiftedRunIsDamage", false,
     [](Bytes& raw, const Game& g) {
         ShiftSectors(raw, g.x + 1, 2, -1);
         return std::vector<Finding>{{"FMV/X", 0, 2, g.x + 1}};
     },
     ExtractSectorDamaged, Without(kWhole, "FMV/X")},
};

class CheckedExtraction : public ::testing::TestWithParam<CheckedCase> {};

// What a report is about: "DATA/A", "<directories>", "<descriptor>", or
// "refused DATA/A" where the record that lists it is damaged.
std::string Label(const SectorFindings& f) {
    std::string path = f.path; // native separators, as in the progress reports
    std::replace(path.begin(), path.end(), '\\', '/');
    switch (f.of) {
    case FindingsOf::File: return path;
    case FindingsOf::Directories: return "<directories>";
    case FindingsOf::Descriptor: return "<descriptor>";
    case FindingsOf::Listing: return "refused " + path;
    }
    return path;
}

TEST_P(CheckedExtraction, MendsWhatItCanAndFailsTheRest) {
    const CheckedCase& c = GetParam();
    const Game game = MakeGame();
    Bytes raw = c.mode2 ? WrapRawMode2Form1(game.plain) : WrapRawMode1(game.plain);
    const std::vector<Finding> expectedFindings = c.damage(raw, game);

    WatchedDestination dest;
    const std::string image = dest.Beside("GAME.GOG");
    WriteBytes(image, raw);
    dest.Rebase();

    std::vector<Finding> findings;
    ExtractOptions options;
    options.destination = dest.Path();
    options.checkSectors = true;
    options.sectorFindings = [&findings](const SectorFindings& f) {
        findings.push_back({Label(f), f.checks.mended, f.checks.damaged, f.checks.firstDamaged});
    };
    EXPECT_EQ(ExtractImage(image, AcceptAll, options), c.result);
    EXPECT_EQ(findings, expectedFindings);
    EXPECT_EQ(dest.Contents(), c.expected); // no partial or temporary file either
    EXPECT_TRUE(dest.OutsideUnchanged());
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedExtraction, ::testing::ValuesIn(kCheckedCases), CaseName());

// Without the checks an import takes the bytes as they are: the checks are
// what keeps a damaged sector out of the game's files.
TEST(UncheckedExtraction, TakesDamagedBytesAsTheImageHoldsThem) {
    const Game game = MakeGame();
    Bytes raw = WrapRawMode1(game.plain);
    DamageSector(raw, game.a, SectorDamage::OneByte);
    WatchedDestination dest;
    const std::string image = dest.Beside("GAME.GOG");
    WriteBytes(image, raw);

    ExtractOptions options;
    options.destination = dest.Path();
    ASSERT_EQ(ExtractImage(image, AcceptAll, options), ExtractOk);
    const Bytes written = ReadBytes(dest / "DATA/A");
    ASSERT_EQ(written.size(), kA.size());
    EXPECT_NE(written, kA);
}

// A file listed in a damaged directory sector never replaces the one in
// place, though the sector's records read right.
TEST(CheckedExtraction, DamagedListingLeavesTheFileInPlace) {
    const Game game = MakeGame();
    Bytes raw = WrapRawMode2Form1(game.plain);
    for (std::size_t i = 24 + 1500; i < 24 + 1800; ++i) raw[std::size_t{game.dataDirectory} * kRawSectorSize + i] ^= 0xA5;
    WatchedDestination dest;
    const std::string image = dest.Beside("GAME.GOG");
    WriteBytes(image, raw);
    std::filesystem::create_directory(dest / "DATA");
    const Bytes kept = PatternBytes(10, 42);
    WriteBytes(dest / "DATA/A", kept);

    ExtractOptions options;
    options.destination = dest.Path();
    options.checkSectors = true;
    EXPECT_EQ(ExtractImage(image, AcceptAll, options), ExtractSectorDamaged);
    EXPECT_EQ(ReadBytes(dest / "DATA/A"), kept);
    EXPECT_FALSE(std::filesystem::exists(dest / "DATA/B"));
}

// A plain image has no codes: a checked import reads it as it is.
TEST(CheckedExtraction, PlainImageIsReadAsItIs) {
    const Game game = MakeGame();
    WatchedDestination dest;
    const std::string image = dest.Beside("GAME.ISO");
    WriteBytes(image, game.plain);
    ExtractOptions options;
    options.destination = dest.Path();
    options.checkSectors = true;
    EXPECT_EQ(ExtractImage(image, AcceptAll, options), ExtractOk);
    EXPECT_EQ(dest.Contents(), kWhole);
}

// What the codes cannot mend is handed on as the image holds it, never
// part mended into bytes no one wrote.
TEST(SectorCheckingReader, HandsOnASectorBeyondMendingAsRead) {
    ScratchDir dir("quarrow-checked");
    for (const bool mode2 : {false, true}) {
        SCOPED_TRACE(mode2 ? "Mode 2" : "Mode 1");
        const Bytes plain = PatternBytes(20 * kSector, 4);
        Bytes raw = mode2 ? WrapRawMode2Form1(plain) : WrapRawMode1(plain);
        DamageSector(raw, 7, SectorDamage::Unmendable);
        for (std::size_t i = 7 * kRawSectorSize + 400; i < 7 * kRawSectorSize + 1000; ++i) raw[i] ^= 0x5A;
        WriteBytes(dir / "image", raw);
        const std::unique_ptr<FileReader> reader = OpenImageReader(dir / "image", SectorReading::Checked);
        ASSERT_TRUE(reader);
        Bytes got(kSector);
        ASSERT_EQ(reader->Read(7 * kSector, kSector, got.data()), kSector);
        EXPECT_EQ(reader->TakeSectorChecks().damaged, 1u);
        const std::size_t data = 7 * kRawSectorSize + (mode2 ? 24 : 16);
        EXPECT_EQ(got, Bytes(raw.begin() + static_cast<std::ptrdiff_t>(data),
                             raw.begin() + static_cast<std::ptrdiff_t>(data + kSector)));
    }
}

// Each header is judged against the track's start: the one a descriptor
// gives, or else the one the first headers agree on, whatever a few of
// them say.
TEST(SectorCheckingReader, JudgesHeadersAgainstTheTracksOwnStart) {
    ScratchDir dir("quarrow-checked");
    const Bytes plain = PatternBytes(30 * kSector, 5);
    struct Case {
        const char* name;
        std::uint32_t named;                 // where the headers put sector 0
        std::optional<std::uint32_t> given;  // where the descriptor does
        std::uint32_t spoilt;                // leading sectors whose headers name sector 0 and on
        std::uint32_t damaged;
    };
    for (const Case& c : {Case{"HeadersAlone", 450, std::nullopt, 0, 0}, Case{"DescriptorAgrees", 450, 450, 0, 0},
                          Case{"DescriptorSaysOtherwise", 450, 0, 0, 30},
                          Case{"FirstHeadersMostlyAgree", 450, std::nullopt, 5, 5}}) {
        SCOPED_TRACE(c.name);
        Bytes raw = WrapRawMode1(plain, c.named);
        const Bytes unshifted = WrapRawMode1(plain);
        std::copy_n(unshifted.begin(), std::size_t{c.spoilt} * kRawSectorSize, raw.begin());
        WriteBytes(dir / "image", raw);
        SectorCheckingReader reader(kRawMode1Layout, OpenFile(dir / "image", "rb"), 0, 0, c.given);
        Bytes got(plain.size());
        ASSERT_EQ(reader.Read(0, static_cast<std::uint32_t>(got.size()), got.data()), got.size());
        EXPECT_EQ(got, plain);
        EXPECT_EQ(reader.TakeSectorChecks().damaged, c.damaged);
    }
}

// The reader's own accounting, where reads start and end inside sectors.
TEST(SectorCheckingReader, ChecksEverySectorARangeTouchesOnce) {
    ScratchDir dir("quarrow-checked");
    const Bytes plain = PatternBytes(40 * kSector, 9);
    Bytes raw = WrapRawMode1(plain);
    DamageSector(raw, 10, SectorDamage::OneByte);
    DamageSector(raw, 12, SectorDamage::Unmendable);
    raw.resize(raw.size() - 100); // the image ends inside its last sector
    WriteBytes(dir / "image", raw);
    const std::unique_ptr<FileReader> reader = OpenImageReader(dir / "image", SectorReading::Checked);
    ASSERT_TRUE(reader);

    Bytes got(3 * kSector);
    ASSERT_EQ(reader->Read(10 * kSector + 5, 2 * kSector, got.data()), 2 * kSector); // sectors 10..12
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 100), Bytes(plain.begin() + 10 * kSector + 5, plain.begin() + 10 * kSector + 105));
    SectorChecks checks = reader->TakeSectorChecks();
    EXPECT_EQ(checks.mended, 1u);
    EXPECT_EQ(checks.damaged, 1u);
    EXPECT_EQ(checks.firstDamaged, 12u);
    EXPECT_EQ(checks.firstFault, SectorFault::Codes);
    EXPECT_EQ(reader->TakeSectorChecks().mended, 0u); // taken means gone

    // The last sector's user data is whole; the codes after it are cut.
    ASSERT_EQ(reader->Read(39 * kSector, kSector, got.data()), kSector);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + kSector), Bytes(plain.end() - kSector, plain.end()));
    checks = reader->TakeSectorChecks();
    EXPECT_EQ(checks.damaged, 1u);
    EXPECT_EQ(checks.firstFault, SectorFault::Incomplete);
}

} // namespace
} // namespace quarrow::test
