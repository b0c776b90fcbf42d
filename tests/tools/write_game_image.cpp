// write_game_image: writes a small raw GAME.GOG of the game's layout (DATA
// with CRED1.PCX, FMV) from the test image writer, and the files an import
// of it must give into a folder beside, for the installer fixtures.
//
//   write_game_image GAME.GOG EXPECTED_DIR [BIG_BYTES]
//
// BIG_BYTES adds FMV/BIG.AVI of that many bytes that do not compress, so an
// installer of it outgrows a 16 MiB disk slice.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "image_writer.h"

namespace {

// xorshift64: bytes no compressor shrinks, the same on every run.
quarrow::test::Bytes NoiseBytes(std::size_t size) {
    quarrow::test::Bytes bytes(size);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<std::uint8_t>(state >> 32);
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    using namespace quarrow::test;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: write_game_image GAME.GOG EXPECTED_DIR [BIG_BYTES]\n");
        return 2;
    }
    std::vector<std::pair<std::string, Bytes>> files = {
        {"DATA/CRED1.PCX", PatternBytes(5000, 1)},
        {"DATA/SUB/MAP.DAT", PatternBytes(12, 2)},
        {"FMV/INTRO.AVI", PatternBytes(3000, 4)},
    };
    if (argc == 4) files.emplace_back("FMV/BIG.AVI", NoiseBytes(std::strtoull(argv[3], nullptr, 10)));
    std::vector<FileSpec> specs;
    const std::filesystem::path expected = argv[2];
    for (const auto& [path, bytes] : files) {
        specs.push_back({path + ";1", bytes});
        std::filesystem::create_directories((expected / path).parent_path());
        WriteBytes((expected / path).string(), bytes);
    }
    std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path());
    WriteBytes(argv[1], WrapRawMode1(BuildImage(specs)));
    return 0;
}
