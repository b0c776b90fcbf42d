// Disc images in every container rippers write (cue sheets, 2448-byte
// sectors, a header before the data, CloneCD, Nero, Alcohol, ECM, CHD), as a user
// hands them to quarrow: install, list and verify read each, from one table.
// Where Debian packages a reader of the container (bchunk, ccd2iso, nrg2iso,
// mdf2iso, iat), it reads the test writer's output too, so the writer
// answers to real tools and not only to our reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "case_name.h"
#include "chd_codecs.h"
#include "chd_writer.h"
#include "container_fixture.h"
#include "container_writer.h"
#include "image_writer.h"
#include "imported_game.h"
#include "scratch_dir.h"
#include "sector_check.h"
#include "tool_runner.h"
#include "two_track_fixture.h"

namespace quarrow::test {
namespace {

// Length of the audio in sectors: 200 * 2352 = 470400 bytes, a number that comes back in the note
// expected for EcmOfAudioFirst.
constexpr std::uint32_t kAudio = 200;

// The one image that the containers here are made from and the tools' output is compared with.
// Callers pair Plain().begin() with the end() of a second call, which is valid only because each
// call refers to the same object.
const Bytes& Plain() {
    return SmallGameImage();
}

// The volume's length in 2048-byte sectors, which is also the number of raw sectors it fills once
// wrapped, and so the place in a file where what follows the data track begins.
std::uint32_t DataSectors() {
    return static_cast<std::uint32_t>(Plain().size() / kSector);
}

// A sheet with the data track at the start of the file and audio right behind it. PREGAP stands
// for silence that is not stored in the file, so the second INDEX 01 is simply DataSectors(),
// without the 150 sectors of those two seconds.
std::string Sheet(const std::string& file, const char* mode) {
    return "FILE \"" + file + "\" BINARY\r\n  TRACK 01 " + mode + "\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n" +
           "    PREGAP 00:02:00\r\n    INDEX 01 " + Msf(DataSectors()) + "\r\n";
}

// 1 gives Mode 1, any other value Mode 2 Form 1. Both hold the same 2048 bytes of user data per
// 2352-byte sector, at byte 16 in Mode 1 and at byte 24 in Mode 2 Form 1.
Bytes Raw(int mode) {
    return mode == 1 ? WrapRawMode1(Plain()) : WrapRawMode2Form1(Plain());
}

// Audio first, then the data track at sector 450, whose headers name it there.
constexpr std::uint32_t kDataAt = 450;
// The data begins at byte 450 * 2352 = 1058400, the number that BareBinDataTrackAt450 expects in
// the note. Wrapping from kDataAt on keeps the sector headers in step with that place.
Bytes AudioThenData() {
    return Join(AudioSectors(kDataAt), WrapRawMode1(Plain(), kDataAt));
}

// bchunk gets the sheet as well as the image and splits the file at the second track. The data
// track can therefore be compared as a whole, and the audio must come out at its full length.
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

// The tool is given the .img alone and converts it to its end. No audio is put behind the data
// here, so its output can be compared byte for byte.
TEST(Ccd2isoReadsTheWriter, ImgGivesTheImageTheWriterStartedFrom) {
    if (!IsInstalled(QUARROW_CCD2ISO)) GTEST_SKIP() << "ccd2iso is not installed";
    ScratchDir scratch("quarrow-ccd2iso");
    WriteBytes(scratch / "game.img", Raw(1));
    WriteBytes(scratch / "game.ccd", Text(CloneCdDescriptor(1, DataSectors())));
    const RunResult run = RunProgram(QUARROW_CCD2ISO, {"game.img", "out.iso"}, scratch.Path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadBytes(scratch / "out.iso"), Plain());
}

// A tool's output from the writer's image: it must begin with the image
// the writer started from; what a tool copies on behind the track (the
// audio, Nero's chunk list) is its own affair.
void ExpectStartsWithPlain(const std::string& path) {
    const Bytes out = ReadBytes(path);
    ASSERT_GE(out.size(), Plain().size());
    EXPECT_TRUE(std::equal(Plain().begin(), Plain().end(), out.begin()));
}

// Runs both generations of the footer, which differ in the width of the offset they hold. The
// sectors are stored as user data alone, so the output must begin with the volume itself.
TEST(Nrg2isoReadsTheWriter, BothFootersGiveTheImageTheWriterStartedFrom) {
    if (!IsInstalled(QUARROW_NRG2ISO)) GTEST_SKIP() << "nrg2iso is not installed";
    for (const NeroFooter footer : {NeroFooter::Nero, NeroFooter::Ner5}) {
        SCOPED_TRACE(footer == NeroFooter::Nero ? "NERO" : "NER5");
        ScratchDir scratch("quarrow-nrg2iso");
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
    // A list of one, kept as a loop so that another layout can be added; the trace prints the
    // enumerator's number to tell them apart.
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

// iat is handed one file at a time, and the .mdf comes without its .mds, so it has to recognise
// the layout from the bytes. Each layout is tried in both containers.
TEST(IatReadsTheWriter, NeroAndAlcoholImagesGiveTheImageTheWriterStartedFrom) {
    if (!IsInstalled(QUARROW_IAT)) GTEST_SKIP() << "iat is not installed";
    for (const StoredSectors stored : {StoredSectors::UserData, StoredSectors::RawMode1, StoredSectors::RawMode2,
                                       StoredSectors::RawMode1Sub}) {
        SCOPED_TRACE(static_cast<int>(stored));
        ScratchDir scratch("quarrow-iat");
        WriteBytes(scratch / "game.nrg", WriteNeroImage(Plain(), {NeroFooter::Ner5, NeroWriting::TrackAtOnce, stored, false}));
        WriteBytes(scratch / "game.mdf", WriteAlcoholImage(Plain(), stored).mdf);
        for (const char* name : {"game.nrg", "game.mdf"}) {
            SCOPED_TRACE(name);
            const RunResult run = RunProgram(QUARROW_IAT, {name, "out.iso"}, scratch.Path());
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            ExpectStartsWithPlain(scratch / "out.iso");
        }
    }
}

// One row of the table that install, list and verify are run over. A new container needs a row and
// no code of its own, as long as it holds the small game image.
struct ContainerCase {
    const char* name;
    // A plain function pointer, which a lambda without captures converts to. The images are thus
    // built when the row's test runs and not while the table is set up at program start.
    Tree (*plant)();
    // The file handed to quarrow, relative to the planted folder. With pairs such as .mds and .mdf
    // either one may be named, and the program has to find the other.
    const char* named;
    const char* layout; // what verify says of the layout
    const char* note;   // what install says on stderr; "" for nothing
    int behind;         // what verify counts after the volume; -1 where it judges no sector
};

// Everything is in one file, so the row's options go straight to the writer; with audioFirst the
// data track is not at the start of the image.
Tree NeroTree(NeroFooter footer, NeroWriting writing, StoredSectors stored, bool audioFirst = false) {
    return Tree{{"game.nrg", WriteNeroImage(Plain(), {footer, writing, stored, audioFirst})}};
}

// The two names differ in letter case on purpose: whichever one is given, its partner must be
// found without regard to case, and the rows expect no note about it.
Tree AlcoholTree(StoredSectors stored, bool audioFirst) {
    const AlcoholImage image = WriteAlcoholImage(Plain(), stored, audioFirst);
    return Tree{{"game.mds", image.mds}, {"Game.MDF", image.mdf}};
}

// An .mds naming file: the name put behind the descriptor, its file block
// pointed at it.
Bytes MdsNaming(Bytes mds, const std::string& file) {
    // Skips three blocks of 80 bytes to reach the fourth, whose four bytes from 52 on give the
    // file block's offset, lowest byte first.
    const std::size_t track = kAlcoholTrackBlocks + 3 * 80;
    std::size_t fileBlock = 0;
    for (std::size_t i = 0; i < 4; ++i) fileBlock |= std::size_t{mds[track + 52 + i]} << (8 * i);
    // The name goes to the old end of the descriptor, closed by a zero byte, so no offset already
    // in it shifts. With a descriptor of 600 bytes the name starts at 600 = 0x258, and the file
    // block then begins with the bytes 58 02 00 00.
    const std::size_t name = mds.size();
    mds.insert(mds.end(), file.begin(), file.end());
    mds.push_back(0);
    for (std::size_t i = 0; i < 4; ++i) mds[fileBlock + i] = static_cast<std::uint8_t>(name >> (8 * i));
    return mds;
}

// A pair whose .mds names the image file named, beside a file of other bytes.
Tree AlcoholNaming(const char* mds, const char* named, const char* mdf, const char* other) {
    const AlcoholImage image = WriteAlcoholImage(Plain(), StoredSectors::RawMode1);
    Tree tree{{mds, MdsNaming(image.mds, named)}, {mdf, image.mdf}};
    // As long as the real image but of other content, so the size cannot tell them apart, and an
    // import from the wrong file could not match kImported. An empty name leaves the file out.
    if (*other != '\0') tree[other] = PatternBytes(image.mdf.size(), 9);
    return tree;
}

// The last bytes look like a Nero footer whose chunk list is not there.
Bytes EndingLikeNero(Bytes image, const char* footer) {
    // A NER5 footer is the mark and an 8-byte offset, 12 bytes in all; a NERO footer has a 4-byte
    // offset, 8 in all. The bytes are overwritten and not appended, so the image keeps its whole
    // number of sectors.
    const std::size_t at = image.size() - (footer[3] == '5' ? 12 : 8);
    std::copy(footer, footer + 4, image.begin() + static_cast<std::ptrdiff_t>(at));
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(at) + 4, image.end(), std::uint8_t{0});
    // The offset is stored highest byte first, so zeros and a last byte of 0x10 point at byte 16.
    // The mark alone must not make a Nero image of the file: it takes a chunk list at that place
    // too.
    image.back() = 0x10;
    return image;
}

// Grouped by what may mislead the reader: the place of the data track, a descriptor that names the
// wrong mode or file, a neighbour that is no descriptor, and images with no descriptor at all. The
// layout text is matched as a part of verify's output, so a row may give just its telling end.
const ContainerCase kContainers[] = {
    {"CueOneBin",
     [] { return Tree{{"game.cue", Text(Sheet("game.bin", "MODE1/2352"))}, {"game.bin", Join(Raw(1), AudioSectors(kAudio))}}; },
     "game.cue", "raw 2352-byte sectors, Mode 1 (cue sheet)", "", 0},
    {"CueWrittenOnWindows",
     [] {
         // A full Windows path in capitals beside a file stored as Game.Bin: the folder part has
         // to be dropped and letter case ignored. As the name found is not the name written, a
         // note must say which file is read.
         return Tree{{"game.cue", Text(Sheet("D:\\Rips\\GAME.BIN", "MODE2/2352"))},
                     {"Game.Bin", Join(Raw(2), AudioSectors(kAudio))}};
     },
     "game.cue", "Mode 2 Form 1 (cue sheet)", "names \"D:\\Rips\\GAME.BIN\"; reading ", 0},
    {"CloneCd",
     [] {
         // The .img also holds the gap of 150 sectors before the audio, so 350 sectors lie behind
         // the data. The row still expects 0 after the volume, since the descriptor tells where
         // the data track ends.
         return Tree{{"game.ccd", Text(CloneCdDescriptor(1, DataSectors(), {kAudio}))},
                     {"game.img", Join(Raw(1), AudioSectors(150 + kAudio))}};
     },
     "game.img", "Mode 1 (CloneCD image)", "", 0},
    {"CueDataTrackAt450",
     [] {
         // In the sheet's minutes, seconds and frames, with 75 frames to a second, sector 450 is
         // 00:06:00. No note is expected, because the sheet itself says where the data begins; the
         // bare .bin of the same bytes gets one.
         return Tree{{"game.cue", Text("FILE \"game.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                       "  TRACK 02 MODE1/2352\r\n    INDEX 01 " + Msf(kDataAt) + "\r\n")},
                     {"game.bin", AudioThenData()}};
     },
     "game.cue", "raw 2352-byte sectors, Mode 1 (cue sheet)", "", 0},
    {"CloneCdDataTrackAt450",
     [] {
         // The empty list means no audio behind the data; the last argument puts the data track at
         // sector 450.
         return Tree{{"game.ccd", Text(CloneCdDescriptor(1, DataSectors(), {}, kDataAt))}, {"game.img", AudioThenData()}};
     },
     "game.img", "Mode 1 (CloneCD image)", "", 0},
    {"BareBinDataTrackAt450", [] { return Tree{{"game.bin", AudioThenData()}}; }, "game.bin",
     "raw 2352-byte sectors, Mode 1", "begins 1058400 bytes into", 0},
    {"Subchannel", [] { return Tree{{"game.bin", WithSubchannel(Raw(1))}}; }, "game.bin",
     "raw 2448-byte sectors with subchannel, Mode 1", "", 0},
    {"HeaderBeforeTheData", [] { return Tree{{"game.bin", Join(PatternBytes(4096, 3), Raw(1))}}; }, "game.bin",
     "raw 2352-byte sectors, Mode 1", "begins 4096 bytes into", 0},
    {"NeroV1DiscAtOnce", [] { return NeroTree(NeroFooter::Nero, NeroWriting::DiscAtOnce, StoredSectors::RawMode1); },
     "game.nrg", "raw 2352-byte sectors, Mode 1 (Nero image)", "", 0},
    {"NeroV2TrackAtOnce", [] { return NeroTree(NeroFooter::Ner5, NeroWriting::TrackAtOnce, StoredSectors::RawMode2Sub); },
     "game.nrg", "raw 2448-byte sectors with subchannel, Mode 2 Form 1 (Nero image)", "", 0},
    {"NeroAudioFirstDiscAtOnce",
     [] { return NeroTree(NeroFooter::Ner5, NeroWriting::DiscAtOnce, StoredSectors::RawMode1, true); }, "game.nrg",
     "raw 2352-byte sectors, Mode 1 (Nero image)", "", 0},
    {"NeroAudioFirstTrackAtOnce",
     [] { return NeroTree(NeroFooter::Nero, NeroWriting::TrackAtOnce, StoredSectors::RawMode2, true); }, "game.nrg",
     "Mode 2 Form 1 (Nero image)", "", 0},
    // Each descriptor may call Mode 2 sectors Mode 1: the sectors' codes decide.
    {"CueCallsMode2Mode1",
     [] { return Tree{{"game.cue", Text(Sheet("game.bin", "MODE1/2352"))}, {"game.bin", Join(Raw(2), AudioSectors(kAudio))}}; },
     "game.cue", "Mode 2 Form 1 (cue sheet)", "", 0},
    {"CloneCdCallsMode2Mode1",
     [] { return Tree{{"game.ccd", Text(CloneCdDescriptor(1, DataSectors()))}, {"game.img", Raw(2)}}; }, "game.img",
     "Mode 2 Form 1 (CloneCD image)", "", 0},
    {"NeroCallsMode2Mode1",
     [] {
         // The spec gives how the sectors are stored, the last argument what the image claims
         // about them. Both layouts use 2352 bytes a sector, so the sector size is no help in
         // finding the contradiction.
         return Tree{{"game.nrg", WriteNeroImage(Plain(), {NeroFooter::Ner5, NeroWriting::DiscAtOnce, StoredSectors::RawMode2,
                                                           false},
                                                  StoredSectors::RawMode1)}};
     },
     "game.nrg", "raw 2352-byte sectors, Mode 2 Form 1 (Nero image)", "", 0},
    {"NeroCallsMode1SubchannelMode2",
     [] {
         // The reverse of the row before, with subchannel: Mode 1 sectors that the image calls
         // Mode 2. Believing it would take the user data from byte 24 instead of byte 16.
         return Tree{{"game.nrg", WriteNeroImage(Plain(), {NeroFooter::Nero, NeroWriting::TrackAtOnce,
                                                           StoredSectors::RawMode1Sub, false},
                                                  StoredSectors::RawMode2Sub)}};
     },
     "game.nrg", "raw 2448-byte sectors with subchannel, Mode 1 (Nero image)", "", 0},
    {"AlcoholCallsMode2Mode1",
     [] {
         // The third argument leaves the audio out, the fourth is the layout the descriptor
         // claims.
         const AlcoholImage image = WriteAlcoholImage(Plain(), StoredSectors::RawMode2, false, StoredSectors::RawMode1);
         return Tree{{"game.mds", image.mds}, {"game.mdf", image.mdf}};
     },
     "game.mds", "raw 2352-byte sectors, Mode 2 Form 1 (Alcohol image)", "", 0},
    {"AlcoholCallsMode2SubchannelMode1",
     [] {
         // As above with 2448-byte sectors: the size the descriptor implies is right and the mode
         // is not.
         const AlcoholImage image = WriteAlcoholImage(Plain(), StoredSectors::RawMode2Sub, false, StoredSectors::RawMode1Sub);
         return Tree{{"game.mds", image.mds}, {"game.mdf", image.mdf}};
     },
     "game.mds", "raw 2448-byte sectors with subchannel, Mode 2 Form 1 (Alcohol image)", "", 0},
    {"NeroV2UserData", [] { return NeroTree(NeroFooter::Ner5, NeroWriting::DiscAtOnce, StoredSectors::UserData); },
     "game.nrg", "plain 2048-byte sectors", "", -1},
    {"AlcoholDescriptor", [] { return AlcoholTree(StoredSectors::RawMode1, false); }, "game.mds",
     "raw 2352-byte sectors, Mode 1 (Alcohol image)", "", 0},
    {"AlcoholAudioFirst", [] { return AlcoholTree(StoredSectors::RawMode2, true); }, "game.mds",
     "Mode 2 Form 1 (Alcohol image)", "", 0},
    {"AlcoholImageFileGiven", [] { return AlcoholTree(StoredSectors::RawMode1Sub, false); }, "Game.MDF",
     "raw 2448-byte sectors with subchannel, Mode 1 (Alcohol image)", "", 0},
    // The file the player named is read; what its descriptor names elsewhere is said.
    {"AlcoholMdfGivenItsMdsNamesAnother", [] { return AlcoholNaming("g.mds", "other.mdf", "g.mdf", "other.mdf"); },
     "g.mdf", "raw 2352-byte sectors, Mode 1 (Alcohol image)", "g.mdf, the file given, with the layout g.mds tells", 0},
    {"AlcoholMdsFollowsItsName", [] { return AlcoholNaming("g.mds", "other.mdf", "other.mdf", "g.mdf"); }, "g.mds",
     "raw 2352-byte sectors, Mode 1 (Alcohol image)", "", 0},
    {"AlcoholRenamedPairMdsGiven", [] { return AlcoholNaming("Velmarc.mds", "Game.mdf", "Velmarc.mdf", ""); },
     "Velmarc.mds", "raw 2352-byte sectors, Mode 1 (Alcohol image)", "\"Game.mdf\", which is not there; reading", 0},
    {"AlcoholRenamedPairMdfGiven", [] { return AlcoholNaming("Velmarc.mds", "Game.mdf", "Velmarc.mdf", ""); },
     "Velmarc.mdf", "raw 2352-byte sectors, Mode 1 (Alcohol image)", "Velmarc.mdf, the file given", 0},
    // What lies beside an image and is no descriptor stands in nobody's way.
    {"EmptyCcdBesideImg", [] { return Tree{{"game.ccd", {}}, {"game.img", Raw(1)}}; }, "game.img",
     "raw 2352-byte sectors, Mode 1", "", 0},
    {"EmptyMdsBesideMdf", [] { return Tree{{"game.mds", {}}, {"game.mdf", Raw(1)}}; }, "game.mdf",
     "raw 2352-byte sectors, Mode 1", "", 0},
    {"RawEndingLikeNero", [] { return Tree{{"game.bin", EndingLikeNero(Join(Raw(1), AudioSectors(kAudio)), "NERO")}}; },
     "game.bin", "raw 2352-byte sectors, Mode 1", "", static_cast<int>(kAudio)},
    {"PlainEndingLikeNer5", [] { return Tree{{"game.iso", EndingLikeNero(Join(Plain(), Bytes(kSector, 0)), "NER5")}}; },
     "game.iso", "plain 2048-byte sectors", "", -1},
    {"MdfAlone",
     [] { return Tree{{"game.mdf", WriteAlcoholImage(Plain(), StoredSectors::RawMode1Sub).mdf}}; }, "game.mdf",
     "raw 2448-byte sectors with subchannel, Mode 1", "", 20},
    {"EcmOfRawMode1", [] { return Tree{{"game.bin.ecm", PackEcm(WrapRawMode1(Plain()))}}; }, "game.bin.ecm",
     "ECM-packed image", "", -1},
    {"EcmOfRawMode2", [] { return Tree{{"game.ecm", PackEcm(WrapRawMode2Form1(Plain()))}}; }, "game.ecm",
     "ECM-packed image", "", -1},
    {"EcmOfSubchannel",
     [] { return Tree{{"game.ecm", PackEcm(StoreSectors(Plain(), StoredSectors::RawMode2Sub))}}; }, "game.ecm",
     "ECM-packed image", "", -1},
    {"EcmOfPlainIso", [] { return Tree{{"game.iso.ecm", PackEcm(Plain())}}; }, "game.iso.ecm", "ECM-packed image", "", -1},
    {"EcmOfAudioFirst",
     [] {
         // Raw() numbers its sectors from 0, which would contradict their place behind 200 sectors
         // of audio. Shifting them by kAudio makes header and place agree.
         Bytes raw = Raw(1);
         ShiftSectors(raw, 0, DataSectors(), static_cast<std::int32_t>(kAudio)); // headers name their true addresses
         return Tree{{"game.bin.ecm", PackEcm(Join(AudioSectors(kAudio), raw))}};
     },
     "game.bin.ecm", "ECM-packed image", "begins 470400 bytes into the unpacked image", -1},
    {"Bare2336", [] { return Tree{{"game.bin", WithoutSyncAndHeader(Raw(2))}}; }, "game.bin",
     "2336-byte Mode 2 sectors without sync and header", "", 0},
    {"EcmOf2336", [] { return Tree{{"game.ecm", PackEcm(WithoutSyncAndHeader(Raw(2)))}}; }, "game.ecm",
     "ECM-packed image", "", -1},
    {"CueNamingAnEcm",
     [] {
         // The sheet names the packed file itself. Its track positions then have to be applied to
         // the unpacked bytes, since sectors do not keep their size in the packed ones.
         return Tree{{"game.cue", Text(Sheet("game.bin.ecm", "MODE1/2352"))},
                     {"game.bin.ecm", PackEcm(Join(Raw(1), AudioSectors(kAudio)))}};
     },
     "game.cue", "ECM-packed image", "", -1},
    {"EcmOfHeaderBeforeTheData", [] { return Tree{{"game.ecm", PackEcm(Join(PatternBytes(4096, 3), Raw(2)))}}; },
     "game.ecm", "ECM-packed image", "begins 4096 bytes into the unpacked image", -1},
};

// Stateless like CommandLineUsage; the row from GetParam() is the sole input.
class Containers : public ::testing::TestWithParam<ContainerCase> {};

// Holds each container to one outcome: the import equals kImported, list names a file in a
// subfolder, and verify finds no damage. Since the rows share one source image, a difference can
// only come from how the container was read.
TEST_P(Containers, InstallListAndVerifyReadThem) {
    const ContainerCase& c = GetParam();
    ScratchDir scratch("quarrow-container");
    // The image gets a folder of its own, away from the destination, so that the neighbours
    // quarrow may look at are just the ones the row planted.
    PlantTree(scratch / "rip", c.plant());
    const std::string image = scratch / ("rip/" + std::string(c.named));
    std::filesystem::create_directory(scratch / "dest");

    // The empty flag stands for a plain install, which must check sectors as --verify does.
    // --no-verify must still import the same files.
    for (const std::string flag : {"", "--verify", "--no-verify"}) {
        SCOPED_TRACE("install " + flag);
        std::filesystem::remove_all(scratch / "dest");
        std::filesystem::create_directory(scratch / "dest");
        std::vector<std::string> args = {"install", image, "--dest", scratch / "dest"};
        // An empty string passed on would count as an argument of its own, so it is left out.
        if (!flag.empty()) args.push_back(flag);
        const RunResult run = Quarrow(args, scratch.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(SnapshotTree(scratch / "dest"), kImported);
        // Checked by default where the sectors carry codes; where they carry
        // none, the one line that says so.
        if (flag != "--no-verify") {
            // behind does a second job here: -1 marks containers whose sectors have no codes to
            // judge, and those must announce an import without checks.
            const char* says = c.behind < 0 ? "without checks" : "Every sector read was checked against its error codes";
            EXPECT_NE(run.out.find(says), std::string::npos) << run.out;
        }
        // A row without a note demands a silent stderr, which also catches a warning that nobody
        // asked for. A row with one looks for its words alone.
        if (*c.note == '\0') {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
        }
    }

    const RunResult list = Quarrow({"list", image}, scratch.Path());
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("DATA/SUB/MAP.DAT;1"), std::string::npos) << list.out;

    // The audio behind the data track is no part of it: every sector judged
    // is intact. An .mdf alone is read as sectors to its end, audio and all.
    const RunResult verify = Quarrow({"verify", image}, scratch.Path());
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_NE(verify.out.find(c.layout), std::string::npos) << verify.out;
    // The sector counts below are compared only for rows whose sectors are judged.
    if (c.behind < 0) return;
    // With a volume of 300 sectors, MdfAlone with its 20 would have to read "300 sectors (the
    // image has 320)". Rows with a usable descriptor expect the same number twice, because the
    // audio does not count as part of the data track.
    EXPECT_NE(verify.out.find("Volume:  " + std::to_string(DataSectors()) + " sectors (the image has " +
                              std::to_string(DataSectors() + static_cast<std::uint32_t>(c.behind)) + ")"),
              std::string::npos)
        << verify.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Containers, ::testing::ValuesIn(kContainers), CaseName());

// A file in a later track than the data track: the import of DATA and FMV
// is whole, and list names the file all the same.
TEST(TwoTrackContainers, ImportAndListTheDataTrack) {
    // The rips come from a shared table, each with a function that makes its files and the name of
    // the one to open. Install must end with 0 although the tree lists a file outside the data
    // track, since that file is not in DATA or FMV.
    for (const TwoTrackRip& rip : TwoTrackRips()) {
        SCOPED_TRACE(rip.name);
        ScratchDir scratch("quarrow-container");
        PlantTree(scratch / "rip", rip.files());
        const std::string image = scratch / ("rip/" + std::string(rip.named));
        std::filesystem::create_directory(scratch / "dest");
        const RunResult run = Quarrow({"install", image, "--dest", scratch / "dest"}, scratch.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(SnapshotTree(scratch / "dest"), kImported);
        const RunResult list = Quarrow({"list", image}, scratch.Path());
        EXPECT_EQ(list.exitCode, 0) << list.err;
        EXPECT_NE(list.out.find(kLaterTrackFile), std::string::npos) << list.out;
    }
}

// A reason that fits the file: an ECM file is never "none of the kinds",
// and a volume descriptor over a broken tree gets the tree's fault.
TEST(ContainerFailures, TheReasonFitsTheFile) {
    ScratchDir scratch("quarrow-container");
    // A well-formed ECM file whose content is no disc: unpacking succeeds, and the fault lies in
    // what comes out.
    WriteBytes(scratch / "junk.ecm", PackEcm(PatternBytes(40000, 7)));
    Bytes broken = Plain();
    // The volume descriptor is sector 16, its root directory record starts at byte 156, and the
    // record's extent at byte 2 of that: 32768 + 158 = 32926.
    constexpr std::size_t kRootExtent = 16 * kSector + 156 + 2;
    // ISO 9660 stores the extent twice, 4 bytes in each byte order. Eight equal bytes make the two
    // copies agree on 0x7F7F7F7F, so the descriptor stays consistent and only the place it points
    // to is wrong.
    for (std::size_t i = 0; i < 8; ++i) broken[kRootExtent + i] = 0x7F; // both byte orders, far past the end
    WriteBytes(scratch / "broken.iso", broken);
    struct Case {
        const char* command;
        const char* image;
        const char* why;
    };
    for (const Case& c : {Case{"install", "junk.ecm", "is an ECM image"}, Case{"list", "junk.ecm", "is an ECM image"},
                          Case{"verify", "junk.ecm", "is an ECM image"},
                          Case{"install", "broken.iso", "the image ends before the data it lists"},
                          Case{"list", "broken.iso", "the image ends before the data it lists"}}) {
        SCOPED_TRACE(std::string(c.command) + " " + c.image);
        std::filesystem::remove_all(scratch / "dest");
        std::filesystem::create_directory(scratch / "dest");
        std::vector<std::string> args = {c.command, c.image};
        // list and verify do not take --dest and would end with 2 for it, hiding the failure under
        // test.
        if (std::string(c.command) == "install") args.insert(args.end(), {"--dest", scratch / "dest"});
        const RunResult run = Quarrow(args, scratch.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        // The general message would also end with 1, so its absence is checked apart from the
        // fitting reason.
        EXPECT_EQ(run.err.find("none of the kinds read"), std::string::npos) << run.err;
    }
}

// Two ways to have nothing to read: a file that is no image, and a sheet whose image is missing.
// The commands run without --dest, as they must fail before a destination matters.
TEST(ContainerFailures, WhatNoneOfTheKindsTellsOrAMissingFileIsNamed) {
    ScratchDir scratch("quarrow-container");
    WriteBytes(scratch / "notes.txt", Text("Notes about the game, not a disc.\n"));
    // The message has to repeat the name as the sheet writes it, folder and backslashes included,
    // so that the player recognises it.
    WriteBytes(scratch / "game.cue", Text("FILE \"C:\\Rips\\gone.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"));
    struct Case {
        const char* command;
        const char* image;
        const char* why;
    };
    // The first row pins the whole list of kinds up to raw sectors; adding a container to the
    // program means extending it here.
    for (const Case& c : {Case{"install", "notes.txt", "none of the kinds read (cue sheet, CloneCD image, Nero image, Alcohol image, ECM image, CHD image, raw sectors"},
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

// A cue sheet's names reach the terminal escaped, in its errors and in its
// notes alike: an escape sequence or a newline in a name could clear the
// screen or forge a line.
TEST(ContainerNames, ControlCharactersInACueSheetAreShownEscaped) {
    ScratchDir scratch("quarrow-container");
    // Sheet names can carry control characters as well as the names inside them, so the sheet's
    // own file name has a newline.
    const std::string sheet = "two\nlines.cue";
    // What must be shown instead: a backslash and the letter n, two printable characters.
    const std::string shownSheet = "two\\nlines.cue";
    std::filesystem::create_directory(scratch / "dest");
    struct Case {
        const char* name;
        Tree files;
        const char* command;
        int exitCode;
        // Written with doubled backslashes, as the text looks after escaping; the escape byte
        // becomes the four characters \x1B.
        std::string shown; // what stderr must hold
    };
    // In the names below the hex escape ends at the bracket, which is no hex digit, so it is the
    // single byte 0x1B followed by [2J. The first three rows fail with 1 in different commands;
    // the last succeeds and prints its name in a note.
    const Case cases[] = {
        {"MissingFile", {{sheet, Text(Sheet("\x1b[2Jgone.bin", "MODE1/2352"))}}, "install", 1,
         "the cue sheet " + shownSheet + " names \"\\x1B[2Jgone.bin\""},
        {"MissingFileListed", {{sheet, Text(Sheet("\x1b[2Jgone.bin", "MODE1/2352"))}}, "list", 1, "\\x1B[2Jgone.bin"},
        {"MissingFileVerified", {{sheet, Text(Sheet("\x1b[2Jgone.bin", "MODE1/2352"))}}, "verify", 1,
         "\\x1B[2Jgone.bin"},
        // Found under another letter case: a note, and the import goes on.
        {"NoteOfAnotherCase",
         {{sheet, Text(Sheet("\x1b[2JGAME.BIN", "MODE1/2352"))}, {"\x1b[2Jgame.bin", Join(Raw(1), AudioSectors(kAudio))}},
         "install", 0, "names \"\\x1B[2JGAME.BIN\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row writes the sheet anew over the one before, in the same folder.
        PlantTree(scratch.Path(), c.files);
        std::vector<std::string> args = {c.command, sheet};
        if (std::string(c.command) == "install") args.insert(args.end(), {"--dest", "dest"});
        const RunResult result = Quarrow(args, scratch.Path());
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        // The raw byte may appear on neither stream, in failures and notes alike. The search for
        // the shown form then makes sure that the name was escaped and not just dropped.
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.shown), std::string::npos) << result.err;
        const std::vector<std::string> lines = Lines(result.err);
        ASSERT_EQ(lines.size(), 1u) << "one line, not split by the name's newline:\n" << result.err;
        EXPECT_EQ(lines[0].rfind("quarrow: ", 0), 0u) << result.err;
        // Takes the image away again, so that a row for a missing file never finds it. Where it
        // was not planted, remove simply reports false.
        std::filesystem::remove(scratch / "\x1b[2Jgame.bin");
    }
}

// ECM leaves out the codes it can compute and the unpacker computes them anew, so checking them
// would prove nothing about the disc. What can be checked is the checksum over the unpacked bytes,
// and install --verify must say so and go on, not fail.
TEST(EcmContainer, VerifySaysTheCodesWereLeftOutAndInstallVerifySkipsThem) {
    ScratchDir scratch("quarrow-container");
    WriteBytes(scratch / "game.bin.ecm", PackEcm(WrapRawMode1(Plain())));
    const RunResult verify = Quarrow({"verify", "game.bin.ecm"}, scratch.Path());
    EXPECT_EQ(verify.exitCode, 0);
    EXPECT_NE(verify.out.find("packed (ECM) without its sector codes"), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("Its unpacked bytes match the checksum at its end."), std::string::npos) << verify.out;
    std::filesystem::create_directory(scratch / "dest");
    const RunResult install = Quarrow({"install", "game.bin.ecm", "--dest", "dest", "--verify"}, scratch.Path());
    EXPECT_EQ(install.exitCode, 0);
    EXPECT_NE(install.out.find("without its sector codes: importing without checks"), std::string::npos) << install.out;
}

// Both are needed: chdman writes the test images, and the codec libraries serve the CHD code.
// Without them the tests below skip instead of failing.
bool CanMakeChds() {
    return ChdCodecsAvailable() && IsInstalled(QUARROW_CHDMAN);
}

// chdman's CHD of the cue sheet's disc: its default mix of codecs, whose
// hunks keep CRCs, and none, which keeps the sectors' own codes alone.
TEST(ChdContainer, InstallListAndVerifyReadItAsTheirCueSheet) {
    if (!CanMakeChds()) GTEST_SKIP() << "chdman or the codec libraries are not here";
    struct Case {
        const char* codec;
        const char* installSays;
        const char* verifySays;
    };
    // The two codecs lead to different checks: compressed hunks are judged by their CRCs,
    // uncompressed sectors by the codes within them. Both install and verify must name the check
    // that took place.
    for (const Case& c : {Case{"", "is a CHD image: each hunk is checked against its CRC as it is unpacked",
                               "Every hunk matches its CRC, and the whole its SHA-1."},
                          Case{"none", "Every sector read was checked against its error codes",
                               "Every sector is intact."}}) {
        SCOPED_TRACE(*c.codec == '\0' ? "default codecs" : c.codec);
        ScratchDir scratch("quarrow-chd");
        // Leaves game.cue and game.chd in the scratch folder, where the commands below find them;
        // an empty result means that the CHD could not be made.
        const Bytes chd = ChdmanCreateCd(QUARROW_CHDMAN, scratch.Path(), Sheet("game.bin", "MODE1/2352"),
                                         Join(Raw(1), AudioSectors(kAudio)), c.codec);
        ASSERT_FALSE(chd.empty());
        // The sheet is imported first as the measure: if it fails too, the fault lies in the disc
        // and not in the CHD reader.
        for (const char* image : {"game.cue", "game.chd"}) {
            SCOPED_TRACE(image);
            // The folder is removed and, unlike in the tests above, not created again, so install
            // has to make its destination itself.
            std::filesystem::remove_all(scratch / "dest");
            const RunResult run = Quarrow({"install", image, "--dest", "dest"}, scratch.Path());
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(SnapshotTree(scratch / "dest"), kImported);
        }
        // A second destination, also not there yet, for the run whose wording is checked.
        const RunResult install = Quarrow({"install", "game.chd", "--dest", "dest2"}, scratch.Path());
        EXPECT_NE(install.out.find(c.installSays), std::string::npos) << install.out;
        const RunResult list = Quarrow({"list", "game.chd"}, scratch.Path());
        EXPECT_EQ(list.exitCode, 0) << list.err;
        EXPECT_NE(list.out.find("DATA/SUB/MAP.DAT;1"), std::string::npos) << list.out;
        const RunResult verify = Quarrow({"verify", "game.chd"}, scratch.Path());
        EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
        EXPECT_NE(verify.out.find(c.verifySays), std::string::npos) << verify.out;
    }
}

// A CHD of 2048-byte sectors, compressed or not, says its sectors carry no
// codes, and imports all the same.
TEST(ChdContainer, ACookedOneSaysItsSectorsWereStoredWithoutCodes) {
    if (!CanMakeChds()) GTEST_SKIP() << "chdman or the codec libraries are not here";
    for (const char* codec : {"", "none"}) {
        SCOPED_TRACE(*codec == '\0' ? "default codecs" : codec);
        ScratchDir scratch("quarrow-chd");
        const std::string sheet = "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n";
        // Zeros behind the volume: chdman cannot read back its map of fewer than 80 frames.
        const Bytes padded = Join(Plain(), Bytes(std::size_t{100} * kSector, 0));
        ASSERT_FALSE(ChdmanCreateCd(QUARROW_CHDMAN, scratch.Path(), sheet, padded, codec).empty());
        const RunResult install = Quarrow({"install", "game.chd", "--dest", "dest"}, scratch.Path());
        EXPECT_EQ(install.exitCode, 0) << install.err;
        EXPECT_EQ(SnapshotTree(scratch / "dest"), kImported);
        EXPECT_NE(install.out.find("its sectors were stored without their codes"), std::string::npos) << install.out;
        const RunResult verify = Quarrow({"verify", "--json", "game.chd"}, scratch.Path());
        EXPECT_EQ(verify.exitCode, 0) << verify.out;
        EXPECT_NE(verify.out.find("\"layout\": \"plain\""), std::string::npos) << verify.out;
        // With the default codecs there are checksums to compare and the value is a string; with
        // none the program must give a JSON null and not claim a match.
        EXPECT_NE(verify.out.find(*codec == '\0' ? "\"chdChecksum\": \"matches\"" : "\"chdChecksum\": null"),
                  std::string::npos)
            << verify.out;
    }
}

// A hunk of INTRO.AVI's that unpacks cleanly to other bytes: only its CRC
// tells. The import names the damaged sector and puts no wrong file in
// place; verify names the hunk.
TEST(ChdContainer, AHunkThatMissesItsCrcIsDamageNamedBySector) {
    if (!CanMakeChds()) GTEST_SKIP() << "chdman or the codec libraries are not here";
    ScratchDir scratch("quarrow-chd");
    // The codec is fixed to cdzl because the helper that replaces the hunk writes that one.
    Bytes chd = ChdmanCreateCd(QUARROW_CHDMAN, scratch.Path(), Sheet("game.bin", "MODE1/2352"),
                               Join(Raw(1), AudioSectors(kAudio)), "cdzl");
    ASSERT_FALSE(chd.empty());
    // The sectors the file's first byte lies in, and the hunk of 8 that holds it.
    std::uint32_t intro = 0;
    const Bytes marker = Text("INTRO.AVI;1");
    const auto record = std::search(Plain().begin(), Plain().end(), marker.begin(), marker.end());
    ASSERT_NE(record, Plain().end());
    // In a directory record the name starts at byte 33, so stepping back 33 bytes from the name
    // gives the start of the record.
    const std::size_t at = static_cast<std::size_t>(record - Plain().begin()) - 33;
    // The record's extent starts at byte 2, with its copy in lowest-byte-first order leading. The
    // result is the sector in which INTRO.AVI begins.
    for (int i = 0; i < 4; ++i) intro |= std::uint32_t{Plain()[at + 2 + static_cast<std::size_t>(i)]} << (8 * i);
    // The data track starts the disc, so a sector's number also tells its hunk. If the file began
    // at sector 29, the hunk would be 29 / 8 = 3, which covers sectors 24 to 31.
    ASSERT_TRUE(ReplaceCdzlHunk(chd, intro / 8));
    WriteBytes(scratch / "game.chd", chd);

    const RunResult run = Quarrow({"install", "game.chd", "--dest", "dest"}, scratch.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
    // Dividing and multiplying again rounds down to the hunk's first sector, 24 in that example.
    // The number may stand on either stream, so both are searched.
    EXPECT_NE((run.out + run.err).find(std::to_string(intro / 8 * 8)), std::string::npos) << run.out << run.err;
    // The name must stay free: a file found there would look like a finished import.
    EXPECT_FALSE(std::filesystem::exists(scratch / "dest/FMV/INTRO.AVI"));
    const RunResult verify = Quarrow({"verify", "game.chd"}, scratch.Path());
    EXPECT_EQ(verify.exitCode, 1);
    // verify speaks in hunks, the unit the CRC covers, where install speaks in sectors.
    EXPECT_NE(verify.out.find("Damaged: game.chd: hunk " + std::to_string(intro / 8)), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("does not match its CRC"), std::string::npos) << verify.out;
}

// One payload byte of INTRO.AVI flipped: every sector still unpacks, and
// only the checksum at the end tells. No import may put a wrong file in
// place, nor take out the files of an earlier one.
TEST(EcmContainer, ADamagedStreamIsRefusedBeforeAnythingIsWritten) {
    ScratchDir scratch("quarrow-container");
    Bytes ecm = PackEcm(WrapRawMode1(Plain()));
    // The first 64 bytes of INTRO.AVI's pattern. ECM keeps user data as it is, so they can be
    // searched for in the packed file.
    const Bytes intro = PatternBytes(64, 4);
    const auto found = std::search(ecm.begin(), ecm.end(), intro.begin(), intro.end());
    ASSERT_NE(found, ecm.end());
    // One bit, well inside the user data: no run header changes, so the stream still unpacks to
    // its full length.
    found[10] ^= 0x01;
    WriteBytes(scratch / "game.bin.ecm", ecm);
    std::filesystem::create_directories(scratch / "dest/FMV");
    // Stands in the very place the import would write to, with other content, so that both
    // replacing and deleting it would show.
    WriteBytes(scratch / "dest/FMV/INTRO.AVI", Text("an earlier import's file"));
    const auto before = SnapshotTree(scratch / "dest");

    // The refusal must not depend on --verify, since the checksum is the one sign of damage such
    // an image can give.
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "install --verify" : "install");
        std::vector<std::string> args = {"install", "game.bin.ecm", "--dest", "dest"};
        if (verify) args.push_back("--verify");
        const RunResult run = Quarrow(args, scratch.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("the ECM image is damaged: its unpacked bytes do not match the checksum at its end"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("are now in"), std::string::npos) << run.out;
        // The same tree as before the run: no new file or folder, and the earlier file with its
        // old bytes.
        EXPECT_EQ(SnapshotTree(scratch / "dest"), before);
    }

    const RunResult verify = Quarrow({"verify", "game.bin.ecm"}, scratch.Path());
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(verify.out.find("Damaged: the checksum at the end of game.bin.ecm does not match its unpacked bytes"),
              std::string::npos)
        << verify.out;
    // The JSON form must tell the same failure, with the same exit status, to a script that does
    // not read the prose.
    const RunResult json = Quarrow({"verify", "--json", "game.bin.ecm"}, scratch.Path());
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.out.find("\"ecmChecksum\": \"fails\""), std::string::npos) << json.out;
}

// The layout verify --json gives an ECM image is that of its unpacked sectors.
TEST(EcmContainer, VerifyJsonGivesTheLayoutOfTheUnpackedSectors) {
    ScratchDir scratch("quarrow-container");
    struct Case {
        const char* image;
        Bytes unpacked;
        const char* layout;
        std::uint32_t sectorSize;
    };
    // sub.ecm shows that layout and size are separate values: subchannel leaves the layout at
    // rawMode1 and raises the size to 2448. plain.ecm has no raw sectors for ECM to shorten and
    // must still be recognised as 2048-byte ones.
    for (const Case& c : {Case{"raw.ecm", Raw(1), "rawMode1", 2352}, Case{"xa.ecm", Raw(2), "rawMode2Form1", 2352},
                          Case{"sub.ecm", WithSubchannel(Raw(1)), "rawMode1", 2448},
                          Case{"plain.ecm", Plain(), "plain", 2048}}) {
        SCOPED_TRACE(c.image);
        WriteBytes(scratch / c.image, PackEcm(c.unpacked));
        const RunResult run = Quarrow({"verify", "--json", c.image}, scratch.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\"layout\": \"" + std::string(c.layout) + "\""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"sectorSize\": " + std::to_string(c.sectorSize)), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"ecmChecksum\": \"matches\""), std::string::npos) << run.out;
    }
}

// Each file is made from good data with a single fault, so the message has to name that fault and
// not a later consequence of it.
TEST(ContainerFailures, FaultyContainersAreNamedWithTheirFault) {
    ScratchDir scratch("quarrow-container");
    Bytes nero = WriteNeroImage(Plain(), {});
    // The offset ends the file with its lowest byte, so flipping 0x40 moves it by 64 bytes, to a
    // place where no chunk list starts.
    nero[nero.size() - 1] ^= 0x40; // the chunk list's offset, spoilt
    WriteBytes(scratch / "bad.nrg", nero);
    Bytes ecm = PackEcm(WrapRawMode1(Plain()));
    // Cutting in the middle takes away the end mark and the checksum along with half of the data.
    ecm.resize(ecm.size() / 2);
    WriteBytes(scratch / "cut.ecm", ecm);
    // Good sectors past the volume descriptor, then a run header that runs on.
    const Bytes raw = Raw(1);
    // The low two bits give the type, 1 for Mode 1, and the next five the count less one. 19 << 2
    // | 1 is 77, below 128, so the bit that announces another byte stays clear. Twenty sectors
    // reach past sector 16, so the volume descriptor is among them.
    Bytes header = {'E', 'C', 'M', 0, 19 << 2 | 1}; // 20 Mode 1 sectors
    // Per sector ECM keeps the 3 address bytes from 12 on and the 2048 bytes of user data from 16
    // on, 2051 in all. Mark, run header and 20 sectors make 5 + 20 * 2051 = 41025, the byte at
    // which the expected message places the next header.
    for (std::size_t at = 0; at < 20 * kRawSectorSize; at += kRawSectorSize) {
        header.insert(header.end(), raw.begin() + static_cast<std::ptrdiff_t>(at + 12),
                      raw.begin() + static_cast<std::ptrdiff_t>(at + 15));
        header.insert(header.end(), raw.begin() + static_cast<std::ptrdiff_t>(at + 16),
                      raw.begin() + static_cast<std::ptrdiff_t>(at + 16 + 2048));
    }
    // The first byte carries 5 bits of the count and each later one 7, so five bytes give 33, more
    // than a 32-bit count needs. The fifth still has its high bit set and asks for a sixth, which
    // makes the header overlong.
    header.insert(header.end(), {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    WriteBytes(scratch / "header.ecm", header);
    WriteBytes(scratch / "notes.ecm", PackEcm(Text("Notes about the game, not a disc.\n")));
    // Its mark spoilt: the packed bytes would read as a plain image behind a header.
    Bytes unmarked = PackEcm(WrapRawMode2Form1(Plain()));
    // Changes the first letter of the mark alone; the rest stays a valid stream, and the file's
    // name has to tell what it was meant to be.
    unmarked[0] = 0;
    WriteBytes(scratch / "unmarked.ecm", unmarked);
    const AlcoholImage alcohol = WriteAlcoholImage(Plain(), StoredSectors::RawMode1);
    // The descriptor is intact, but no .mdf lies beside it, so the message must give the name that
    // was looked for.
    WriteBytes(scratch / "lonely.mds", alcohol.mds);
    Bytes empty = WriteNeroImage(Plain(), {NeroFooter::Nero, NeroWriting::DiscAtOnce, StoredSectors::RawMode1, false});
    // The first track's entry: 8 bytes of chunk header and 22 of the chunk's own fields lie before
    // it.
    const std::size_t entry = NeroChunkList(empty) + 8 + 22;
    // Copies the track's start over its end. Both offsets stay within the file, but the track
    // between them has length 0.
    std::copy_n(empty.begin() + static_cast<std::ptrdiff_t>(entry + 22), 4, empty.begin() + static_cast<std::ptrdiff_t>(entry + 26));
    WriteBytes(scratch / "empty.nrg", empty);
    // The tail shared by the three sheets: one Mode 1 track in raw sectors from the start of
    // whatever file is named.
    const std::string track = "\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
    WriteBytes(scratch / "game.iso", Plain());
    // The sheet promises raw sectors and the file has plain ones. The message must say what it was
    // read as and on whose word, so that the player looks at the sheet.
    WriteBytes(scratch / "plain.cue", Text("FILE \"game.iso\" BINARY" + track));
    // Names itself: the file exists and opens, but holds the sheet's own text instead of sectors.
    WriteBytes(scratch / "self.cue", Text("FILE \"self.cue\" BINARY" + track));
    // The sheet wants packed.bin and only its packed form is there. Unlike CueNamingAnEcm, where
    // the sheet names the .ecm, this is an error, with a hint at the file found.
    WriteBytes(scratch / "packed.cue", Text("FILE \"packed.bin\" BINARY" + track));
    WriteBytes(scratch / "packed.bin.ecm", PackEcm(Raw(1)));
    struct Case {
        const char* image;
        const char* why;
    };
    for (const Case& c : {Case{"bad.nrg", "the Nero image"}, Case{"cut.ecm", "cut short"},
                          Case{"lonely.mds", "lonely.mdf of the Alcohol descriptor"},
                          Case{"empty.nrg", "track 1 holds no whole sector"},
                          Case{"plain.cue", "as the cue sheet says, game.iso was read as raw 2352-byte sectors, Mode 1"},
                          Case{"self.cue", "as the cue sheet says, self.cue was read as raw 2352-byte sectors, Mode 1"},
                          Case{"packed.cue", "packed.bin.ecm beside it is that file packed as ECM"},
                          Case{"header.ecm", "header.ecm cannot be unpacked: an ECM run header at byte 41025 runs on"},
                          Case{"notes.ecm", "is an ECM image, but its unpacked bytes hold neither raw sectors nor"},
                          Case{"unmarked.ecm", "is named as an ECM image but does not begin with ECM's mark"}}) {
        SCOPED_TRACE(c.image);
        std::filesystem::remove_all(scratch / "dest");
        std::filesystem::create_directory(scratch / "dest");
        // Run from the scratch folder with bare names, so the messages hold the short names that
        // the table looks for.
        const RunResult run = Quarrow({"install", c.image, "--dest", "dest"}, scratch.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace quarrow::test
