// Cue sheets: what the parser refuses, where a data track behind audio
// begins, sheets saved as UTF-16, and messages that name what the player
// can act on.

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "container_fixture.h"
#include "cue_sheet.h"
#include "data_track.h"
#include "image_writer.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

// A sheet given as text, and the part of the parser's message that must appear, with the line
// number counted from 1.
struct RefusedSheet {
    const char* name;
    const char* text;
    const char* error;
};

// Frames within a second run from 0 to 74, so 75 is the smallest value to refuse;
// FrameSeventyFourIsTheLastOfASecond holds the other side of that limit.
const RefusedSheet kRefusedSheets[] = {
    // The index would otherwise count from the start of b.bin as if it were a.bin's.
    {"IndexAfterANewFileWithoutATrack",
     "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE b.bin BINARY\nINDEX 01 00:00:00\n",
     "line 5: INDEX outside a track"},
    {"FrameSeventyFive", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:75\n", "line 3: an INDEX that is not"},
};

class RefusedSheetTest : public ::testing::TestWithParam<RefusedSheet> {};

TEST_P(RefusedSheetTest, SaysWhichLineAndWhy) {
    // Only the text is parsed here, so the files the sheets name need not exist.
    const CueParse parse = ParseCueSheet(GetParam().text);
    EXPECT_NE(parse.error.find(GetParam().error), std::string::npos) << parse.error;
}

INSTANTIATE_TEST_SUITE_P(Sheets, RefusedSheetTest, ::testing::ValuesIn(kRefusedSheets), CaseName());

TEST(CueSheet, FrameSeventyFourIsTheLastOfASecond) {
    const CueParse parse = ParseCueSheet("FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:01:74\n");
    ASSERT_EQ(parse.error, "");
    // 00:01:74 is one second of 75 frames and 74 more, frame 149.
    EXPECT_EQ(parse.sheet.tracks[0].index1, 75u + 74u);
}

const Bytes& Plain() {
    return SmallGameImage();
}

// Not a whole number of seconds: 200 frames are 2 seconds and 50 frames, so both fields of the
// index time count.
constexpr std::uint32_t kAudioFrames = 200;

// One file of audio and then the data track: the frames before the data
// track are the audio track's, 2352 bytes each (CD+G's 2448), whatever the
// data track's own sector size.
struct AudioFirst {
    // audioSector must be the sector size that audioMode implies, as the test uses it both to fill
    // the file and to work out the expected start. The data function returns the image in sectors
    // of dataMode.
    const char* name;
    const char* audioMode;
    std::uint32_t audioSector;
    const char* dataMode;
    Bytes (*data)();
};

// The first and last cases tell the sizes apart. Plain data starts at 200 x 2352 = 470400, where
// its own 2048 would give 409600; behind CD+G it starts at 200 x 2448 = 489600.
const AudioFirst kAudioFirst[] = {
    {"AudioThenPlain", "AUDIO", 2352, "MODE1/2048", [] { return Plain(); }},
    {"AudioThenRaw", "AUDIO", 2352, "MODE1/2352", [] { return WrapRawMode1(Plain()); }},
    {"CdgThenRaw", "CDG", 2448, "MODE1/2352", [] { return WrapRawMode1(Plain()); }},
};

class AudioFirstTest : public ::testing::TestWithParam<AudioFirst> {};

TEST_P(AudioFirstTest, TheDataTrackBeginsBehindTheAudioFrames) {
    const AudioFirst& c = GetParam();
    ScratchDir scratch("quarrow-cue");
    const std::string sheet = std::string("FILE \"g.bin\" BINARY\nTRACK 01 ") + c.audioMode +
                              "\nINDEX 01 00:00:00\nTRACK 02 " + c.dataMode + "\nINDEX 01 " + Msf(kAudioFrames) + "\n";
    WriteBytes(scratch / "g.cue", Text(sheet));
    // The audio is a pattern rather than silence, so a read that begins too early brings back
    // bytes that do not match.
    WriteBytes(scratch / "g.bin", Join(PatternBytes(std::size_t{kAudioFrames} * c.audioSector, 7), c.data()));
    const DataTrackSearch search = FindDataTrack(scratch / "g.cue");
    ASSERT_TRUE(search.track) << search.error;
    EXPECT_EQ(search.track->start, std::uint64_t{kAudioFrames} * c.audioSector);
    Bytes read(Plain().size());
    ASSERT_EQ(OpenTrackReader(*search.track, SectorReading::AsTheyAre)->Read(0, static_cast<std::uint32_t>(read.size()), read.data()),
              read.size());
    // The raw cases must also come back as plain user data, without sync, header or parity.
    EXPECT_EQ(read, Plain());
}

INSTANTIATE_TEST_SUITE_P(Sheets, AudioFirstTest, ::testing::ValuesIn(kAudioFirst), CaseName());

// Notepad saves "Unicode" as UTF-16 with a byte order mark.
Bytes Utf16(const std::string& text, bool bigEndian) {
    Bytes bytes = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    // Each byte becomes one unit with a zero high byte, which is right for the ASCII used here:
    // 'F' is 46 00 in little-endian and 00 46 in big-endian.
    for (const char c : text) {
        const auto unit = static_cast<std::uint8_t>(c);
        bytes.push_back(bigEndian ? 0 : unit);
        bytes.push_back(bigEndian ? unit : 0);
    }
    return bytes;
}

TEST(CueSheet, SheetsInUtf16AreRead) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        ScratchDir scratch("quarrow-cue");
        WriteBytes(scratch / "g.cue", Utf16("FILE \"g.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n", bigEndian));
        WriteBytes(scratch / "g.bin", WrapRawMode1(Plain()));
        const DataTrackSearch search = FindDataTrack(scratch / "g.cue");
        ASSERT_TRUE(search.track) << search.error;
        EXPECT_EQ(search.track->start, 0u);
        EXPECT_EQ(search.track->kind, "cue sheet");
    }
}

// The files to put in an empty folder, among them the g.cue to open, and what the refusal must say
// about them.
struct Message {
    const char* name;
    Tree (*plant)();
    const char* says; // a part of the error
};

// 900 x 1024 is the 921600 bytes the message reports. LongMode puts an M in front of it and so
// expects 921601.
const std::string& LongName() {
    static const std::string name(900 * 1024, 'n');
    return name;
}

const Message kMessages[] = {
    {"PackedTrackFileBeside",
     [] {
         // g.bin itself is left out on purpose: the sheet names a file that is there only in its
         // packed form.
         return Tree{{"g.cue", Text("FILE \"g.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n")},
                     {"g.bin.ecm", Bytes(4096, 1)}};
     },
     "g.bin.ecm beside it is that file packed as ECM"},
    {"LongFileName",
     [] { return Tree{{"g.cue", Text("FILE \"" + LongName() + "\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n")}}; },
     "(921600 bytes)"},
    {"LongMode",
     [] { return Tree{{"g.cue", Text("FILE g.bin BINARY\nTRACK 01 M" + LongName() + "\nINDEX 01 00:00:00\n")}, {"g.bin", Bytes(4096)}}; },
     "(921601 bytes)"},
};

class MessageTest : public ::testing::TestWithParam<Message> {};

TEST_P(MessageTest, NamesWhatThePlayerCanActOnBriefly) {
    ScratchDir scratch("quarrow-cue");
    PlantTree(scratch.Path(), GetParam().plant());
    const DataTrackSearch search = FindDataTrack(scratch / "g.cue");
    EXPECT_FALSE(search.track);
    // Cut to 2000 characters, so that a failure does not print the whole long name into the log.
    EXPECT_NE(search.error.find(GetParam().says), std::string::npos) << search.error.substr(0, 2000);
    // The limit is what proves that a name of 900 KiB was shortened in the message and not quoted
    // in full.
    EXPECT_LT(search.error.size(), 1000u);
}

// The prefix Sheets can serve three suites because gtest joins it to the suite's name; the case
// names need to be unique only within one table.
INSTANTIATE_TEST_SUITE_P(Sheets, MessageTest, ::testing::ValuesIn(kMessages), CaseName());

} // namespace
} // namespace quarrow::test
