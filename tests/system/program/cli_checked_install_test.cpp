// `quarrow install`, checked by default as with `--verify`: the files it
// mends and the files it refuses, named on the way, what it says of sources
// that carry no sector codes, and `--no-verify`'s bytes as they are.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "case_name.h"

#include "image_writer.h"
#include "imported_game.h"
#include "memory_reader.h"
#include "scratch_dir.h"
#include "sector_check.h"
#include "tool_runner.h"
#include "tree_walker.h"

namespace quarrow::test {
namespace {

// Builds small disc images in a scratch folder, wraps them in raw sectors with error codes,
// damages chosen sectors and runs the quarrow program on the result. A file is located in the
// plain image, and the same sector number then picks the raw sector to damage, since wrapping
// keeps the sectors in order. Results are judged by exit code, by phrases in the output and by a
// snapshot of the destination tree. Two tables drive the parameterized tests: one sets `install`
// beside `verify` for the same damage, the other damages the directory sectors instead of the file
// data.
const std::vector<FileSpec> kDisc = {
    {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
    {"DATA/SUB/MAP.DAT;1", PatternBytes(12, 2)},
    {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)},
};

// The first sector of a file of the plain image ("DATA\\CRED1.PCX;1").
std::uint32_t FirstSectorOf(const Bytes& plain, const std::string& path) {
    // Entry paths start at ".\" and use backslashes, and they keep the ";1" version, so callers
    // must pass "FMV\INTRO.AVI;1" and not the slash form that the program prints.
    MemoryReader reader(plain);
    // Zero doubles as "not found". That works because an ISO 9660 image starts with its system
    // area, so no file's data begins at sector 0.
    std::uint32_t sector = 0;
    WalkTree(reader, [&](const TreeEntry& entry) {
        // The offset counts bytes of the plain image: at 2048 bytes a sector, offset 45056 is
        // sector 22. The result also holds for the raw image, where the sectors are longer but
        // just as many.
        if (entry.path == ".\\" + path) sector = entry.offset / kSector;
        return WalkStep::Take;
    });
    // Throwing stops the test at a mistyped path. A returned 0 would make the caller damage the
    // image's first sector and test something else.
    if (sector == 0) throw std::runtime_error("no " + path + " in the image");
    return sector;
}

// Gives each test a scratch folder with an empty `dest` and an unwrapped GAME.ISO. Tests that need
// sector codes wrap m_plain themselves and write the result as GAME.GOG.
class CheckedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(Dest());
        m_plain = BuildImage(kDisc);
        WriteBytes(m_dir / "GAME.ISO", m_plain);
    }

    std::string Dest() const { return m_dir / "dest"; }
    // Passes `--verify` outright. To test the default, call the overload below with an empty flag.
    RunResult Install(const std::string& source) {
        return Quarrow({"install", source, "--dest", Dest(), "--verify"}, m_dir.Path());
    }
    // The same with the flags given; checking is the default.
    RunResult Install(const std::string& source, const std::string& flag) {
        // An empty flag must not reach the program as an empty argument, so it is left out and the
        // run uses the default.
        std::vector<std::string> args = {"install", source, "--dest", Dest()};
        if (!flag.empty()) args.push_back(flag);
        return Quarrow(args, m_dir.Path());
    }

    ScratchDir m_dir{"quarrow-checked"};
    Bytes m_plain;
};

// The undamaged case, in Mode 2 Form 1. The phrase is asserted along with the tree because a copy
// made without checking would give the same tree.
TEST_F(CheckedInstall, IntactImageSaysEverySectorWasChecked) {
    WriteBytes(m_dir / "GAME.GOG", WrapRawMode2Form1(m_plain));
    const RunResult run = Install(m_dir / "GAME.GOG");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("none needed mending"), std::string::npos) << run.out;
    EXPECT_EQ(SnapshotTree(Dest()), kImported);
}

TEST_F(CheckedInstall, MendsOneFileAndRefusesAnotherNamingBoth) {
    // Wrapping comes before the damage: the codes have to be computed from the sound bytes, or
    // they would fit the damaged ones and nothing would be found wrong.
    Bytes raw = WrapRawMode1(m_plain);
    // 5000 bytes take three sectors of 2048, so + 1 is the middle one. With a single sector hit,
    // the message must say "1 sector".
    DamageSector(raw, FirstSectorOf(m_plain, "DATA\\CRED1.PCX;1") + 1, SectorDamage::OneByte);
    const std::uint32_t intro = FirstSectorOf(m_plain, "FMV\\INTRO.AVI;1");
    DamageSector(raw, intro, SectorDamage::Unmendable);
    WriteBytes(m_dir / "GAME.GOG", raw);

    for (const char* flag : {"--verify", ""}) {
        SCOPED_TRACE(flag);
        // Removes the folder too, so the second round cannot pass on files the first one left, and
        // install has to create its destination.
        std::filesystem::remove_all(Dest());
        const RunResult run = Install(m_dir / "GAME.GOG", flag);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.out.find("mended DATA/CRED1.PCX: 1 sector"), std::string::npos) << run.out;
        // The number in the message counts from the start of the image, not of the file, so it is
        // the same number that DamageSector was given.
        EXPECT_NE(run.out.find("damaged FMV/INTRO.AVI: sector " + std::to_string(intro) + " cannot be mended"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.err.find("damaged beyond"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("quarrow verify"), std::string::npos) << run.err;
        // kImported holds the sound bytes, so comparing trees also proves that the mended
        // CRED1.PCX came out exactly as it was before the damage.
        Tree expected = kImported;
        expected.erase("FMV/INTRO.AVI"); // nothing of it, not even a partial file
        EXPECT_EQ(SnapshotTree(Dest()), expected);
    }
}

// A sound file already in place stays when the image's copy is damaged.
TEST_F(CheckedInstall, ADamagedFileNeverReplacesOneInPlace) {
    Bytes raw = WrapRawMode1(m_plain);
    DamageSector(raw, FirstSectorOf(m_plain, "FMV\\INTRO.AVI;1"), SectorDamage::Unmendable);
    WriteBytes(m_dir / "GAME.GOG", raw);
    std::filesystem::create_directories(m_dir / "dest/FMV");
    // The same pattern as the image's sound INTRO.AVI. The finished tree can therefore equal the
    // whole of kImported only if this file is left alone while the DATA files are written around
    // it.
    const Bytes kept = PatternBytes(3000, 4);
    WriteBytes(m_dir / "dest/FMV/INTRO.AVI", kept);

    const RunResult run = Install(m_dir / "GAME.GOG", "");
    // The run still counts as failed: a good copy in place does not make up for the one that could
    // not be read.
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("damaged FMV/INTRO.AVI"), std::string::npos) << run.out;
    EXPECT_EQ(SnapshotTree(Dest()), kImported);
}

// --no-verify writes the damage as it is, and says how much went unchecked.
TEST_F(CheckedInstall, NoVerifyWritesTheBytesAsTheyAreAndCountsTheUncheckedSectors) {
    Bytes raw = WrapRawMode1(m_plain);
    DamageSector(raw, FirstSectorOf(m_plain, "FMV\\INTRO.AVI;1"), SectorDamage::Unmendable);
    WriteBytes(m_dir / "GAME.GOG", raw);
    const RunResult run = Install(m_dir / "GAME.GOG", "--no-verify");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The count covers the whole image, volume descriptors and directories included, not just the
    // sectors of the files written. It is the image's length divided by the raw sector length.
    EXPECT_NE(run.out.find(std::to_string(raw.size() / kRawSectorSize) + " sectors of the image were not checked"),
              std::string::npos)
        << run.out;
    // The sentence that claims a full check must not appear beside the count of unchecked sectors.
    EXPECT_EQ(run.out.find("Every sector"), std::string::npos) << run.out;
    const Tree written = SnapshotTree(Dest());
    ASSERT_EQ(written.count("FMV/INTRO.AVI"), 1u);
    // Present but different from the sound bytes: the damage was neither mended nor a reason to
    // leave the file out.
    EXPECT_NE(written.at("FMV/INTRO.AVI"), kImported.at("FMV/INTRO.AVI"));

    // Contradictory flags, and a flag that `verify` does not take, are usage errors with exit code
    // 2, apart from the 1 of a run that met damage.
    EXPECT_EQ(Quarrow({"install", "GAME.GOG", "--no-verify", "--verify"}, m_dir.Path()).exitCode, 2);
    EXPECT_EQ(Quarrow({"verify", "GAME.GOG", "--no-verify"}, m_dir.Path()).exitCode, 2);
}

// A file already holding what a damaged sector reads as is not "in place":
// the check refuses it as it refuses writing it.
TEST_F(CheckedInstall, ADamagedFileIsNeverComparedEqual) {
    Bytes raw = WrapRawMode1(m_plain);
    DamageSector(raw, FirstSectorOf(m_plain, "FMV\\INTRO.AVI;1"), SectorDamage::Unmendable);
    WriteBytes(m_dir / "GAME.GOG", raw);
    // The program itself plants the damaged bytes, so they are exactly what an unchecked read
    // gives. ASSERT, because without that file in place the second run would prove nothing.
    ASSERT_EQ(Install(m_dir / "GAME.GOG", "--no-verify").exitCode, 0);

    // Were the file compared with the image before the sector check, the two would match and the
    // run would end with 0.
    const RunResult run = Install(m_dir / "GAME.GOG");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("damaged FMV/INTRO.AVI"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("damaged beyond"), std::string::npos) << run.err;
}

// Runs with an explicit `--verify`, so asking for a check that the source cannot support is no
// error: the files are copied and the output says that codes are lacking.
TEST_F(CheckedInstall, SourcesWithoutCodesAreCopiedUncheckedAndSaySo) {
    std::filesystem::create_directories(m_dir / "disc/DATA/SUB");
    std::filesystem::create_directories(m_dir / "disc/FMV");
    for (const auto& [path, bytes] : kImported) {
        // Keys that end in '/' stand for folders and have no bytes to write. The folders were made
        // above, before the files that go into them.
        if (path.back() != '/') WriteBytes(m_dir / ("disc/" + path), bytes);
    }
    for (const char* source : {"GAME.ISO", "disc"}) {
        SCOPED_TRACE(source);
        // Both sources give the same tree, so the destination is emptied between them; otherwise
        // the folder's round could pass on the files from GAME.ISO.
        std::filesystem::remove_all(Dest());
        std::filesystem::create_directory(Dest());
        const RunResult run = Install(m_dir / std::string(source));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("carry no"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Every sector"), std::string::npos) << run.out;
        EXPECT_EQ(SnapshotTree(Dest()), kImported);
    }
}

// `install --verify` and `verify` of one damaged image: what the import
// mends and refuses, and what verify says of the same sectors, agree.
struct AgreementCase {
    // `damage` gets the raw image to change and the plain one to find sectors in. The texts are
    // substrings looked for in standard output. The two exit codes are separate because damage
    // that can be mended gives 0 for install and 1 for verify.
    const char* name;
    bool mode2;
    std::function<void(Bytes& raw, const Bytes& plain)> damage;
    int installExit;
    std::vector<std::string> installSays;
    std::vector<std::string> refused; // files not written
    int verifyExit;
    std::vector<std::string> verifySays;
};

// Throws like FirstSectorOf when the path is not in the image, so a wrong path in the table fails
// its case.
std::uint32_t Sector(const Bytes& plain, const std::string& path) {
    return FirstSectorOf(plain, path);
}

// Rows that can be mended expect exit code 0 from install, whose files come out whole, and 1 from
// verify, which reports on the image as it stands. In the shifted run the 3 covers all the sectors
// of CRED1.PCX, which is why the message counts three.
const AgreementCase kAgreementCases[] = {
    // A hole a download cut short leaves: the sector's codes are zeros.
    {"TailZeroed", false,
     [](Bytes& raw, const Bytes& plain) {
         // One sector alone loses its codes while its neighbours keep theirs, so the zeros count
         // as damage. Compare SavedWithoutCodes, where all sectors have zeros and nothing is
         // refused.
         DamageSector(raw, Sector(plain, "DATA\\CRED1.PCX;1") + 1, SectorDamage::ZeroedTail);
     },
     1, {"damaged DATA/CRED1.PCX: sector"}, {"DATA/CRED1.PCX"}, 1,
     {"damaged      DATA/CRED1.PCX;1 (its error codes cannot mend it)"}},
    {"Mode2TailZeroed", true,
     [](Bytes& raw, const Bytes& plain) { DamageSector(raw, Sector(plain, "FMV\\INTRO.AVI;1"), SectorDamage::ZeroedTail); },
     1, {"damaged FMV/INTRO.AVI: sector"}, {"FMV/INTRO.AVI"}, 1,
     {"damaged      FMV/INTRO.AVI;1 (its error codes cannot mend it)"}},
    // Saved without codes as a whole: nothing to check by, nothing wrong.
    {"SavedWithoutCodes", false,
     [](Bytes& raw, const Bytes&) {
         // The loop must reach every sector: the row expects the image to be taken as one saved
         // without codes, not as one with holes.
         for (std::uint32_t s = 0; s < raw.size() / kRawSectorSize; ++s) DamageSector(raw, s, SectorDamage::NoCodes);
     },
     0, {"saved without its sector codes (zeros in their place): nothing could be checked"}, {}, 0,
     {"saved without its sector codes"}},
    // No code covers a Mode 2 header: a wrong byte in it is mended.
    {"Mode2AddressByte", true,
     [](Bytes& raw, const Bytes& plain) {
         // + 2 is the last of the file's three sectors, the one it fills only in part: 5000 - 4096
         // = 904 bytes.
         DamageSector(raw, Sector(plain, "DATA\\CRED1.PCX;1") + 2, SectorDamage::AddressByte);
     },
     0, {"mended DATA/CRED1.PCX: 1 sector"}, {}, 1, {"repairable   DATA/CRED1.PCX;1"}},
    {"Mode2ModeByte", true,
     [](Bytes& raw, const Bytes& plain) { raw[Sector(plain, "FMV\\INTRO.AVI;1") * std::size_t{kRawSectorSize} + 15] = 1; },
     0, {"mended FMV/INTRO.AVI: 1 sector"}, {}, 1, {"repairable   FMV/INTRO.AVI;1"}},
    {"Mode2ShiftedRun", true,
     [](Bytes& raw, const Bytes& plain) { ShiftSectors(raw, Sector(plain, "DATA\\CRED1.PCX;1"), 3, 1); },
     1, {"damaged DATA/CRED1.PCX: 3 sectors cannot be mended", "(its header names another sector)"},
     {"DATA/CRED1.PCX"}, 1, {"damaged      DATA/CRED1.PCX;1 (its header names another sector)"}},
    // A whole sector of the other mode: its mode is the fault, not its codes.
    {"SectorOfTheOtherMode", false,
     [](Bytes& raw, const Bytes& plain) {
         unsigned char* at = &raw[Sector(plain, "FMV\\INTRO.AVI;1") * std::size_t{kRawSectorSize}];
         // A raw sector starts with 12 sync bytes and 3 address bytes, so byte 15 holds the mode.
         at[15] = 2;
         // Bytes 16 to 23 are the subheader of a Mode 2 sector. Zeros there leave the form bit
         // clear, which makes it Form 1.
         std::fill(at + 16, at + 24, 0);
         // Comes last, so that the codes fit the changed mode and subheader. Computed earlier they
         // would be wrong, and the row would test bad codes instead of a foreign mode.
         WriteSectorCodes(at, SectorMode::Mode2);
     },
     1, {"damaged FMV/INTRO.AVI: sector", "(its header gives another sector mode)"}, {"FMV/INTRO.AVI"}, 1,
     {"damaged      FMV/INTRO.AVI;1 (its header gives another sector mode)"}},
};

class CheckedInstallAndVerify : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(CheckedInstallAndVerify, Agree) {
    const AgreementCase& c = GetParam();
    ScratchDir dir("quarrow-checked");
    const Bytes plain = BuildImage(kDisc);
    Bytes raw = c.mode2 ? WrapRawMode2Form1(plain) : WrapRawMode1(plain);
    c.damage(raw, plain);
    WriteBytes(dir / "GAME.GOG", raw);
    std::filesystem::create_directory(dir / "dest");

    for (const char* flag : {"--verify", ""}) {
        SCOPED_TRACE(flag);
        std::filesystem::remove_all(dir / "dest");
        std::vector<std::string> args = {"install", "GAME.GOG", "--dest", dir / "dest"};
        // Tests for the empty string, which stands for a run without either flag.
        if (*flag != 0) args.push_back(flag);
        const RunResult install = Quarrow(args, dir.Path());
        EXPECT_EQ(install.exitCode, c.installExit) << install.out << install.err;
        for (const std::string& text : c.installSays) {
            EXPECT_NE(install.out.find(text), std::string::npos) << text << " in:\n" << install.out;
        }
        // Erasing takes out the file's own entry alone. The entry of its folder, a key ending in
        // '/', stays expected.
        Tree expected = kImported;
        for (const std::string& path : c.refused) expected.erase(path);
        EXPECT_EQ(SnapshotTree(dir / "dest"), expected);
    }

    // Runs after the installs on the same image, so the "repairable" rows would also fail if
    // install had mended the image itself and not just the files it wrote.
    const RunResult verify = Quarrow({"verify", "GAME.GOG"}, dir.Path());
    EXPECT_EQ(verify.exitCode, c.verifyExit) << verify.out << verify.err;
    for (const std::string& text : c.verifySays) {
        EXPECT_NE(verify.out.find(text), std::string::npos) << text << " in:\n" << verify.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedInstallAndVerify, ::testing::ValuesIn(kAgreementCases), CaseName());

TEST(CheckedInstallOfACueSheet, MendsASectorOfMode2Of2336) {
    ScratchDir dir("quarrow-checked");
    const Bytes plain = BuildImage(kDisc);
    Bytes raw = WrapRawMode2Form1(plain);
    // Damaged while the sectors are still whole, because DamageSector finds a sector by the raw
    // length, which no longer holds once sync and header are cut off.
    DamageSector(raw, FirstSectorOf(plain, "DATA\\CRED1.PCX;1") + 1, SectorDamage::OneByte);
    WriteBytes(dir / "GAME.BIN", WithoutSyncAndHeader(raw));
    // Taking 16 bytes of sync and header from a 2352-byte sector leaves 2336, the length the TRACK
    // line declares. The FILE name is relative, and the image lies beside the sheet.
    const std::string sheet = "FILE \"GAME.BIN\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:00:00\n";
    WriteBytes(dir / "GAME.CUE", Bytes(sheet.begin(), sheet.end()));
    std::filesystem::create_directory(dir / "dest");
    const RunResult run = Quarrow({"install", "GAME.CUE", "--dest", dir / "dest", "--verify"}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("mended DATA/CRED1.PCX: 1 sector"), std::string::npos) << run.out;
    // The closing summary, checked apart from the line that names the file.
    EXPECT_NE(run.out.find("1 sector was mended"), std::string::npos) << run.out;
    EXPECT_EQ(SnapshotTree(dir / "dest"), kImported);
}

// Listings read through a damaged directory sector: each image is laid out
// record by record, root at 18, DATA's directory at 19 and 20, FMV's at 21.
constexpr std::uint32_t kRootDir = 18;
constexpr std::uint32_t kDataDir = 19;
constexpr std::uint32_t kFmvDir = 21;
// The seeds differ so that a file written with another's bytes shows up in the tree. kA's 3000
// bytes need two sectors, which lets a case split it into two extents.
const Bytes kA = PatternBytes(3000, 7);
const Bytes kB = PatternBytes(100, 8);
const Bytes kX = PatternBytes(700, 9);

// DATA's directory is kept as two halves so that a case can choose which records share a damaged
// sector and which stay readable.
struct Listing {
    std::vector<RecordSpec> first;  // DATA's first sector
    std::vector<RecordSpec> second; // DATA's second sector
};

Bytes ListingImage(const Listing& listing, std::uint32_t extra) {
    ImageWriter image;
    image.Reserve(30);
    image.PutBytes(22 * kSector, kA);   // 22, 23
    image.PutBytes(24 * kSector, kB);   // 24
    image.PutBytes(25 * kSector, kX);   // 25
    // Sector 26 gets a pattern of its own. The case with two records named A points the damaged
    // one here, so writing the wrong A would be noticed.
    image.PutBytes(26 * kSector, PatternBytes(kSector, extra));
    image.PutDirectory(kDataDir, kRootDir, listing.first);
    std::uint32_t at = (kDataDir + 1) * kSector;
    // PutRecord returns where the next record goes, so the second sector fills up from its first
    // byte, at 20 * 2048 = 40960. The records are placed by hand to fix which of them lie in
    // sector 20.
    for (const RecordSpec& record : listing.second) at = image.PutRecord(at, record);
    image.PutDirectory(kFmvDir, kRootDir, {{"X;1", 25, 700, false, {}, {}, false}});
    // DATA is declared two sectors long even when a case leaves the second one empty, so the
    // program reads both.
    image.PutDirectory(kRootDir, kRootDir,
                       {{"DATA", kDataDir, 2 * kSector, true, {}, {}, false}, {"FMV", kFmvDir, kSector, true, {}, {}, false}});
    image.PutPrimaryVolume(kRootDir, kSector);
    return image.Plain();
}

struct ListingCase {
    // `unmendable` lists sector numbers of the image. `says` and `notSays` apply to both output
    // streams together, and `written` is the complete destination tree, so a file too many fails
    // as well as one too few.
    const char* name;
    Listing listing;
    std::vector<std::uint32_t> unmendable;
    std::vector<std::string> says;
    std::vector<std::string> notSays;
    Tree written;
};

// `more` marks a record that another extent of the same file follows. A split kA has 2048 bytes at
// 22 with `more` set, then 952 at 23 without it.
RecordSpec FileRecord(const char* name, std::uint32_t location, std::size_t size, bool more = false) {
    return {name, location, static_cast<std::uint32_t>(size), false, {}, {}, more};
}

// Records in a damaged directory sector are still reported by name, but what they point at is
// refused even where its own sectors are sound. The root listing stays intact in these cases, so
// DATA/ and FMV/ are expected even when nothing in them could be written.
const ListingCase kListingCases[] = {
    // The second record of a file in two extents lies in the damaged sector.
    {"SecondExtentInADamagedSector",
     {{FileRecord("B;1", 24, kB.size()), FileRecord("A;1", 22, kSector, true)}, {FileRecord("A;1", 23, kA.size() - kSector)}},
     {kDataDir + 1},
     {"refused DATA/A:"},
     {"DATA and FMV are now"},
     {{"DATA/", {}}, {"DATA/B", kB}, {"FMV/", {}}, {"FMV/X", kX}}},
    // DATA's damaged directory lists a folder at FMV's extent: no loop, FMV
    // is written.
    {"DamagedFolderRecordAtFmvsExtent",
     {{FileRecord("B;1", 24, kB.size()), {"SUB", kFmvDir, kSector, true, {}, {}, false}}, {}},
     {kDataDir},
     {"refused DATA/B:", "refused DATA/SUB:"},
     {"loop"},
     {{"DATA/", {}}, {"FMV/", {}}, {"FMV/X", kX}}},
    // Of two records of one name, the damaged one first: the sound one is
    // written, only the damaged one refused.
    {"DamagedRecordThenSoundOfTheSameName",
     {{FileRecord("A;1", 26, kSector)}, {FileRecord("A;1", 22, kA.size()), FileRecord("B;1", 24, kB.size())}},
     {kDataDir},
     {"refused DATA/A:"},
     {"refused DATA/B", "damaged DATA/A"},
     {{"DATA/", {}}, {"DATA/A", kA}, {"DATA/B", kB}, {"FMV/", {}}, {"FMV/X", kX}}},
    // Every listing damaged: the player hears of the damage, not of an image
    // without the game.
    {"EveryListingDamaged",
     {{FileRecord("A;1", 22, kA.size())}, {FileRecord("B;1", 24, kB.size())}},
     {kDataDir, kDataDir + 1, kFmvDir},
     {"refused DATA/A:", "refused DATA/B:", "refused FMV/X:"},
     {"holds no files"},
     {{"DATA/", {}}, {"FMV/", {}}}},
};

class CheckedInstallOfDamagedListings : public ::testing::TestWithParam<ListingCase> {};

TEST_P(CheckedInstallOfDamagedListings, RefusesWhatTheDamageHidesAndWritesTheRest) {
    const ListingCase& c = GetParam();
    ScratchDir dir("quarrow-checked");
    Bytes raw = WrapRawMode1(ListingImage(c.listing, 10));
    // Only directory sectors are named in the table, so a refusal here comes from the listing and
    // not from the file's data.
    for (const std::uint32_t sector : c.unmendable) DamageSector(raw, sector, SectorDamage::Unmendable);
    WriteBytes(dir / "GAME.GOG", raw);
    std::filesystem::create_directory(dir / "dest");

    const RunResult run = Quarrow({"install", "GAME.GOG", "--dest", dir / "dest", "--verify"}, dir.Path());
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // Joined because the table does not say which stream carries a phrase; a forbidden phrase must
    // be in neither.
    const std::string all = run.out + run.err;
    for (const std::string& text : c.says) EXPECT_NE(all.find(text), std::string::npos) << text << " in:\n" << all;
    for (const std::string& text : c.notSays) EXPECT_EQ(all.find(text), std::string::npos) << text << " in:\n" << all;
    EXPECT_NE(run.err.find("damaged beyond"), std::string::npos) << run.err;
    EXPECT_EQ(SnapshotTree(dir / "dest"), c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedInstallOfDamagedListings, ::testing::ValuesIn(kListingCases), CaseName());

} // namespace
} // namespace quarrow::test
