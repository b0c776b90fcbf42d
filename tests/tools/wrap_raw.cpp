// wrap_raw: turns a plain 2048-byte-sector ISO image into a raw CD image of
// 2352-byte sectors, as GAME.GOG is laid out. Streams, so images of any size
// cost a few kilobytes of memory.
//
//   wrap_raw [--mode2] PLAIN.iso RAW.bin

#include <cstdio>
#include <cstring>
#include <string>

namespace {

unsigned char Bcd(unsigned value) {
    return static_cast<unsigned char>(((value / 10) << 4) | (value % 10));
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    unsigned char mode = 1;
    if (argc > 1 && std::strcmp(argv[1], "--mode2") == 0) {
        mode = 2;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: wrap_raw [--mode2] PLAIN.iso RAW.bin\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[first], "rb");
    std::FILE* out = std::fopen(argv[first + 1], "wb");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "wrap_raw: cannot open %s or %s\n", argv[first], argv[first + 1]);
        return 1;
    }
    static const unsigned char sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    const std::size_t dataOffset = mode == 1 ? 16 : 24;
    unsigned char sector[2352];
    for (unsigned index = 0;; ++index) {
        std::memset(sector, 0xEE, sizeof sector);
        std::memset(sector + dataOffset, 0, 2048);
        const std::size_t got = std::fread(sector + dataOffset, 1, 2048, in);
        if (got == 0) break;
        std::memcpy(sector, sync, sizeof sync);
        const unsigned address = index + 150;
        sector[12] = Bcd(address / 75 / 60);
        sector[13] = Bcd(address / 75 % 60);
        sector[14] = Bcd(address % 75);
        sector[15] = mode;
        if (mode == 2) std::memset(sector + 16, 0, 8);
        if (std::fwrite(sector, 1, sizeof sector, out) != sizeof sector) {
            std::fprintf(stderr, "wrap_raw: write failed\n");
            return 1;
        }
    }
    const bool ok = std::ferror(in) == 0 && std::fclose(out) == 0;
    std::fclose(in);
    return ok ? 0 : 1;
}
