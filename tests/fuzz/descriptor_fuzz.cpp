// libFuzzer target for the text descriptors beside a disc image: cue sheets
// and CloneCD's .ccd. Each input is parsed, then handed to the data track
// search as a descriptor in a folder that holds a small raw image, so the
// positions it names meet a real file. Beyond the sanitizers' checks:
// - a sheet that parses has tracks in rising order, each with INDEX 01;
// - a track found starts inside its file, and reading it stays in bounds.
//
//   descriptor_fuzz --write-seeds DIR    writes sheets and .ccd files as
//                                        rippers write them, then exits
//   descriptor_fuzz [libFuzzer flags] [CORPUS...]
//
// Input: byte 0 picks the kind (bit 0: .ccd); the text follows.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clone_cd.h"
#include "cue_sheet.h"
#include "data_track.h"
#include "image_writer.h"
#include "name_lookup.h"
#include "write_seeds_flag.h"

namespace {

using namespace quarrow;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "descriptor_fuzz: %s\n", what);
    std::abort();
}

const char* const kSeeds[] = {
    "\x00"
    "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n"
    "    INDEX 01 00:00:30\n",
    "\x00"
    "\xEF\xBB\xBFREM GENRE Game\r\nfile \"C:\\Rips\\GAME.BIN\" binary\r\n track 1 mode2/2352\r\n  index 0 00:00:00\r\n"
    "  index 1 00:00:02\r\n",
    "\x00"
    "FILE 01.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE game.bin BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\n",
    "\x00"
    "FILE game.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE2/2336\nINDEX 00 00:00:10\nINDEX 01 00:00:12\n"
    "TRACK 03 AUDIO\nINDEX 01 00:00:20\n",
    "\x01"
    "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=4\nSessions=1\n[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=0\n"
    "INDEX 0=20\nINDEX 1=30\n",
    "\x01"
    "[CloneCD]\n[TRACK 2]\nMODE=2\nINDEX 1=5\n[TRACK 1]\nMODE=0\nINDEX 1=0\n",
};

bool WriteSeeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    int n = 0;
    for (const char* seed : kSeeds) {
        std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(seed, static_cast<std::streamsize>(1 + std::char_traits<char>::length(seed + 1)));
        if (!out) return false;
    }
    // The .ccd the test writer makes, as CloneCD writes it.
    const std::string ccd = "\x01" + test::CloneCdDescriptor(1, 30, {5});
    std::ofstream out(folder + "/seed" + std::to_string(n), std::ios::binary);
    out.write(ccd.data(), static_cast<std::streamsize>(ccd.size()));
    return static_cast<bool>(out);
}

// A folder with a raw image under every name the seeds use, removed when
// the fuzzer ends.
struct ImageFolder {
    ImageFolder()
        : path((std::filesystem::temp_directory_path() / ("quarrow-descriptor-fuzz-" + std::to_string(getpid())))
                   .string()) {
        std::filesystem::create_directories(path);
        const test::Bytes raw = test::WrapRawMode1(test::PatternBytes(40 * 2048, 3));
        for (const char* name : {"game.bin", "GAME.BIN", "01.wav", "sheet.img"}) test::WriteBytes(path + "/" + name, raw);
    }
    ~ImageFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

const std::string& Folder() {
    static const ImageFolder folder;
    return folder.path;
}

void CheckCue(const std::string& text) {
    const CueParse parse = ParseCueSheet(text);
    if (!parse.error.empty()) return;
    int last = 0;
    for (const CueTrack& track : parse.sheet.tracks) {
        if (track.number <= last || !track.index1 || track.file >= parse.sheet.files.size()) {
            Fail("a sheet that parses has a track out of order, without INDEX 01 or without its file");
        }
        last = track.number;
    }
}

void CheckCcd(const std::string& text) {
    const CloneCdParse parse = ParseCloneCd(text);
    if (!parse.error.empty()) return;
    for (std::size_t i = 0; i < parse.tracks.size(); ++i) {
        if (!parse.tracks[i].index1 || (i > 0 && parse.tracks[i - 1].number >= parse.tracks[i].number)) {
            Fail("a .ccd that parses has a track out of order or without INDEX 1");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    quarrow::fuzz::HandleWriteSeedsFlag(*argc, *argv, "descriptor_fuzz", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool ccd = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (ccd) {
        CheckCcd(text);
    } else {
        CheckCue(text);
    }

    const std::string path = Folder() + (ccd ? "/sheet.ccd" : "/sheet.cue");
    test::WriteBytes(path, test::Bytes(text.begin(), text.end()));
    const DataTrackSearch search = FindDataTrack(path);
    if (!search.track) return 0;
    const DataTrack& track = *search.track;
    if (track.start >= FileSizeOf(track.path)) Fail("a track found starts outside its file");
    for (const SectorReading reading : {SectorReading::AsTheyAre, SectorReading::Checked}) {
        const std::unique_ptr<FileReader> reader = OpenTrackReader(track, reading);
        if (!reader) Fail("a track found cannot be opened");
        std::vector<unsigned char> buffer(3 * 2048);
        if (reader->Read(2000, 2 * 2048, buffer.data()) > 2 * 2048) Fail("a read gave more than asked");
    }
    return 0;
}
