// Finding the first data track through what holds it: cue sheets as rippers
// and Windows write them, CloneCD images, raw images with subchannel or a
// header, and descriptors that lie.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "case_name.h"
#include "clone_cd.h"
#include "container_fixture.h"
#include "container_writer.h"
#include "cue_sheet.h"
#include "data_track.h"
#include "image_writer.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

// 300 sectors are four seconds of disc time at 75 sectors a second. The count is long enough that
// a reader which misses the end of the data track runs into audio instead of the end of the file.
constexpr std::uint32_t kAudio = 300; // sectors of the audio track behind the data

// The one image from which the planted discs are made and against which the good cases compare
// what they read. It is built on the first call and kept in a function static; callers get a copy,
// so a case may wrap or join its bytes without touching another's.
Bytes Plain() {
    static const Bytes plain = [] {
        Bytes image = BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(9000, 1)}, {"FMV/INTRO.AVI;1", PatternBytes(5000, 2)}});
        // Rounds up to whole sectors and fills with zeros: with 2048-byte sectors, 5000 bytes
        // become 6144, while 6144 stay as they are. Without this the division in DataSectors()
        // would drop a tail, and the sheets would place the audio too early.
        image.resize((image.size() + kSector - 1) / kSector * kSector, 0);
        return image;
    }();
    return plain;
}

// The division is exact because Plain() is padded. The result serves both as the length of the
// data track and, where the data comes first, as the sector at which the next track starts.
std::uint32_t DataSectors() {
    return static_cast<std::uint32_t>(Plain().size() / kSector);
}

// The same user data in 2352-byte sectors, so an offset in the file is no longer an offset in
// Plain(); a reader has to pick 2048 bytes out of each sector.
Bytes Mode1() {
    return WrapRawMode1(Plain());
}
// Mode 2 has a subheader between the header and the user data, so that data begins 24 bytes into
// each sector, not 16 as in Mode 1. A layout mistaken for the other therefore yields shifted
// bytes.
Bytes Mode2() {
    return WrapRawMode2Form1(Plain());
}
// The audio follows at once, with no gap in the file, so sector DataSectors() is already audio and
// nothing but the descriptor's second track marks the end.
Bytes Mode1ThenAudio() {
    return Join(Mode1(), AudioSectors(kAudio));
}

// A sheet of one .bin: the data track, then an audio track with a pregap
// outside the file.
std::string DataThenAudioSheet(const std::string& fileLine) {
    // The caller passes the whole FILE line, so that quoting, path and file type can vary. PREGAP
    // counts no sectors in the file: track 2 has its INDEX 01 at exactly DataSectors(), and adding
    // the two seconds would put the end of track 1 150 sectors too late.
    return fileLine + "\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 " +
           Msf(DataSectors()) + "\n";
}

// The mode is only what the sheet claims. It is not tied to the bytes planted beside it, which
// lets a case claim MODE2/2352 over Mode 1 sectors.
std::string OneTrackSheet(const std::string& fileLine, const std::string& mode) {
    return fileLine + "\n  TRACK 01 " + mode + "\n    INDEX 01 00:00:00\n";
}

// Windows finds a name in any letter case as written: nothing to say there.
#ifdef _WIN32
constexpr const char* kFoundInAnotherCase = "";
#else
// Where the file system tells letter case apart, a sheet asking for GAME.BIN gets the file
// Game.bin, and the note has to give the name found, not the one written in the sheet.
constexpr const char* kFoundInAnotherCase = "Game.bin";
#endif

// The plant member is a plain function pointer, so the lambdas in the table must capture nothing.
// In return the table itself builds no image: a tree is made only when its own test runs.
struct GoodCase {
    const char* name;
    Tree (*plant)();
    const char* named;  // the path given, below the scratch folder
    const char* kind;   // what it is read as
    const char* note;   // a text the notes hold; "" for no note
    // The two rows with audio ahead of the data set this to false, and the test then leaves out
    // the checked read. A pregap inside the file does not need that: CuePregapInTheFile keeps the
    // default, though its data starts 150 sectors in.
    bool addressed = true; // the sectors' headers count from the track's start, so checked reading holds
};

// The 4616-byte header is chosen to mislead. A plain image behind it has its volume descriptor, in
// sector 16, at 4616 + 16 * 2048 = 37384. An image of 2336-byte sectors has it at 16 * 2336 + 8 =
// 37384 as well, the 8 being the subheader. The position alone cannot decide between them, so that
// row must still come out as a plain image.
const GoodCase kGoodCases[] = {
    {"CueOneBinDataThenAudio",
     [] { return Tree{{"game.cue", Text(DataThenAudioSheet("FILE \"game.bin\" BINARY"))}, {"game.bin", Mode1ThenAudio()}}; },
     "game.cue", "cue sheet", ""},
    {"CueByteOrderMarkCrlfLowerCaseUnquoted",
     [] {
         // The sheet opens with the UTF-8 byte order mark. A hex escape takes in as many hex
         // digits as follow it, and \xBF ends here only because R is not one; a text beginning
         // with FILE would lose its F to the escape. The numbers 1 lack their usual leading zero
         // on purpose.
         std::string sheet = "\xEF\xBB\xBFREM made on Windows\r\nfile game.bin binary\r\n  track 1 mode1/2352\r\n"
                             "    index 1 00:00:00\r\n";
         return Tree{{"game.cue", Text(sheet)}, {"game.bin", Mode1()}};
     },
     "game.cue", "cue sheet", ""},
    {"CueWindowsAbsolutePath",
     [] { return Tree{{"game.cue", Text(DataThenAudioSheet("FILE \"C:\\Rips\\GAME.BIN\" BINARY"))}, {"game.bin", Mode1ThenAudio()}}; },
     "game.cue", "cue sheet", "C:\\Rips\\GAME.BIN"},
    {"CueOtherLetterCase",
     [] { return Tree{{"game.cue", Text(OneTrackSheet("FILE \"GAME.BIN\" BINARY", "MODE1/2352"))}, {"Game.bin", Mode1()}}; },
     "game.cue", "cue sheet", kFoundInAnotherCase},
    {"CueRelativeBackslashes",
     [] { return Tree{{"game.cue", Text(OneTrackSheet("FILE \"rips\\game.bin\" BINARY", "MODE1/2352"))}, {"rips/game.bin", Mode1()}}; },
     "game.cue", "cue sheet", ""},
    {"CueUnquotedNameWithSpaces",
     [] { return Tree{{"My Game.cue", Text(OneTrackSheet("FILE My Game.bin BINARY", "MODE1/2352"))}, {"My Game.bin", Mode1()}}; },
     "My Game.cue", "cue sheet", ""},
    {"CueOfAnotherName",
     [] { return Tree{{"GAME.INST", Text(OneTrackSheet("FILE \"GAME.GOG\" BINARY", "MODE1/2352"))}, {"GAME.GOG", Mode1()}}; },
     "GAME.INST", "cue sheet", ""},
    {"CueOutsideItsFolder",
     [] { return Tree{{"sheets/game.cue", Text(OneTrackSheet("FILE \"../rips/game.bin\" BINARY", "MODE1/2352"))}, {"rips/game.bin", Mode1()}}; },
     "sheets/game.cue", "cue sheet", ""},
    {"CueMode1Of2048",
     [] { return Tree{{"game.cue", Text(OneTrackSheet("FILE \"game.iso\" BINARY", "MODE1/2048"))}, {"game.iso", Plain()}}; },
     "game.cue", "cue sheet", ""},
    {"CueMode2Of2352",
     [] { return Tree{{"game.cue", Text(OneTrackSheet("FILE \"game.bin\" BINARY", "MODE2/2352"))}, {"game.bin", Mode2()}}; },
     "game.cue", "cue sheet", ""},
    {"CueMode2Of2336",
     [] { return Tree{{"game.cue", Text(OneTrackSheet("FILE \"game.bin\" BINARY", "MODE2/2336"))}, {"game.bin", WithoutSyncAndHeader(Mode2())}}; },
     "game.cue", "cue sheet", ""},
    // Sheets say MODE2 of Mode 1 discs; the codes tell.
    {"CueSaysMode2OfAMode1Track",
     [] { return Tree{{"game.cue", Text(OneTrackSheet("FILE \"game.bin\" BINARY", "MODE2/2352"))}, {"game.bin", Mode1()}}; },
     "game.cue", "cue sheet", ""},
    {"CuePregapInTheFile",
     [] {
         // INDEX 00 opens the pregap and INDEX 01 the track proper. 00:02:00 is 2 * 75 = 150
         // sectors, the very count of zero sectors put before the data, so reading from INDEX 00
         // would return zeros.
         const std::string sheet = "FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n";
         return Tree{{"game.cue", Text(sheet)}, {"game.bin", Join(Bytes(150 * kRawSectorSize, 0), Mode1())}};
     },
     "game.cue", "cue sheet", ""},
    {"CueFilePerTrackAudioFirst",
     [] {
         // Times start again at zero with each FILE line: 00:00:00 of track 2 means the first byte
         // of 02.bin, not a place behind the 300 audio sectors of 01.wav.
         const std::string sheet = "FILE \"01.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "FILE \"02.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\n";
         return Tree{{"game.cue", Text(sheet)}, {"01.wav", AudioSectors(kAudio)}, {"02.bin", Mode1()}};
     },
     "game.cue", "cue sheet", "", false},
    {"CueDataAfterAudioInOneFile",
     [] {
         // Here the times run on through one file. INDEX 00 lies at sector 300 and INDEX 01 at
         // 450, so the data begins at byte 450 * 2352 = 1,058,400, behind the audio and 150 zero
         // sectors.
         const std::string sheet = "FILE \"game.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\nINDEX 00 " +
                                   Msf(kAudio) + "\nINDEX 01 " + Msf(kAudio + 150) + "\n";
         return Tree{{"game.cue", Text(sheet)},
                     {"game.bin", Join(Join(AudioSectors(kAudio), Bytes(150 * kRawSectorSize, 0)), Mode1())}};
     },
     "game.cue", "cue sheet", "", false},
    {"CloneCdDescriptorGiven",
     [] {
         // The .img holds 150 + 300 sectors behind the data, and the .sub has 96 bytes for each
         // sector of the .img. The two have to agree in length, so a change to one sum needs the
         // same change in the other.
         return Tree{{"game.ccd", Text(CloneCdDescriptor(1, DataSectors(), {kAudio}))},
                     {"game.img", Join(Mode1(), AudioSectors(150 + kAudio))},
                     {"game.sub", PatternBytes(std::size_t{DataSectors() + 150 + kAudio} * 96)}};
     },
     "game.ccd", "CloneCD image", ""},
    {"CloneCdImageGivenDescriptorInCapitals",
     [] {
         // The player names the image, not the descriptor, and the two names differ in letter
         // case. If the descriptor were missed, the kind would come out as a raw image and the
         // case would fail.
         return Tree{{"GAME.CCD", Text(CloneCdDescriptor(2, DataSectors(), {kAudio}))},
                     {"game.img", Join(Mode2(), AudioSectors(150 + kAudio))}};
     },
     "game.img", "CloneCD image", ""},
    {"RawWithSubchannel", [] { return Tree{{"game.bin", WithSubchannel(Mode1())}}; }, "game.bin", "raw image", ""},
    {"RawBehindAHeader", [] { return Tree{{"game.bin", Join(PatternBytes(300, 4), Mode1())}}; }, "game.bin", "raw image",
     "begins 300 bytes into"},
    {"ImgWithoutDescriptor", [] { return Tree{{"game.img", Mode1()}}; }, "game.img", "raw image", ""},
    // Mode 2 without sync or header: the subheader first in every sector.
    {"Bare2336", [] { return Tree{{"game.bin", WithoutSyncAndHeader(Mode2())}}; }, "game.bin", "raw image", ""},
    // Its descriptor lies where a 2336-byte image holds one, but no codes bear it out.
    {"PlainBehindAHeaderOf4616Bytes", [] { return Tree{{"game.iso", Join(PatternBytes(4616, 4), Plain())}}; }, "game.iso",
     "plain image", "begins 4616 bytes into"},
    {"EcmOf2336", [] { return Tree{{"game.ecm", PackEcm(WithoutSyncAndHeader(Mode2()))}}; }, "game.ecm", "ECM image", ""},
    // A sheet naming the .ecm it was packed into: told by its magic.
    {"CueNamesAnEcm",
     [] {
         // The sheet's INDEX for track 2 counts sectors of the unpacked image. The end of the data
         // track therefore has to be applied to unpacked offsets; measured in the packed file it
         // would fall elsewhere.
         return Tree{{"game.cue", Text(DataThenAudioSheet("FILE \"game.bin.ecm\" BINARY"))},
                     {"game.bin.ecm", PackEcm(Mode1ThenAudio())}};
     },
     "game.cue", "cue sheet", ""},
    {"CueNamesAnEcmUnderAnyName",
     [] { return Tree{{"game.cue", Text(OneTrackSheet("FILE \"game.bin\" BINARY", "MODE2/2352"))}, {"game.bin", PackEcm(Mode2())}}; },
     "game.cue", "cue sheet", ""},
    {"CcdImageThatIsEcm",
     [] { return Tree{{"game.ccd", Text(CloneCdDescriptor(1, DataSectors()))}, {"game.img", PackEcm(Mode1())}}; },
     "game.ccd", "CloneCD image", ""},
};

// Shrinks the buffer to the count that Read returns, so a short read gives a shorter vector and
// one comparison checks both length and content. The count goes through 32 bits and must stay
// below 4 GiB.
Bytes ReadAll(FileReader& reader, std::size_t count) {
    Bytes bytes(count);
    bytes.resize(reader.Read(0, static_cast<std::uint32_t>(count), bytes.data()));
    return bytes;
}

class GoodContainer : public ::testing::TestWithParam<GoodCase> {};

// Plants the case's files, searches from the named path and then opens the found track in both
// readings. The order matters at the ends: the snapshot is taken after planting and compared after
// the last read, so a write made by the search or by either reader shows.
TEST_P(GoodContainer, ReadsTheDataTrackAndNothingBehindIt) {
    const GoodCase& c = GetParam();
    ScratchDir scratch("quarrow-track");
    PlantTree(scratch.Path(), c.plant());
    const Tree before = SnapshotTree(scratch.Path());

    const DataTrackSearch search = FindDataTrack(scratch / c.named);
    // Must stop the test, not merely record a failure, since the next line dereferences the
    // optional track.
    ASSERT_TRUE(search.track) << search.error;
    const DataTrack& track = *search.track;
    EXPECT_EQ(track.kind, c.kind);
    EXPECT_TRUE(track.recognised);
    std::string notes;
    for (const std::string& note : track.notes) notes += note + "\n";
    // An empty text is the stricter case: there may be no note at all. Otherwise one matching
    // passage is enough, and further notes do no harm.
    if (*c.note == '\0') {
        EXPECT_EQ(notes, "");
    } else {
        EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    }

    // One sector more than the track: what lies behind it is never handed on.
    const std::size_t asked = Plain().size() + kSector;
    EXPECT_EQ(ReadAll(*OpenTrackReader(track, SectorReading::AsTheyAre), asked), Plain());
    if (c.addressed) {
        // The reader is kept in a variable because the sector checks are asked of the same reader
        // after it has read; a fresh one would have no sectors to report on.
        const std::unique_ptr<FileReader> checked = OpenTrackReader(track, SectorReading::Checked);
        EXPECT_EQ(ReadAll(*checked, asked), Plain());
        EXPECT_EQ(checked->TakeSectorChecks().damaged, 0u);
    }
    EXPECT_EQ(SnapshotTree(scratch.Path()), before); // read, never written
}

// GoogleTest needs each generated case name to be unique and made of letters, digits and
// underscores, which binds the name column of a new row.
INSTANTIATE_TEST_SUITE_P(Cases, GoodContainer, ::testing::ValuesIn(kGoodCases), CaseName());

// The error is matched as a part of the message, so the wording around it may change, but the
// reason itself must remain.
struct HostileCase {
    const char* name;
    Tree (*plant)();
    const char* named;
    const char* error; // a text the error holds
};

// The image beside the sheet is the one the first good case reads, so a refusal comes from the
// text of the sheet and not from the bytes of game.bin.
Tree Sheet(const std::string& sheet) {
    return Tree{{"game.cue", Text(sheet)}, {"game.bin", Mode1ThenAudio()}};
}

// Does for CloneCD what Sheet() does for cue sheets: a sound image under the base name shared with
// the descriptor.
Tree Ccd(const std::string& descriptor) {
    return Tree{{"game.ccd", Text(descriptor)}, {"game.img", Mode1ThenAudio()}};
}

// Several rows sit just past a limit: 60 seconds, tracks 0 and 100, or a second track whose INDEX
// 00 falls on sector 10, where track 1 starts, leaving that track no sectors. Others overshoot
// widely: 50:00:00 is 50 * 60 * 75 = 225,000 sectors, and the oversized sheet is 2 MiB of spaces.
const HostileCase kHostileCases[] = {
    {"CueNamesAMissingFile", [] { return Tree{{"game.cue", Text(OneTrackSheet("FILE \"gone.bin\" BINARY", "MODE1/2352"))}}; },
     "game.cue", "\"gone.bin\", which is not there"},
    {"CueNamesAMissingFileOutside",
     [] { return Sheet(OneTrackSheet("FILE \"../../nowhere/gone.bin\" BINARY", "MODE1/2352")); }, "game.cue", "gone.bin"},
    {"CueTrackBeyondItsFile", [] { return Sheet("FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 50:00:00\n"); },
     "game.cue", "past the end"},
    {"CueOverlappingTracks",
     [] { return Sheet("FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:10\nTRACK 02 AUDIO\nINDEX 01 00:00:05\n"); },
     "game.cue", "track 2 begin inside or before track 1"},
    {"CueTrackStartsWhereTheDataDoes",
     [] { return Sheet("FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:10\nTRACK 02 AUDIO\nINDEX 00 00:00:10\nINDEX 01 00:00:20\n"); },
     "game.cue", "inside or before"},
    {"CueTracksOutOfOrder",
     [] { return Sheet("FILE game.bin BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n"); },
     "game.cue", "comes after"},
    {"CueTrackBeforeFile", [] { return Sheet("TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE game.bin BINARY\n"); }, "game.cue",
     "TRACK before any FILE"},
    {"CueIndexOutsideATrack", [] { return Sheet("FILE game.bin BINARY\nINDEX 01 00:00:00\n"); }, "game.cue",
     "INDEX outside a track"},
    {"CueNoIndex01", [] { return Sheet("FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\n"); }, "game.cue",
     "no INDEX 01"},
    {"CueIndex00AfterIndex01",
     [] { return Sheet("FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nINDEX 00 00:00:05\n"); }, "game.cue",
     "INDEX 00 after INDEX 01"},
    {"CueSixtySeconds", [] { return Sheet("FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n"); }, "game.cue",
     "mm:ss:ff"},
    {"CueHugeIndex", [] { return Sheet("FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 99999999999:00:00\n"); },
     "game.cue", "mm:ss:ff"},
    {"CueTrackZero", [] { return Sheet("FILE game.bin BINARY\nTRACK 00 MODE1/2352\nINDEX 01 00:00:00\n"); }, "game.cue",
     "outside 1 to 99"},
    {"CueTrack100", [] { return Sheet("FILE game.bin BINARY\nTRACK 100 MODE1/2352\nINDEX 01 00:00:00\n"); }, "game.cue",
     "outside 1 to 99"},
    {"CueOnlyAudio", [] { return Sheet("FILE game.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"); }, "game.cue",
     "no data track"},
    {"CueDataTrackInAMotorolaFile", [] { return Sheet("FILE game.bin MOTOROLA\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"); },
     "game.cue", "no data track in a BINARY file"},
    {"CueUnknownMode", [] { return Sheet("FILE game.bin BINARY\nTRACK 01 MODE3/2352\nINDEX 01 00:00:00\n"); }, "game.cue",
     "MODE3/2352"},
    {"CueEmpty", [] { return Sheet(""); }, "game.cue", "no TRACK"},
    {"CueOfBinaryJunk", [] { return Tree{{"game.cue", PatternBytes(5000, 9)}}; }, "game.cue", "cue sheet"},
    {"CueOverAMebibyte", [] { return Tree{{"game.cue", Bytes(std::size_t{1} << 21, ' ')}}; }, "game.cue", "too large"},
    {"CcdWithoutItsSection", [] { return Ccd("[TRACK 1]\nMODE=1\nINDEX 1=0\n"); }, "game.ccd", "no [CloneCD]"},
    {"CcdOnlyAudio", [] { return Ccd("[CloneCD]\nVersion=3\n[TRACK 1]\nMODE=0\nINDEX 1=0\n"); }, "game.ccd", "no data track"},
    {"CcdModeSeven", [] { return Ccd("[CloneCD]\n[TRACK 1]\nMODE=7\nINDEX 1=0\n"); }, "game.ccd", "MODE other"},
    {"CcdTrackBeyondTheImage", [] { return Ccd("[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=90000\n"); }, "game.ccd",
     "past the end"},
    {"CcdOverlappingTracks", [] { return Ccd("[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=20\n[TRACK 2]\nMODE=0\nINDEX 1=10\n"); },
     "game.ccd", "inside or before"},
    {"CcdTrackTwice", [] { return Ccd("[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 1]\nMODE=0\nINDEX 1=10\n"); },
     "game.ccd", "twice"},
    {"CcdNegativeIndex", [] { return Ccd("[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 1=-5\n"); }, "game.ccd", "outside the disc"},
    {"CcdWithoutItsImage", [] { return Tree{{"game.ccd", Text(CloneCdDescriptor(1, 30))}}; }, "game.ccd", "game.img"},
    {"MissingImage", [] { return Tree{}; }, "GAME.GOG", "cannot be opened: No such file or directory"},
    {"Folder", [] { return Tree{{"GAME.GOG/", {}}}; }, "GAME.GOG", "cannot be opened: Is a directory"},
};

class HostileDescriptor : public ::testing::TestWithParam<HostileCase> {};

// A refusal has to leave no track, give the reason, and hold for OpenImageReader too, which must
// return null for the same path instead of falling back to a guess at the layout.
TEST_P(HostileDescriptor, IsRefusedSayingWhy) {
    const HostileCase& c = GetParam();
    ScratchDir scratch("quarrow-track");
    PlantTree(scratch.Path(), c.plant());
    const DataTrackSearch search = FindDataTrack(scratch / c.named);
    EXPECT_FALSE(search.track);
    EXPECT_NE(search.error.find(c.error), std::string::npos) << search.error;
    EXPECT_EQ(OpenImageReader(scratch / c.named), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileDescriptor, ::testing::ValuesIn(kHostileCases), CaseName());

// Nothing told the layout: read as a plain image on the chance, and said so.
TEST(DataTrack, FileOfNoKnownKindIsAGuess) {
    ScratchDir scratch("quarrow-track");
    WriteBytes(scratch / "notes.txt", Text("Just some notes about the game.\n"));
    const DataTrackSearch search = FindDataTrack(scratch / "notes.txt");
    ASSERT_TRUE(search.track);
    // The search succeeds even for a text file, so this flag is what tells a guess from a find. A
    // caller that looks only at whether there is a track would take the notes for a disc image.
    EXPECT_FALSE(search.track->recognised);
    EXPECT_NE(KindsTried().find("cue sheet"), std::string::npos);
}

} // namespace
} // namespace quarrow::test
