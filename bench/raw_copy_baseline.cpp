// raw_copy_baseline: the yardstick for the import benchmark. Reads a raw
// Mode 1 image (2352-byte sectors, 2048 bytes of user data at offset 16) in
// large blocks and writes the user data of every sector, in order, to one
// file: the least work any extraction of that image has to do.
//
//   raw_copy_baseline [--sector-size N] [--start BYTES] RAW.bin OUT
//
// --sector-size 2448 reads sectors with subchannel; --start skips a header.
// Like the import, it first tells the file system how large the output
// will be (fallocate, keeping the size), which spares ext4 much of its
// bookkeeping. Its blocks are page-aligned as the import's are: the
// kernel copies into and out of them twice as fast as from malloc's.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io_buffer.h"

namespace {

constexpr std::size_t kUserData = 2048;
constexpr std::size_t kUserOffset = 16;
constexpr std::size_t kSectorsPerBlock = 512; // the import reads as many at a time

} // namespace

int main(int argc, char** argv) {
    std::size_t rawSector = 2352;
    long start = 0;
    int first = 1;
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (std::strcmp(argv[first], "--sector-size") == 0) {
            rawSector = std::strtoul(argv[first + 1], nullptr, 10);
        } else if (std::strcmp(argv[first], "--start") == 0) {
            start = std::strtol(argv[first + 1], nullptr, 10);
        }
    }
    if (argc - first != 2 || rawSector < kUserOffset + kUserData) {
        std::fprintf(stderr, "usage: raw_copy_baseline [--sector-size N] [--start BYTES] RAW.bin OUT\n");
        return 2;
    }
    argv += first - 1;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "raw_copy_baseline: cannot open %s\n", argv[1]);
        return 1;
    }
    if (start > 0 && std::fseek(in, start, SEEK_SET) != 0) {
        std::fprintf(stderr, "raw_copy_baseline: cannot skip %ld bytes\n", start);
        std::fclose(in);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "raw_copy_baseline: cannot create %s\n", argv[2]);
        std::fclose(in);
        return 1;
    }
    struct stat image {};
    if (fstat(fileno(in), &image) == 0 && image.st_size > start) {
        const auto sectors = static_cast<off_t>((image.st_size - start) / static_cast<off_t>(rawSector));
        (void)fallocate(fileno(out), FALLOC_FL_KEEP_SIZE, 0, sectors * static_cast<off_t>(kUserData));
    }
    quarrow::IoBuffer raw(kSectorsPerBlock * rawSector);
    quarrow::IoBuffer user(kSectorsPerBlock * kUserData);
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(raw.data(), 1, raw.size(), in);
        const std::size_t sectors = got / rawSector;
        for (std::size_t i = 0; i < sectors; ++i) {
            std::memcpy(user.data() + i * kUserData, raw.data() + i * rawSector + kUserOffset, kUserData);
        }
        if (sectors > 0 && std::fwrite(user.data(), 1, sectors * kUserData, out) != sectors * kUserData) {
            ok = false;
            break;
        }
        if (got < raw.size()) break;
    }
    ok = ok && std::ferror(in) == 0;
    ok = std::fclose(out) == 0 && ok;
    std::fclose(in);
    if (!ok) std::fprintf(stderr, "raw_copy_baseline: reading or writing failed\n");
    return ok ? 0 : 1;
}
