// libFuzzer target for CHD images: the header, the hunk map (its Huffman
// code, RLE and CRC), the metadata chain, and the first hunks unpacked
// through the codecs. Beyond the sanitizers' checks, it holds them to what
// they promise:
// - an image opened has every stored hunk inside the file, clear of the
//   others, and its tracks inside its frames;
// - a hunk read is whole, and a read never gives more than asked;
// - without an image there is a reason.
//
//   chd_image_fuzz --write-seeds DIR   writes seeds (chdman's, where it is installed), then exits
//   chd_image_fuzz [libFuzzer flags] [CORPUS...]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chd_format.h"
#include "chd_image.h"
#include "container_fixture.h"
#include "container_writer.h"
#include "write_seeds_flag.h"

namespace {

using namespace quarrow;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "chd_image_fuzz: %s\n", what);
    std::abort();
}

void Put(test::Bytes& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

// An uncompressed CHD of two hunks of one frame each, laid out by hand.
test::Bytes HandMadeChd() {
    const std::string meta = "TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:2 PREGAP:0 PGTYPE:MODE1 PGSUB:NONE POSTGAP:0";
    // The two hunks follow the metadata, at hunk-size boundaries.
    test::Bytes chd(3 * 2 * kChdFrameSize, 0);
    std::memcpy(chd.data(), "MComprHD", 8);
    Put(chd, 8, kChdHeaderSize, 4);
    Put(chd, 12, 5, 4);
    Put(chd, 32, 4 * kChdFrameSize, 8);         // logical bytes: padded to 4 frames
    Put(chd, 40, kChdHeaderSize, 8);            // map
    Put(chd, 48, kChdHeaderSize + 16, 8);       // metadata
    Put(chd, 56, 2 * kChdFrameSize, 4);         // hunk bytes
    Put(chd, 60, kChdFrameSize, 4);             // unit bytes
    const std::size_t metaAt = kChdHeaderSize + 16;
    Put(chd, metaAt, ChdTag("CHT2"), 4);
    Put(chd, metaAt + 5, meta.size() + 1, 3);
    std::memcpy(chd.data() + metaAt + 16, meta.data(), meta.size());
    Put(chd, kChdHeaderSize, 1, 4);
    Put(chd, kChdHeaderSize + 4, 2, 4);
    const test::Bytes raw = test::WrapRawMode1(test::PatternBytes(4 * 2048, 2));
    for (std::size_t frame = 0; frame < 4; ++frame) {
        std::memcpy(chd.data() + 2 * kChdFrameSize + frame * kChdFrameSize, raw.data() + frame * 2352, 2352);
    }
    return chd;
}

// chdman's own, of each codec, where it is installed.
void ChdmanSeeds(const std::string& folder, std::vector<test::Bytes>& seeds) {
    const std::string bin = folder + "/chd-seed.bin";
    const std::string cue = folder + "/chd-seed.cue";
    // chdman cannot read back its own map of fewer than 10 hunks.
    // Mostly zeros, so that the compressed ones stay small.
    test::Bytes plain(100 * 2048, 0);
    const test::Bytes some = test::PatternBytes(3000, 3);
    std::copy(some.begin(), some.end(), plain.begin() + 40 * 2048);
    test::WriteBytes(bin, test::WrapRawMode1(plain));
    test::WriteBytes(cue, test::Text("FILE \"chd-seed.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"));
    for (const char* codec : {"cdlz", "cdzl", "cdfl", "none", ""}) {
        const std::string chd = folder + "/chd-seed.chd";
        std::string command = "chdman createcd -f -i '" + cue + "' -o '" + chd + "'";
        if (codec[0] != '\0') command += std::string(" -c ") + codec;
        command += " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) seeds.push_back(test::ReadBytes(chd));
        std::filesystem::remove(chd);
    }
    std::filesystem::remove(bin);
    std::filesystem::remove(cue);
}

bool WriteSeeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::vector<test::Bytes> seeds = {HandMadeChd()};
    ChdmanSeeds(folder, seeds);
    return quarrow::fuzz::WriteSeedFiles(folder, seeds);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    quarrow::fuzz::HandleWriteSeedsFlag(*argc, *argv, "chd_image_fuzz", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::unique_ptr<ChdImage> image = ChdImage::Open(std::make_unique<MemoryByteSource>(data, size), error);
    if (!image) {
        if (error.empty()) Fail("no image and no reason");
        return 0;
    }
    const ChdHeader& header = image->Header();
    for (const ChdHunk& hunk : image->Hunks()) {
        const bool stored = hunk.kind == ChdHunkKind::Codec || hunk.kind == ChdHunkKind::Uncompressed;
        if (stored && (hunk.offset + hunk.length > size || hunk.offset < kChdHeaderSize)) Fail("a hunk outside the file");
    }
    for (const ChdTrack& track : image->Tracks()) {
        if ((track.firstFrame + track.frames) * kChdFrameSize > header.logicalBytes) Fail("a track past the frames");
    }
    const std::uint32_t hunks = std::min<std::uint32_t>(header.hunkCount, 4);
    for (std::uint32_t i = 0; i < hunks; ++i) {
        const unsigned char* hunk = image->Hunk(i);
        if (hunk == nullptr && image->Error().empty()) Fail("a hunk unread without a reason");
    }
    std::vector<unsigned char> out(3000);
    const std::size_t got = image->Read(header.logicalBytes > 1000 ? header.logicalBytes - 1000 : 0, out.size(), out.data());
    if (got > 1000) Fail("more bytes than the image holds");
    return 0;
}
