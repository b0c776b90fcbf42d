// Disc images in the containers rippers write, as a user hands them to
// quarrow: install, list and verify read each. Where Debian packages a
// reader of the container (bchunk, ccd2iso), it reads the test writer's
// output too, so the writer answers to a real tool and not only to ours.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "case_name.h"
#include "container_fixture.h"
#include "image_writer.h"
#include "imported_game.h"
#include "scratch_dir.h"
#include "sector_check.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

constexpr std::uint32_t kAudio = 200;

const Bytes& Plain() {
    return SmallGameImage();
}

std::uint32_t DataSectors() {
    return static_cast<std::uint32_t>(Plain().size() / kSector);
}

std::string Sheet(const std::string& file, const char* mode) {
    return "FILE \"" + file + "\" BINARY\r\n  TRACK 01 " + mode + "\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n" +
           "    PREGAP 00:02:00\r\n    INDEX 01 " + Msf(DataSectors()) + "\r\n";
}

Bytes Raw(int mode) {
    return mode == 1 ? WrapRawMode1(Plain()) : WrapRawMode2Form1(Plain());
}

TEST(BchunkReadsTheWriter, CueAndBinGiveTheImageTheWriterStartedFrom) {
    if (!IsInstalled(QUARROW_BCHUNK)) GTEST_SKIP() << "bchunk is not installed";
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ScratchDir scratch("quarrow-bchunk");
        WriteBytes(scratch / "game.bin", Join(Raw(mode), AudioSectors(kAudio)));
        WriteBytes(scratch / "game.cue", Text(Sheet("game.bin", mode == 1 ? "MODE1/2352" : "MODE2/2352")));
        const RunResult run = RunProgram(QUARROW_BCHUNK, {"game.bin", "game.cue", "out"}, scratch.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(ReadBytes(scratch / "out01.iso"), Plain());
        EXPECT_EQ(ReadBytes(scratch / "out02.cdr").size(), std::size_t{kAudio} * kRawSectorSize);
    }
}

TEST(Ccd2isoReadsTheWriter, ImgGivesTheImageTheWriterStartedFrom) {
    if (!IsInstalled(QUARROW_CCD2ISO)) GTEST_SKIP() << "ccd2iso is not installed";
    ScratchDir scratch("quarrow-ccd2iso");
    WriteBytes(scratch / "game.img", Raw(1));
    WriteBytes(scratch / "game.ccd", Text(CloneCdDescriptor(1, DataSectors())));
    const RunResult run = RunProgram(QUARROW_CCD2ISO, {"game.img", "out.iso"}, scratch.Path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadBytes(scratch / "out.iso"), Plain());
}

struct ContainerCase {
    const char* name;
    Tree (*plant)();
    const char* named;
    const char* layout; // what verify says of the layout
    const char* note;   // what install says on stderr; "" for nothing
};

const ContainerCase kContainers[] = {
    {"CueOneBin",
     [] { return Tree{{"game.cue", Text(Sheet("game.bin", "MODE1/2352"))}, {"game.bin", Join(Raw(1), AudioSectors(kAudio))}}; },
     "game.cue", "raw 2352-byte sectors, Mode 1 (cue sheet)", ""},
    {"CueWrittenOnWindows",
     [] {
         return Tree{{"game.cue", Text(Sheet("D:\\Rips\\GAME.BIN", "MODE2/2352"))},
                     {"Game.Bin", Join(Raw(2), AudioSectors(kAudio))}};
     },
     "game.cue", "Mode 2 Form 1 (cue sheet)", "names \"D:\\Rips\\GAME.BIN\"; reading "},
    {"CloneCd",
     [] {
         return Tree{{"game.ccd", Text(CloneCdDescriptor(1, DataSectors(), {kAudio}))},
                     {"game.img", Join(Raw(1), AudioSectors(150 + kAudio))}};
     },
     "game.img", "Mode 1 (CloneCD image)", ""},
    {"Subchannel", [] { return Tree{{"game.bin", WithSubchannel(Raw(1))}}; }, "game.bin",
     "raw 2448-byte sectors with subchannel, Mode 1", ""},
    {"HeaderBeforeTheData", [] { return Tree{{"game.bin", Join(PatternBytes(4096, 3), Raw(1))}}; }, "game.bin",
     "raw 2352-byte sectors, Mode 1", "begins 4096 bytes into"},
};

class Containers : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(Containers, InstallListAndVerifyReadThem) {
    const ContainerCase& c = GetParam();
    ScratchDir scratch("quarrow-container");
    PlantTree(scratch / "rip", c.plant());
    const std::string image = scratch / ("rip/" + std::string(c.named));
    std::filesystem::create_directory(scratch / "dest");

    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "install --verify" : "install");
        std::filesystem::remove_all(scratch / "dest");
        std::filesystem::create_directory(scratch / "dest");
        std::vector<std::string> args = {"install", image, "--dest", scratch / "dest"};
        if (verify) args.push_back("--verify");
        const RunResult run = Quarrow(args, scratch.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(SnapshotTree(scratch / "dest"), kImported);
        if (*c.note == '\0') {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
        }
    }

    const RunResult list = Quarrow({"list", image}, scratch.Path());
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("DATA/SUB/MAP.DAT;1"), std::string::npos) << list.out;

    // The audio behind the data track is no part of it: every sector judged is intact.
    const RunResult verify = Quarrow({"verify", image}, scratch.Path());
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_NE(verify.out.find(c.layout), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("Volume:  " + std::to_string(DataSectors()) + " sectors (the image has " +
                              std::to_string(DataSectors()) + ")"),
              std::string::npos)
        << verify.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Containers, ::testing::ValuesIn(kContainers), CaseName());

TEST(ContainerFailures, WhatNoneOfTheKindsTellsOrAMissingFileIsNamed) {
    ScratchDir scratch("quarrow-container");
    WriteBytes(scratch / "notes.txt", Text("Notes about the game, not a disc.\n"));
    WriteBytes(scratch / "game.cue", Text("FILE \"C:\\Rips\\gone.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"));
    struct Case {
        const char* command;
        const char* image;
        const char* why;
    };
    for (const Case& c : {Case{"install", "notes.txt", "none of the kinds read (cue sheet, CloneCD image, Nero image, Alcohol image, ECM image, raw sectors"},
                          Case{"list", "notes.txt", "none of the kinds read"},
                          Case{"verify", "notes.txt", "no disc image; it is none of the kinds read"},
                          Case{"install", "game.cue", "names \"C:\\Rips\\gone.bin\", which is not there"},
                          Case{"list", "game.cue", "gone.bin"}, Case{"verify", "game.cue", "gone.bin"}}) {
        SCOPED_TRACE(std::string(c.command) + " " + c.image);
        const RunResult run = Quarrow({c.command, c.image}, scratch.Path());
        EXPECT_EQ(run.exitCode, 1);
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace quarrow::test
