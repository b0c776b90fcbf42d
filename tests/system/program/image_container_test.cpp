// Nero, Alcohol and ECM images as a user hands them to quarrow: install,
// list and verify read each. Debian's nrg2iso, mdf2iso and iat read the test
// writer's Nero and Alcohol output too, into the image it started from, so
// the writer answers to real tools and not only to our reader.

#include <gtest/gtest.h>

#include <filesystem>

#include "case_name.h"
#include "container_fixture.h"
#include "container_writer.h"
#include "imported_game.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

// Every container here is made from the one image Plain() returns, so each check has a known
// answer to compare with. The three tool tests write a container, have an outside program unpack
// it and compare the start of its output with Plain(); they skip where the program is not
// installed. The parameterised test takes the other way round: a row of kImages plants its files,
// quarrow installs, lists and verifies them, and the result is held against kImported and the
// row's layout text. The last two tests cover what quarrow says of ECM images and of spoilt
// containers. Tests share no files, as each works in scratch folders of its own.
const Bytes& Plain() {
    return SmallGameImage();
}

// A tool's output from the writer's image: it must begin with the image
// the writer started from; what a tool copies on behind the track (the
// audio, Nero's chunk list) is its own affair.
void ExpectStartsWithPlain(const std::string& path) {
    const Bytes out = ReadBytes(path);
    // The size check has to come first and has to be fatal: std::equal below takes no end for out,
    // so a shorter output would be read past its end.
    ASSERT_GE(out.size(), Plain().size());
    EXPECT_TRUE(std::equal(Plain().begin(), Plain().end(), out.begin()));
}

TEST(Nrg2isoReadsTheWriter, BothFootersGiveTheImageTheWriterStartedFrom) {
    if (!IsInstalled(QUARROW_NRG2ISO)) GTEST_SKIP() << "nrg2iso is not installed";
    for (const NeroFooter footer : {NeroFooter::Nero, NeroFooter::Ner5}) {
        SCOPED_TRACE(footer == NeroFooter::Nero ? "NERO" : "NER5");
        ScratchDir scratch("quarrow-nrg2iso");
        // A new scratch folder for each footer keeps the first round's out.iso from passing for
        // the second's.
        WriteBytes(scratch / "game.nrg", WriteNeroImage(Plain(), {footer, NeroWriting::DiscAtOnce,
                                                                  StoredSectors::UserData, false}));
        const RunResult run = RunProgram(QUARROW_NRG2ISO, {"game.nrg", "out.iso"}, scratch.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        ExpectStartsWithPlain(scratch / "out.iso");
    }
}

// mdf2iso 0.3.1 reads raw Mode 1 alone: it copies Mode 2 sectors from the
// wrong byte and calls 2448-byte ones an unknown format. iat reads those.
TEST(Mdf2isoReadsTheWriter, RawMdfGivesTheImageTheWriterStartedFrom) {
    if (!IsInstalled(QUARROW_MDF2ISO)) GTEST_SKIP() << "mdf2iso is not installed";
    // A further layout that mdf2iso can read needs only another entry in this list.
    for (const StoredSectors stored : {StoredSectors::RawMode1}) {
        SCOPED_TRACE(static_cast<int>(stored));
        ScratchDir scratch("quarrow-mdf2iso");
        const AlcoholImage image = WriteAlcoholImage(Plain(), stored);
        WriteBytes(scratch / "game.mds", image.mds);
        WriteBytes(scratch / "game.mdf", image.mdf);
        const RunResult run = RunProgram(QUARROW_MDF2ISO, {"game.mdf", "out.iso"}, scratch.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        ExpectStartsWithPlain(scratch / "out.iso");
    }
}

TEST(IatReadsTheWriter, NeroAndAlcoholImagesGiveTheImageTheWriterStartedFrom) {
    if (!IsInstalled(QUARROW_IAT)) GTEST_SKIP() << "iat is not installed";
    for (const StoredSectors stored : {StoredSectors::UserData, StoredSectors::RawMode1, StoredSectors::RawMode2,
                                       StoredSectors::RawMode1Sub}) {
        SCOPED_TRACE(static_cast<int>(stored));
        ScratchDir scratch("quarrow-iat");
        WriteBytes(scratch / "game.nrg", WriteNeroImage(Plain(), {NeroFooter::Ner5, NeroWriting::TrackAtOnce, stored, false}));
        // Only the .mdf is written, without its .mds, so iat has to work out the sector layout
        // from the image data itself.
        WriteBytes(scratch / "game.mdf", WriteAlcoholImage(Plain(), stored).mdf);
        for (const char* name : {"game.nrg", "game.mdf"}) {
            SCOPED_TRACE(name);
            const RunResult run = RunProgram(QUARROW_IAT, {name, "out.iso"}, scratch.Path());
            // Both names unpack to the same out.iso. The fatal check on the exit code stops the
            // test before a failed second run could be judged by the file the first one left.
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            ExpectStartsWithPlain(scratch / "out.iso");
        }
    }
}

// One row of the table below. plant is a plain function pointer, so its lambdas can capture
// nothing, and a row's image is built only when its test runs.
struct ImageCase {
    const char* name;
    Tree (*plant)();
    // The planted file whose path is given to quarrow; with an Alcohol pair it may be either the
    // descriptor or the image file.
    const char* named;
    const char* layout; // what verify says of it
};

Tree NeroTree(NeroFooter footer, NeroWriting writing, StoredSectors stored) {
    return Tree{{"game.nrg", WriteNeroImage(Plain(), {footer, writing, stored, false})}};
}

// The two names differ in case on purpose of the test: given game.mds, quarrow must still find
// Game.MDF beside it, and the other way round.
Tree AlcoholTree(StoredSectors stored, bool audioFirst) {
    const AlcoholImage image = WriteAlcoholImage(Plain(), stored, audioFirst);
    return Tree{{"game.mds", image.mds}, {"Game.MDF", image.mdf}};
}

// AlcoholImageFileGiven and MdfAlone store the same sectors and both hand over the image file;
// only the first has a descriptor beside it, and only its text ends in "(Alcohol image)". The ECM
// rows expect one text whatever sectors were packed.
const ImageCase kImages[] = {
    {"NeroV1DiscAtOnce", [] { return NeroTree(NeroFooter::Nero, NeroWriting::DiscAtOnce, StoredSectors::RawMode1); },
     "game.nrg", "raw 2352-byte sectors, Mode 1 (Nero image)"},
    {"NeroV2TrackAtOnce", [] { return NeroTree(NeroFooter::Ner5, NeroWriting::TrackAtOnce, StoredSectors::RawMode2Sub); },
     "game.nrg", "raw 2448-byte sectors with subchannel, Mode 2 Form 1 (Nero image)"},
    {"NeroV2UserData", [] { return NeroTree(NeroFooter::Ner5, NeroWriting::DiscAtOnce, StoredSectors::UserData); },
     "game.nrg", "plain 2048-byte sectors"},
    {"AlcoholDescriptor", [] { return AlcoholTree(StoredSectors::RawMode1, false); }, "game.mds",
     "raw 2352-byte sectors, Mode 1 (Alcohol image)"},
    {"AlcoholAudioFirst", [] { return AlcoholTree(StoredSectors::RawMode2, true); }, "game.mds",
     "Mode 2 Form 1 (Alcohol image)"},
    {"AlcoholImageFileGiven", [] { return AlcoholTree(StoredSectors::RawMode1Sub, false); }, "Game.MDF",
     "raw 2448-byte sectors with subchannel, Mode 1 (Alcohol image)"},
    {"MdfAlone",
     [] { return Tree{{"game.mdf", WriteAlcoholImage(Plain(), StoredSectors::RawMode1Sub).mdf}}; }, "game.mdf",
     "raw 2448-byte sectors with subchannel, Mode 1"},
    {"EcmOfRawMode1", [] { return Tree{{"game.bin.ecm", PackEcm(WrapRawMode1(Plain()))}}; }, "game.bin.ecm",
     "ECM-packed image"},
    {"EcmOfRawMode2", [] { return Tree{{"game.ecm", PackEcm(WrapRawMode2Form1(Plain()))}}; }, "game.ecm",
     "ECM-packed image"},
    {"EcmOfSubchannel",
     [] { return Tree{{"game.ecm", PackEcm(StoreSectors(Plain(), StoredSectors::RawMode2Sub))}}; }, "game.ecm",
     "ECM-packed image"},
    {"EcmOfPlainIso", [] { return Tree{{"game.iso.ecm", PackEcm(Plain())}}; }, "game.iso.ecm", "ECM-packed image"},
};

// GoogleTest puts the instantiation's prefix before this name (Cases/ImageContainers), so the
// plain TESTs further down that are also called ImageContainers form a separate suite and do not
// use this fixture.
class ImageContainers : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageContainers, InstallListAndVerifyReadThem) {
    const ImageCase& c = GetParam();
    ScratchDir scratch("quarrow-image-container");
    PlantTree(scratch / "rip", c.plant());
    const std::string image = scratch / ("rip/" + std::string(c.named));

    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "install --verify" : "install");
        // Install leaves files alone that already equal the source's, so without an empty
        // destination the --verify round could pass on what the first round wrote.
        std::filesystem::remove_all(scratch / "dest");
        std::filesystem::create_directory(scratch / "dest");
        std::vector<std::string> args = {"install", image, "--dest", scratch / "dest"};
        if (verify) args.push_back("--verify");
        const RunResult run = Quarrow(args, scratch.Path());
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // The whole tree is compared, so a file too many fails as surely as a missing or altered
        // one.
        EXPECT_EQ(SnapshotTree(scratch / "dest"), kImported);
    }

    const RunResult list = Quarrow({"list", image}, scratch.Path());
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // The listing gives names as the disc records them, with the version suffix ";1" that the
    // installed DATA/SUB/MAP.DAT does not carry.
    EXPECT_NE(list.out.find("DATA/SUB/MAP.DAT;1"), std::string::npos) << list.out;

    const RunResult verify = Quarrow({"verify", image}, scratch.Path());
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    // A search within the report, so a row may give just part of the line, as AlcoholAudioFirst
    // does by leaving out the sector size.
    EXPECT_NE(verify.out.find(c.layout), std::string::npos) << verify.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageContainers, ::testing::ValuesIn(kImages), CaseName());

TEST(ImageContainers, VerifyOfEcmSaysTheCodesWereLeftOutAndInstallVerifySkipsThem) {
    ScratchDir scratch("quarrow-image-container");
    WriteBytes(scratch / "game.bin.ecm", PackEcm(WrapRawMode1(Plain())));
    const RunResult verify = Quarrow({"verify", "game.bin.ecm"}, scratch.Path());
    // Absent sector codes are no fault: verify and install --verify must both succeed and only
    // mention them.
    EXPECT_EQ(verify.exitCode, 0);
    EXPECT_NE(verify.out.find("packed (ECM) without its sector codes"), std::string::npos) << verify.out;
    std::filesystem::create_directory(scratch / "dest");
    const RunResult install = Quarrow({"install", "game.bin.ecm", "--dest", "dest", "--verify"}, scratch.Path());
    EXPECT_EQ(install.exitCode, 0);
    EXPECT_NE(install.out.find("without its sector codes: importing without checks"), std::string::npos) << install.out;
}

TEST(ImageContainers, FaultyContainersAreNamedWithTheirFault) {
    ScratchDir scratch("quarrow-image-container");
    Bytes nero = WriteNeroImage(Plain(), {});
    nero[nero.size() - 1] ^= 0x40; // the chunk list's offset, spoilt
    WriteBytes(scratch / "bad.nrg", nero);
    Bytes ecm = PackEcm(WrapRawMode1(Plain()));
    // Half the packed data is gone, so the stream breaks off before its end.
    ecm.resize(ecm.size() / 2);
    WriteBytes(scratch / "cut.ecm", ecm);
    const AlcoholImage alcohol = WriteAlcoholImage(Plain(), StoredSectors::RawMode1);
    // The .mdf is left unwritten. The writer was never told the name "lonely", so the lonely.mdf
    // expected in the message can only come from the descriptor's own file name.
    WriteBytes(scratch / "lonely.mds", alcohol.mds);
    struct Case {
        const char* image;
        const char* why;
    };
    for (const Case& c : {Case{"bad.nrg", "the Nero image"}, Case{"cut.ecm", "cut short"},
                          Case{"lonely.mds", "lonely.mdf of the Alcohol descriptor"}}) {
        SCOPED_TRACE(c.image);
        std::filesystem::remove_all(scratch / "dest");
        std::filesystem::create_directory(scratch / "dest");
        const RunResult run = Quarrow({"install", c.image, "--dest", "dest"}, scratch.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace quarrow::test
