// write_game_image: writes a small raw GAME.GOG of the game's layout (DATA
// with CRED1.PCX, FMV) from the test image writer, and the files an import
// of it must give into a folder beside, for the installer fixtures.
//
//   write_game_image GAME.GOG EXPECTED_DIR [BIG_BYTES]
//   write_game_image --deflated-parts GAME.GOG OUT_DIR COUNT
//
// BIG_BYTES adds FMV/BIG.AVI of that many bytes that do not compress, so an
// installer of it outgrows a 16 MiB disk slice. --deflated-parts cuts an
// image into COUNT parts, each deflated (zlib) as GOG Galaxy's installers
// store them, into OUT_DIR/part-1 and on, printing each one's name and
// size before deflating.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>

#include <zlib.h>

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

int DeflateParts(const std::string& image, const std::filesystem::path& out, std::size_t count) {
    using namespace quarrow::test;
    const Bytes bytes = ReadBytes(image);
    std::filesystem::create_directories(out);
    const std::size_t step = (bytes.size() + count - 1) / count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = std::min(bytes.size(), i * step);
        const std::size_t size = std::min(step, bytes.size() - start);
        uLongf packedSize = compressBound(static_cast<uLong>(size));
        Bytes packed(packedSize);
        if (compress2(packed.data(), &packedSize, bytes.data() + start, static_cast<uLong>(size), 9) != Z_OK) return 1;
        packed.resize(packedSize);
        const std::string name = "part-" + std::to_string(i + 1);
        WriteBytes((out / name).string(), packed);
        std::printf("%s %zu\n", name.c_str(), size);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace quarrow::test;
    if (argc == 5 && std::string(argv[1]) == "--deflated-parts") {
        return DeflateParts(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10));
    }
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
