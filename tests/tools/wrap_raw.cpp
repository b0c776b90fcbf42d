// wrap_raw: turns a plain 2048-byte-sector ISO image into a raw CD image of
// 2352-byte sectors, as GAME.GOG is laid out, with each sector's EDC and P/Q
// parity. Streams, so images of any size cost a few kilobytes of memory.
//
//   wrap_raw [--mode2] [--subchannel] [--header BYTES] PLAIN.iso RAW.bin
//
// --subchannel puts 96 bytes of subchannel behind each sector (2448-byte
// sectors); --header puts BYTES bytes before the first sector, as rippers'
// headers and pregaps do.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sector_check.h"

int main(int argc, char** argv) {
    using namespace quarrow;
    SectorMode mode = SectorMode::Mode1;
    bool subchannel = false;
    unsigned long header = 0;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--mode2") == 0) {
            mode = SectorMode::Mode2;
        } else if (std::strcmp(argv[first], "--subchannel") == 0) {
            subchannel = true;
        } else if (std::strcmp(argv[first], "--header") == 0 && first + 1 < argc) {
            header = std::strtoul(argv[++first], nullptr, 10);
        } else {
            break;
        }
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: wrap_raw [--mode2] [--subchannel] [--header BYTES] PLAIN.iso RAW.bin\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[first], "rb");
    std::FILE* out = std::fopen(argv[first + 1], "wb");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "wrap_raw: cannot open %s or %s\n", argv[first], argv[first + 1]);
        return 1;
    }
    for (unsigned long i = 0; i < header; ++i) std::fputc(static_cast<int>(i * 7 % 251), out);
    unsigned char sub[96];
    for (std::size_t i = 0; i < sizeof sub; ++i) sub[i] = static_cast<unsigned char>(i * 13 + 1);
    const std::size_t dataOffset = mode == SectorMode::Mode1 ? 16 : 24;
    unsigned char sector[kRawSectorSize];
    for (std::uint32_t index = 0;; ++index) {
        std::memset(sector, 0, sizeof sector); // a Mode 2 subheader of zeros: Form 1, data
        const std::size_t got = std::fread(sector + dataOffset, 1, 2048, in);
        if (got == 0) break;
        WriteSectorHeader(sector, index, mode);
        WriteSectorCodes(sector, mode);
        if (std::fwrite(sector, 1, sizeof sector, out) != sizeof sector ||
            (subchannel && std::fwrite(sub, 1, sizeof sub, out) != sizeof sub)) {
            std::fprintf(stderr, "wrap_raw: write failed\n");
            return 1;
        }
    }
    const bool ok = std::ferror(in) == 0 && std::fclose(out) == 0;
    std::fclose(in);
    return ok ? 0 : 1;
}
