// `quarrow verify` as a user runs it: exit status, what it says about
// damaged images, its JSON document, and images mastered by real tools.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "case_name.h"
#include "child_process.h"
#include "container_fixture.h"
#include "container_writer.h"
#include "image_writer.h"
#include "scratch_dir.h"
#include "sector_check.h"
#include "tool_runner.h"
#include "two_track_fixture.h"

namespace quarrow::test {
namespace {

// A command line that must be refused for its form alone. The arguments go to the program as they
// stand, and the name becomes the test's name.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* why; // what the first line of stderr names
};

const UsageCase kUsageCases[] = {
    {"NoImage", {"verify"}, "verify needs an image"},
    {"TwoImages", {"verify", "A.GOG", "B.GOG"}, "too many arguments for verify"},
    {"Dest", {"verify", "A.GOG", "--dest", "out"}, "verify takes no --dest"},
    {"Verbose", {"verify", "A.GOG", "--verbose"}, "--verbose"},
};

class VerifyUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(VerifyUsage, SaysWhatIsWrongAndExits2) {
    const UsageCase& c = GetParam();
    // The folder stays empty, so A.GOG does not exist. The refusal must come before the program
    // tries to open it: a file that cannot be opened ends with status 1, not with the 2 expected
    // here.
    ScratchDir cwd("quarrow-verify-cli");
    const RunResult run = Quarrow(c.args, cwd.Path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = Lines(run.err);
    // This must stop the test when stderr is empty, because the next lines read the first element.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("quarrow: ", 0), 0u) << run.err;
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyUsage, ::testing::ValuesIn(kUsageCases), CaseName());

// The second file's name is Latin-1, as old discs spell it: not UTF-8.
const std::string kOddName = "DATA/CAF\xC9.DAT;1";
// The files take 3, 2 and 5 sectors at 2048 bytes each. Every file has its own pattern number,
// which lets SectorHolding find one by its bytes without knowing where the image writer put it.
const std::vector<FileSpec> kDisc = {
    {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
    {kOddName, PatternBytes(3000, 2)},
    {"FMV/INTRO.AVI;1", PatternBytes(9000, 3)},
};

// The raw sector that holds the first bytes of data.
std::size_t SectorHolding(const Bytes& raw, const Bytes& data) {
    // Only 64 bytes are looked for, since file data is contiguous just within a sector: in a raw
    // image, codes and a new header come between one 2048-byte piece and the next. The data passed
    // in must therefore be at least 64 bytes long.
    const auto found = std::search(raw.begin(), raw.end(), data.begin(), data.begin() + 64);
    // Without the throw a failed search would give the index just past the last sector, and a
    // caller would then damage memory beyond the image.
    if (found == raw.end()) throw std::runtime_error("data not in the image");
    return static_cast<std::size_t>(found - raw.begin()) / kRawSectorSize;
}

// Changes 600 bytes in a row, more than the sector's error codes can mend, and each of them
// surely, as XOR with a value other than zero never leaves a byte alone. The range lies within the
// user data, so the sync bytes and header stay as they were. A second call on the same sector
// would undo the first.
void Burst(Bytes& raw, std::size_t sector) {
    for (std::size_t i = 400; i < 1000; ++i) raw[sector * kRawSectorSize + i] ^= 0x5A;
}

void ZeroCodes(Bytes& raw) {
    for (std::uint32_t sector = 0; sector < raw.size() / kRawSectorSize; ++sector) {
        DamageSector(raw, sector, SectorDamage::NoCodes);
    }
}

// One way to spoil the image and what the program must then say. The function gets the raw image
// before it is written and may change its bytes or its length. The notSays list guards the advice:
// a damaged file must not be sent to install --verify, nor a repairable one to the store client.
struct ImageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    int exitCode;
    std::vector<std::string> says;    // stdout holds each
    std::vector<std::string> notSays; // and none of these
};

// Sector numbers written out here follow the ISO 9660 layout: 16 holds the volume descriptor, 17
// the terminator of the descriptor set, and those below 16 are free. Positions of files are
// searched for instead. Adding 1 to a file's sector hits its second one, so the damage must be
// traced to the file through its whole extent and not just its start.
const ImageCase kImageCases[] = {
    {"Intact", [](Bytes&) {}, 0, {"Intact:", "Every sector is intact."}, {"Sectors that are not intact"}},
    {"Repairable",
     [](Bytes& raw) { raw[SectorHolding(raw, PatternBytes(9000, 3)) * kRawSectorSize + 700] ^= 0x10; }, 1,
     {"repairable   FMV/INTRO.AVI;1", "quarrow install --verify"}, {"store client"}},
    {"DamagedFile", [](Bytes& raw) { Burst(raw, SectorHolding(raw, PatternBytes(5000, 1)) + 1); }, 1,
     {"damaged      DATA/CRED1.PCX;1 (its error codes cannot mend it)", "store client check (verify)"},
     {"install --verify"}},
    {"DamagedUnusedSpace", [](Bytes& raw) { Burst(raw, 3); }, 1,
     {"3  damaged      unused space (its error codes cannot mend it)", "no file or folder uses them"}, {"store client"}},
    // Damage only where no file or folder lies: the descriptor set's
    // terminator, or path tables (put at sector 3).
    {"TerminatorDamaged", [](Bytes& raw) { Burst(raw, 17); }, 1, {"no file or folder uses them"},
     {"cannot be imported intact"}},
    {"PathTablesDamaged", [](Bytes& raw) {
         // User data starts 16 bytes into a raw sector, after sync and header. The descriptor
         // keeps numbers in both byte orders, so the low byte comes first in one copy and last in
         // the other: 132 and 139 for the size, 140 and 151 for the two table locations. The codes
         // are then written anew, which leaves sector 3 as the only damaged one.
         unsigned char* pvd = &raw[16 * kRawSectorSize + 16];
         pvd[132] = pvd[139] = 10; // their size, in both byte orders
         pvd[140] = pvd[151] = 3;  // the L and M tables' sector
         WriteSectorCodes(&raw[16 * kRawSectorSize], SectorMode::Mode1);
         Burst(raw, 3);
     }, 1, {"3  damaged      path tables", "no file or folder uses them"}, {"cannot be imported intact"}},
    {"CutShort", [](Bytes& raw) { raw.resize(raw.size() - 3 * kRawSectorSize); }, 1,
     {"FMV/INTRO.AVI;1 (the image ends before it)", "copy the image again"}, {}},
    {"DescriptorDamaged", [](Bytes& raw) { Burst(raw, 16); }, 1,
     {"the volume descriptor cannot be read", "16  damaged      owner unknown (its error codes cannot mend it)",
      "which files they belong to is unknown"},
     {"After the volume"}},
    // Sixteen whole sectors and nothing after: no volume, nothing to import.
    {"CutAfterSixteenSectors", [](Bytes& raw) { raw.resize(16 * kRawSectorSize); }, 1,
     {"the volume descriptor cannot be read", "16  damaged      owner unknown (the image ends before it)"},
     {"Every sector is intact"}},
    {"NotIso9660", [](Bytes& raw) {
         // Spoils the first letter of the CD001 mark that follows the descriptor's type byte. With
         // fresh codes the sector itself is intact, so the case shows that intact sectors alone do
         // not make a volume that can be imported.
         raw[16 * kRawSectorSize + 16 + 1] = 'X';
         WriteSectorCodes(&raw[16 * kRawSectorSize], SectorMode::Mode1);
     }, 1,
     {"the volume descriptor cannot be read", "it cannot be imported"}, {"Every sector is intact"}},
    {"SavedWithoutCodes", ZeroCodes, 0, {"saved without its sector codes"}, {"Sectors that are not intact"}},
    // Zeros from byte 1040 on in one sector of an image written with codes.
    {"TailZeroed",
     [](Bytes& raw) {
         // The second sector of the file is chosen, and its neighbours keep their codes. That
         // tells this case from SavedWithoutCodes, where the codes are gone throughout and the
         // exit status is 0.
         DamageSector(raw, static_cast<std::uint32_t>(SectorHolding(raw, PatternBytes(5000, 1)) + 1),
                      SectorDamage::ZeroedTail);
     },
     1, {"damaged      DATA/CRED1.PCX;1 (its error codes cannot mend it)"},
     {"Every sector", "unprotected"}},
    {"AudioAfterTheVolume", [](Bytes& raw) { raw.resize(raw.size() + 20 * kRawSectorSize, 0x33); }, 0,
     {"After the volume:  20 (not judged", "Every sector is intact."}, {}},
};

class VerifyImageCommand : public ::testing::TestWithParam<ImageCase> {};

// Each case starts from a freshly built image, so damage does not carry over from one to the next.
// Status 1 stands for sectors that are not intact or a volume that cannot be read, and findings go
// to stdout while stderr stays empty.
TEST_P(VerifyImageCommand, ExitsAndSaysWhatItFound) {
    const ImageCase& c = GetParam();
    ScratchDir dir("quarrow-verify-cli");
    Bytes raw = WrapRawMode1(BuildImage(kDisc));
    c.damage(raw);
    WriteBytes(dir / "GAME.GOG", raw);
    const RunResult run = Quarrow({"verify", "GAME.GOG"}, dir.Path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& text : c.says) EXPECT_NE(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
    for (const std::string& text : c.notSays) EXPECT_EQ(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
    // Output goes to a file here, and a progress bar would redraw its line with carriage returns.
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "a progress bar where no terminal is";
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyImageCommand, ::testing::ValuesIn(kImageCases), CaseName());

TEST(VerifyCommand, PlainImageHasNothingToCheck) {
    ScratchDir dir("quarrow-verify-cli");
    // The image is written without wrapping, as bare 2048-byte sectors, so there is nothing to
    // check the data against. That is no failure: status 0, no findings, and a null where the
    // number of sectors in the volume would stand.
    WriteBytes(dir / "GAME.ISO", BuildImage(kDisc));
    const RunResult run = Quarrow({"verify", "GAME.ISO"}, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("no sector codes"), std::string::npos) << run.out;
    const RunResult json = Quarrow({"verify", "GAME.ISO", "--json"}, dir.Path());
    EXPECT_EQ(json.exitCode, 0);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["layout"], "plain");
    EXPECT_EQ(document["sectorCodes"], false);
    EXPECT_EQ(document["imageSectors"], BuildImage(kDisc).size() / kSector);
    EXPECT_TRUE(document["volumeSectors"].is_null());
    EXPECT_TRUE(document["findings"].empty());
}

TEST(VerifyCommand, EcmOfRawMode1SectorsGivesTheirLayout) {
    ScratchDir dir("quarrow-verify-cli");
    // Packing happens after wrapping, so the program has to unpack the sectors before it can name
    // their layout. The layout is that of the unpacked image, and the packed form is told apart by
    // a field of its own.
    WriteBytes(dir / "GAME.BIN.ECM", PackEcm(WrapRawMode1(BuildImage(kDisc))));
    const RunResult json = Quarrow({"verify", "GAME.BIN.ECM", "--json"}, dir.Path());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["layout"], "rawMode1");
    EXPECT_EQ(document["ecmPacked"], true);
    EXPECT_EQ(document["ecmChecksum"], "matches");
}

// A file in a later track than the data track is named as not checked, and
// is no damage, whatever container describes the tracks.
TEST(VerifyCommand, FilesInALaterTrackAreNotCheckedAndNoDamage) {
    for (const TwoTrackRip& rip : TwoTrackRips()) {
        SCOPED_TRACE(rip.name);
        ScratchDir dir("quarrow-verify-cli");
        PlantTree(dir.Path(), rip.files());
        const RunResult run = Quarrow({"verify", rip.named}, dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // The later track's file lies beyond the data track's end, much like a file beyond a cut
        // image. This makes sure it is not reported in the words used for a cut one.
        EXPECT_EQ(run.out.find("ends before"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("In track 2 or later (past data track 1), not checked:\n  " + std::string(kLaterTrackFile)),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("Every sector is intact."), std::string::npos) << run.out;
        const RunResult json = Quarrow({"verify", rip.named, "--json"}, dir.Path());
        const nlohmann::json document = nlohmann::json::parse(json.out);
        // What lies past the track is the whole volume less the data track's sectors. These are
        // counted apart and must not appear among the damaged.
        EXPECT_EQ(document["pastTrack"], TwoTrackVolume().plain.size() / kSector - TwoTrackVolume().dataSectors);
        EXPECT_EQ(document["counts"]["damaged"], 0);
        EXPECT_EQ(document["pastTrackOwners"],
                  nlohmann::json::parse(R"([{"kind": "file", "path": "MPEGAV/AVSEQ01.DAT;1"}])"));
    }
}

TEST(VerifyCommand, ImageThatCannotBeOpenedFailsOnOneLine) {
    ScratchDir dir("quarrow-verify-cli");
    // A missing file, the same with --json, and a folder in place of a file. All three must fail
    // alike, so a caller who asked for JSON gets nothing on stdout instead of half a document.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"verify", "MISSING.GOG"},
                                                 std::vector<std::string>{"verify", "MISSING.GOG", "--json"},
                                                 std::vector<std::string>{"verify", "."}}) {
        SCOPED_TRACE(args[1]);
        const RunResult run = Quarrow(args, dir.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find("cannot be opened"), std::string::npos) << run.err;
    }
}

TEST(VerifyCommand, JsonNamesTheDamagedFileEvenWhenItsNameIsNotUtf8) {
    ScratchDir dir("quarrow-verify-cli");
    Bytes raw = WrapRawMode1(BuildImage(kDisc));
    const std::size_t odd = SectorHolding(raw, PatternBytes(3000, 2));
    Burst(raw, odd);
    // One flipped bit in the file's first sector, which the error codes can mend. Together with
    // the burst above it gives one finding of each kind in a single image.
    raw[SectorHolding(raw, PatternBytes(5000, 1)) * kRawSectorSize + 100] ^= 0x01;
    WriteBytes(dir / "GAME.GOG", raw);

    const RunResult run = Quarrow({"verify", "GAME.GOG", "--json"}, dir.Path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The parser accepts only valid UTF-8 and throws otherwise, so a file name passed on as its
    // raw Latin-1 byte would fail the test here.
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["image"], "GAME.GOG");
    EXPECT_EQ(document["layout"], "rawMode1");
    EXPECT_EQ(document["sectorCodes"], true);
    const std::uint64_t sectors = raw.size() / kRawSectorSize;
    EXPECT_EQ(document["volumeSectors"], sectors);
    EXPECT_EQ(document["imageSectors"], sectors);
    EXPECT_EQ(document["afterVolume"], 0);
    // Two sectors were touched, one in each of two files, so all but two are intact. The four
    // counts together make up the whole volume.
    EXPECT_EQ(document["counts"],
              nlohmann::json({{"intact", sectors - 2}, {"repairable", 1}, {"damaged", 1}, {"unprotected", 0}}));
    ASSERT_EQ(document["findings"].size(), 2u) << run.out;
    const nlohmann::json& repairable = document["findings"][0];
    EXPECT_EQ(repairable["kind"], "repairable");
    EXPECT_TRUE(repairable["fault"].is_null());
    EXPECT_EQ(repairable["owners"], nlohmann::json::parse(R"([{"kind": "file", "path": "DATA/CRED1.PCX;1", "imported": true}])"));
    EXPECT_FALSE(repairable.contains("moreOwners")); // only where owners go unlisted
    const nlohmann::json& damaged = document["findings"][1];
    // The finding must give the index of the very sector that was damaged, counted from 0 at the
    // start of the image.
    EXPECT_EQ(damaged["first"], odd);
    EXPECT_EQ(damaged["count"], 1);
    EXPECT_EQ(damaged["kind"], "damaged");
    EXPECT_EQ(damaged["fault"], "codes");
    ASSERT_EQ(damaged["owners"].size(), 1u);
    EXPECT_EQ(damaged["owners"][0]["kind"], "file");
    EXPECT_EQ(damaged["owners"][0]["path"], "DATA/CAF\xEF\xBF\xBD.DAT;1"); // U+FFFD in place of the Latin-1 byte
}

// Damage only in what an import never takes: a folder beside DATA and FMV,
// and a name the import passes over.
// One damaged extent shared by more owners than verify lists, one of them
// a file the import takes: the import is affected.
TEST(VerifyCommand, DamageSharedByManyOwnersStillReachesTheImport) {
    ScratchDir dir("quarrow-verify-cli");
    ImageWriter image;
    image.Reserve(23);
    image.PutBytes(22 * kSector, PatternBytes(kSector, 4));
    std::vector<RecordSpec> bonus;
    // Sixteen records all point at sector 22, and so does the one in DATA written below: seventeen
    // owners for one sector. Starting at 10 keeps each number at two digits, so the names B10 to
    // B25 are already in the sorted order a directory calls for.
    for (int i = 0; i < 16; ++i) bonus.push_back({"B" + std::to_string(10 + i) + ";1", 22, kSector, false, {}, {}, false});
    image.PutDirectory(19, 18, bonus);
    image.PutDirectory(20, 18, {{"F.PHD;1", 22, kSector, false, {}, {}, false}});
    // BONUS comes before DATA, so its sixteen names stand ahead of the one file that matters to
    // the import. A verdict drawn only from the owners listed could miss that file.
    image.PutDirectory(18, 18, {{"BONUS", 19, kSector, true, {}, {}, false}, {"DATA", 20, kSector, true, {}, {}, false}});
    image.PutPrimaryVolume(18, kSector);
    Bytes raw = WrapRawMode1(image.Plain());
    Burst(raw, 22);
    WriteBytes(dir / "GAME.GOG", raw);
    const RunResult run = Quarrow({"verify", "GAME.GOG"}, dir.Path());
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("cannot be imported intact"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("not affected"), std::string::npos) << run.out;
}

TEST(VerifyCommand, DamageOutsideTheImportDoesNotAffectIt) {
    ScratchDir dir("quarrow-verify-cli");
    std::vector<FileSpec> disc = kDisc;
    disc.push_back({"OTHER/README.TXT;1", PatternBytes(4000, 7)});
    // The folder is one the import takes, but the colon makes it pass over the name. Together with
    // the file in OTHER this covers both ways a file can stay out of an import.
    disc.push_back({"DATA/BAD:NAME;1", PatternBytes(3500, 8)});
    Bytes raw = WrapRawMode1(BuildImage(disc));
    Burst(raw, SectorHolding(raw, PatternBytes(4000, 7)));
    Burst(raw, SectorHolding(raw, PatternBytes(3500, 8)));
    WriteBytes(dir / "GAME.GOG", raw);

    const RunResult run = Quarrow({"verify", "GAME.GOG"}, dir.Path());
    // The image is still damaged, so the status is 1; only the advice on importing changes.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    for (const char* text : {"OTHER/README.TXT;1 (not imported)", "DATA/BAD:NAME;1 (not imported)",
                             "does not take use them: an import is not affected"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
    }
    EXPECT_EQ(run.out.find("cannot be imported intact"), std::string::npos) << run.out;

    const RunResult json = Quarrow({"verify", "GAME.GOG", "--json"}, dir.Path());
    const nlohmann::json document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document["findings"].size(), 2u) << json.out;
    for (const nlohmann::json& finding : document["findings"]) EXPECT_EQ(finding["owners"][0]["imported"], false);
}

// Damage in every other sector, in space no record uses, more runs of it
// than are listed: what is not listed could lie anywhere, so the advice is
// that of damaged files. Written sparse: the holes are the damage.
TEST(VerifyCommand, FindingsLeftOutCountAsReachingFiles) {
    ScratchDir dir("quarrow-verify-cli");
    Bytes plain = BuildImage(kDisc);
    // Rounds the number of sectors up to an even one: 31 and 32 both give 32. The loop below can
    // then write each even sector from here on without touching the image already there.
    const auto first = static_cast<std::uint32_t>((plain.size() / kSector + 1) / 2 * 2); // even
    const std::uint32_t sectors = first + 2 * 100001;
    // Raises the volume's size in the descriptor, least significant byte first, so that the added
    // sectors count as part of the volume. It has to happen before the wrapping, which computes
    // the codes over these bytes.
    for (int i = 0; i < 4; ++i) plain[16 * kSector + 80 + i] = static_cast<std::uint8_t>(sectors >> (8 * i));
    const std::string image = dir / "NOISE.GOG";
    WriteBytes(image, WrapRawMode1(plain));
    {
        // Opened for reading and writing together, which keeps the contents; output alone would
        // cut the file to nothing.
        std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
        std::vector<char> sector(kRawSectorSize);
        // Writes intact sectors at even positions and leaves the odd ones as zeros. Each intact
        // sector ends a run, so neighbouring holes cannot merge into one finding: 100001 holes
        // give as many runs.
        for (std::uint32_t index = first; index < sectors; index += 2) {
            std::fill(sector.begin(), sector.end(), 0);
            auto* bytes = reinterpret_cast<unsigned char*>(sector.data());
            WriteSectorHeader(bytes, index, SectorMode::Mode1);
            bytes[16] = 1; // not a sector of zeros
            // The codes are computed over the header and data, so they must come last. Changing a
            // byte after this would make the sector damaged as well.
            WriteSectorCodes(bytes, SectorMode::Mode1);
            file.seekp(static_cast<std::streamoff>(index) * kRawSectorSize);
            file.write(sector.data(), static_cast<std::streamsize>(sector.size()));
        }
        ASSERT_TRUE(file.good());
    }
    // The last sector written is sectors - 2, so the file ends one sector short; this adds the
    // final hole. The stream is closed by then, as its block has ended, so all its data has
    // reached the file.
    std::filesystem::resize_file(image, std::uint64_t{sectors} * kRawSectorSize);

    const RunResult run = Quarrow({"verify", "NOISE.GOG"}, dir.Path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("more runs of sectors, not listed"), std::string::npos);
    EXPECT_NE(run.out.find("the files listed cannot be imported intact"), std::string::npos);
    EXPECT_EQ(run.out.find("no file or folder uses them"), std::string::npos);
}

// Images as genisoimage masters them (path tables, padding and all), wrapped
// like GAME.GOG: every sector intact.
TEST(VerifyCommand, MasteredImagesAreIntact) {
    if (!IsInstalled(QUARROW_GENISOIMAGE)) GTEST_SKIP() << "genisoimage is not installed; scripts/install-test-deps.sh installs it";
    ScratchDir dir("quarrow-verify-cli");
    PlantTree(dir / "source", {{"DATA/CRED1.PCX", PatternBytes(50000, 1)},
                               {"DATA/SUB/MAP.DAT", PatternBytes(12000, 2)},
                               {"FMV/INTRO.AVI", PatternBytes(300 * 1024, 3)}});
    const RunResult mastered =
        RunProgram(QUARROW_GENISOIMAGE, {"-quiet", "-V", "QUARROW", "-o", dir / "image.iso", dir / "source"}, dir.Path());
    ASSERT_EQ(mastered.exitCode, 0) << mastered.err;
    // The same mastered image is wrapped twice, and the second round overwrites GAME.GOG. Only the
    // layout reported may differ between the two.
    for (const bool mode2 : {false, true}) {
        SCOPED_TRACE(mode2 ? "Mode 2 Form 1" : "Mode 1");
        std::vector<std::string> wrapArgs;
        if (mode2) wrapArgs.push_back("--mode2");
        wrapArgs.insert(wrapArgs.end(), {dir / "image.iso", dir / "GAME.GOG"});
        ASSERT_EQ(RunProgram(QUARROW_WRAP_RAW, wrapArgs, dir.Path()).exitCode, 0);

        const RunResult run = Quarrow({"verify", "GAME.GOG", "--json"}, dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document["layout"], mode2 ? "rawMode2Form1" : "rawMode1");
        EXPECT_EQ(document["ownersKnown"], true);
        // Intact sectors equal both the volume's and the image's number, so nothing is damaged or
        // unprotected and nothing lies after the volume.
        EXPECT_EQ(document["counts"]["intact"], document["volumeSectors"]);
        EXPECT_EQ(document["counts"]["intact"], document["imageSectors"]);
        EXPECT_TRUE(document["findings"].empty()) << run.out;
    }
}

// A track 2 that begins before a file the import takes: the data track is
// cut short of it, and the import cannot have it.
TEST(VerifyCommand, AnImportedFilePastTheDataTrackFailsTheVerdict) {
    const TwoTrackDisc& disc = TwoTrackVolume();
    ScratchDir dir("quarrow-verify-cli");
    // FMV/INTRO.AVI;1, 3000 bytes, lies just before the later track's file.
    const std::uint32_t track2 = disc.dataSectors - 2;
    WriteBytes(dir / "disc.cue", Text("FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 MODE1/2352\n    INDEX 01 " + Msf(track2) + "\n"));
    WriteBytes(dir / "disc.bin", WrapRawMode1(disc.plain));
    // The bytes in disc.bin are undamaged; only the cue sheet puts the file out of reach. The
    // failure must therefore come from the track boundary, and the file that belongs to the later
    // track must still be named merely as not checked.
    const RunResult run = Quarrow({"verify", "disc.cue"}, dir.Path());
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("not checked:\n  " + std::string(kLaterTrackFile)), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("damaged      FMV/INTRO.AVI;1 (the image ends before it)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the files listed cannot be imported intact"), std::string::npos) << run.out;
}

// genisoimage's image, its video file sorted last, wrapped by wrap_raw: the
// cue sheet starts track 2 where that file does, as a video CD's MPEG track.
TEST(VerifyCommand, MasteredDiscWithAFileInTrackTwoIsIntact) {
    if (!IsInstalled(QUARROW_GENISOIMAGE)) GTEST_SKIP() << "genisoimage is not installed; scripts/install-test-deps.sh installs it";
    ScratchDir dir("quarrow-verify-cli");
    const Bytes video = PatternBytes(20000, 4);
    PlantTree(dir / "source", {{"DATA/CRED1.PCX", PatternBytes(5000, 1)}, {"MPEGAV/AVSEQ01.DAT", video}});
    // Files without an entry weigh 0 and higher weights are placed first, so -100 sends the video
    // to the end. It has to lie there, as everything from its first sector on becomes track 2.
    WriteBytes(dir / "sort.txt", Text(dir / "source/MPEGAV/AVSEQ01.DAT" + std::string(" -100\n")));
    const RunResult mastered = RunProgram(
        QUARROW_GENISOIMAGE, {"-quiet", "-sort", dir / "sort.txt", "-o", dir / "image.iso", dir / "source"}, dir.Path());
    ASSERT_EQ(mastered.exitCode, 0) << mastered.err;
    const Bytes iso = ReadBytes(dir / "image.iso");
    // In a plain image a file's data is one unbroken stretch, so the whole video can be searched
    // for at once. It starts on a sector boundary, which makes the division below exact.
    const auto at = std::search(iso.begin(), iso.end(), video.begin(), video.end());
    ASSERT_NE(at, iso.end());
    const auto track2 = static_cast<std::uint32_t>((at - iso.begin()) / kSector);
    ASSERT_EQ(RunProgram(QUARROW_WRAP_RAW, {dir / "image.iso", dir / "vcd.bin"}, dir.Path()).exitCode, 0);
    WriteBytes(dir / "vcd.cue", Text("FILE \"vcd.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                     "  TRACK 02 MODE1/2352\n    INDEX 01 " + Msf(track2) + "\n"));
    // With the cue sheet the video belongs to track 2 and goes unchecked; the bare bin file names
    // no tracks. Both must come out intact.
    for (const char* image : {"vcd.cue", "vcd.bin"}) {
        SCOPED_TRACE(image);
        const RunResult run = Quarrow({"verify", image}, dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("Every sector is intact."), std::string::npos) << run.out;
    }
    const RunResult run = Quarrow({"verify", "vcd.cue"}, dir.Path());
    EXPECT_NE(run.out.find("not checked:\n  MPEGAV/AVSEQ01.DAT;1"), std::string::npos) << run.out;
}

// Bytes the process has read so far (Linux).
std::uint64_t BytesRead(pid_t pid) {
    // Reads pairs of a name and a number until it meets rchar, which counts bytes returned by read
    // calls, whether or not a disk was touched. That matters for a file that is mostly a hole. If
    // the file cannot be opened the result is 0, so a caller that waits on it needs another way to
    // stop.
    std::string path = "/proc/";
    path.append(std::to_string(pid)).append("/io");
    std::ifstream io(path);
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

TEST(VerifyCommand, SignalStopsTheCheck) {
    ScratchDir dir("quarrow-verify-cli");
    // A volume of four million sectors whose sectors after the first few are
    // a hole in the file: long enough to read that the signal comes first.
    constexpr std::uint32_t kSectors = 4000000;
    Bytes plain = BuildImage(kDisc);
    // Puts the number of sectors into the descriptor, low byte first. The volume then claims the
    // full four million, and the check does not stop at the end of the small image.
    for (int i = 0; i < 4; ++i) plain[16 * kSector + 80 + i] = static_cast<std::uint8_t>(kSectors >> (8 * i));
    const std::string image = dir / "LARGE.GOG";
    WriteBytes(image, WrapRawMode1(plain));
    // The product is 9,408,000,000 bytes, which does not fit in 32 bits, hence the wider type.
    // Growing the file this way adds zeros without writing them.
    std::filesystem::resize_file(image, std::uint64_t{kSectors} * kRawSectorSize);

    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signalNumber));
        ChildProcess quarrow(QUARROW_CLI, {"verify", image}, dir.Path(), dir / "out.txt", dir / "err.txt");
        ASSERT_TRUE(quarrow.Started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits until 50 MiB have been read, which shows that the check is well under way, so the
        // signal does not hit the program while it is starting. The loop also stops when the
        // program ends or a minute has passed.
        while (BytesRead(quarrow.Pid()) < 50 * 1024 * 1024 && !quarrow.Ended() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // If the program is already gone the signal would prove nothing, so the test stops here
        // and does not blame the exit status.
        ASSERT_FALSE(quarrow.Ended()) << "the check ended before the signal";
        ASSERT_TRUE(quarrow.Signal(signalNumber));
        ASSERT_TRUE(quarrow.WaitForEnd(std::chrono::seconds(60)));
        EXPECT_EQ(quarrow.ExitCode(), 128 + signalNumber) << "130 for Ctrl-C, 143 for SIGTERM";
        const Bytes err = ReadBytes(dir / "err.txt");
        // Being stopped must leave one line on stderr and nothing on stdout, so a partial report
        // cannot be taken for a result.
        EXPECT_EQ(std::string(err.begin(), err.end()), "quarrow: interrupted\n");
        EXPECT_EQ(ReadBytes(dir / "out.txt"), Bytes{});
    }
}

} // namespace
} // namespace quarrow::test
