// make_game_tree: writes a folder laid out like the game's disc, for the
// import benchmark to master into an image. Contents are a fixed
// pseudo-random stream, so every run builds the same tree.
//
//   make_game_tree DIR FMV_MIB
//
// DIR/FMV holds one large video of FMV_MIB MiB and two small ones; DIR/DATA
// holds 300 small files (240 of them directly, 60 in DATA/SOUND); SETUP,
// DRIVERS, README.TXT, SETUP.EXE and AUTORUN.INF sit beside them for the
// import filter to pass over.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Stream {
public:
    explicit Stream(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }

private:
    std::uint64_t m_state;
};

bool WriteFile(const fs::path& path, std::uint64_t size, Stream& stream) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::vector<std::uint64_t> block(128 * 1024); // 1 MiB
    bool ok = true;
    while (size > 0 && ok) {
        for (std::uint64_t& word : block) word = stream.Next();
        const std::uint64_t chunk = std::min<std::uint64_t>(size, block.size() * sizeof(std::uint64_t));
        ok = std::fwrite(block.data(), 1, chunk, out) == chunk;
        size -= chunk;
    }
    return std::fclose(out) == 0 && ok;
}

std::string Name(const char* stem, int index, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d.%s", stem, index, extension);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_game_tree DIR FMV_MIB\n");
        return 2;
    }
    const fs::path root = argv[1];
    const std::uint64_t fmvBytes = std::strtoull(argv[2], nullptr, 10) * 1024 * 1024;
    if (fmvBytes == 0) {
        std::fprintf(stderr, "make_game_tree: FMV_MIB must be a positive number\n");
        return 2;
    }
    for (const char* folder : {"", "FMV", "DATA", "DATA/SOUND", "SETUP", "DRIVERS"}) {
        fs::create_directories(root / folder);
    }

    Stream stream(1996);
    bool ok = true;
    const auto put = [&](const fs::path& path, std::uint64_t size) { ok = WriteFile(root / path, size, stream) && ok; };

    put("FMV/INTRO.FMV", fmvBytes);
    put("FMV/LOGO.FMV", 3 * 1024 * 1024 + 777);
    put("FMV/ENDING.FMV", 5 * 1024 * 1024 + 4321);
    // Sizes from a few hundred bytes to about 64 KiB, most of them not whole
    // sectors: the mix of level, texture and sound files of the game.
    for (int i = 0; i < 240; ++i) put(fs::path("DATA") / Name("LEVEL", i, "PHD"), 300 + stream.Next() % 65536);
    for (int i = 0; i < 60; ++i) put(fs::path("DATA/SOUND") / Name("SFX", i, "WAV"), 2048 + stream.Next() % 32768);
    for (int i = 0; i < 20; ++i) put(fs::path("SETUP") / Name("DISK", i, "CAB"), 100 * 1024 + stream.Next() % 65536);
    for (int i = 0; i < 10; ++i) put(fs::path("DRIVERS") / Name("DRV", i, "SYS"), 4096 + stream.Next() % 8192);
    put("README.TXT", 12000);
    put("SETUP.EXE", 2 * 1024 * 1024 + 99);
    put("AUTORUN.INF", 60);

    if (!ok) std::fprintf(stderr, "make_game_tree: writing below %s failed\n", argv[1]);
    return ok ? 0 : 1;
}
