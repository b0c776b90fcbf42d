// Imports into a destination that cannot hold them: a small tmpfs mounted by
// the test (where the machine lets it). Nothing may be written, and the
// reason must give both figures.

#include <gtest/gtest.h>

#include <filesystem>

#include "extract_fixture.h"
#include "image_writer.h"
#include "import_job.h"
#include "scratch_dir.h"
#include "small_volume.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

const Bytes kBig = PatternBytes(2 * kMiB, 1);
const Bytes kSmall = PatternBytes(1000, 2);

// The same files as an image and as a disc folder.
class NoSpace : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(m_sources / "GAME.ISO", BuildImage({{"DATA/BIG.PHD;1", kBig}, {"FMV/INTRO.RPL;1", kSmall}}));
        PlantTree(m_sources / "disc", {{"DATA/BIG.PHD", kBig}, {"FMV/INTRO.RPL", kSmall}});
    }

    struct Import {
        const char* name;
        ExtractResult (*run)(const std::string& source, const ExtractOptions& options, ImportReport& report);
        std::string source;
    };
    std::vector<Import> Imports() const {
        return {{"image", ImportImage, m_sources / "GAME.ISO"}, {"folder", ImportDisc, m_sources / "disc"}};
    }

    ScratchDir m_sources{"quarrow-sources"};
};

TEST_F(NoSpace, ImportThatDoesNotFitFailsAtOnceWithBothFigures) {
    for (const Import& import : Imports()) {
        SCOPED_TRACE(import.name);
        const SmallVolume volume(kMiB);
        if (!volume.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
        ExtractOptions options;
        options.destination = volume.Path();
        ImportReport report;

        EXPECT_EQ(import.run(import.source, options, report), ExtractNoRoom);
        EXPECT_EQ(report.bytesNeeded, kBig.size() + kSmall.size());
        EXPECT_GT(report.bytesFree, 0u);
        EXPECT_LE(report.bytesFree, kMiB);
        EXPECT_EQ(SnapshotTree(volume.Path()), Tree{});
    }
}

TEST_F(NoSpace, ImageWhoseRecordsShareOneLargeExtentCannotFillTheDisk) {
    // Sixteen names for one 1 MiB extent: a 1 MiB image that would write 16 MiB.
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const RecordSpec shared = image.File("F00;1", PatternBytes(kMiB, 3));
    std::vector<RecordSpec> records;
    for (int i = 0; i < 16; ++i) {
        RecordSpec record = shared;
        record.identifier = "F" + std::to_string(10 + i) + ";1";
        records.push_back(record);
    }
    image.Directory(data, HandImage::kRoot, records);
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data)});
    WriteBytes(m_sources / "SHARED.ISO", image.Finish());

    const SmallVolume volume(4 * kMiB);
    if (!volume.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    ExtractOptions options;
    options.destination = volume.Path();
    ImportReport report;
    EXPECT_EQ(ImportImage(m_sources / "SHARED.ISO", options, report), ExtractNoRoom);
    EXPECT_EQ(report.bytesNeeded, 16 * kMiB);
    EXPECT_EQ(SnapshotTree(volume.Path()), Tree{});
}

// A checked import counts only what it will write: a record in DATA's
// damaged directory sector may read as 4 GiB, and is refused, not counted.
TEST_F(NoSpace, ADamagedRecordsSizeCountsForNothing) {
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const std::uint32_t fmv = image.Allocate();
    image.Directory(data, HandImage::kRoot, {{"HUGE.PHD;1", fmv, 0xFFFFFFFFu, false, {}, {}, false}});
    image.Directory(fmv, HandImage::kRoot, {image.File("INTRO.RPL;1", kSmall)});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data), HandImage::Dir("FMV", fmv)});
    Bytes raw = WrapRawMode1(image.Finish());
    DamageSector(raw, data, SectorDamage::Unmendable);
    WriteBytes(m_sources / "DAMAGED.GOG", raw);

    const SmallVolume volume(kMiB);
    if (!volume.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    ExtractOptions options;
    options.destination = volume.Path();
    options.checkSectors = true;
    ImportReport report;
    EXPECT_EQ(ImportImage(m_sources / "DAMAGED.GOG", options, report), ExtractSectorDamaged);
    EXPECT_EQ(SnapshotTree(volume.Path()), (Tree{{"DATA/", {}}, {"FMV/", {}}, {"FMV/INTRO.RPL", kSmall}}));
}

TEST_F(NoSpace, FilesItReplacesGiveTheirRoomBack) {
    for (const Import& import : Imports()) {
        SCOPED_TRACE(import.name);
        // Room for the first import, and after it for the largest file but
        // not for every file again.
        const SmallVolume volume(5 * kMiB);
        if (!volume.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
        ExtractOptions options;
        options.destination = volume.Path();
        ImportReport report;
        ASSERT_EQ(import.run(import.source, options, report), ExtractOk);

        // Again over the first import: only the largest file needs room twice.
        EXPECT_EQ(import.run(import.source, options, report), ExtractOk);
        EXPECT_EQ(report.bytesNeeded, kBig.size());
        const Tree expected = {{"DATA/", {}}, {"DATA/BIG.PHD", kBig}, {"FMV/", {}}, {"FMV/INTRO.RPL", kSmall}};
        EXPECT_EQ(SnapshotTree(volume.Path()), expected);
    }
}

TEST_F(NoSpace, ImportThatJustFitsAnEmptyVolumeIsWritten) {
    for (const Import& import : Imports()) {
        SCOPED_TRACE(import.name);
        // The files' own pages and no more: the room a replaced file needs
        // twice is not asked of files that are not there.
        const SmallVolume volume(kBig.size() + 4096);
        if (!volume.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
        ExtractOptions options;
        options.destination = volume.Path();
        ImportReport report;
        EXPECT_EQ(import.run(import.source, options, report), ExtractOk);
        EXPECT_EQ(report.bytesNeeded, kBig.size() + kSmall.size());
        const Tree expected = {{"DATA/", {}}, {"DATA/BIG.PHD", kBig}, {"FMV/", {}}, {"FMV/INTRO.RPL", kSmall}};
        EXPECT_EQ(SnapshotTree(volume.Path()), expected);
    }
}

TEST_F(NoSpace, CommandLineGivesBothFiguresOnOneLine) {
    const SmallVolume volume(kMiB);
    if (!volume.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    const RunResult run = RunProgram(QUARROW_CLI, {"install", m_sources / "GAME.ISO", "--dest", volume.Path()},
                                     m_sources.Path());
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("too little free space"), std::string::npos) << run.err;
    EXPECT_NE(lines[0].find("needs 2.0 MiB (2098152 bytes)"), std::string::npos) << run.err;
    EXPECT_NE(lines[0].find("bytes) is free"), std::string::npos) << run.err;
    EXPECT_EQ(SnapshotTree(volume.Path()), Tree{});
}

} // namespace
} // namespace quarrow::test
