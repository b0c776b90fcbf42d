// spoil_image: a raw image damaged throughout, for the benchmark of the
// sector checks. Copies a raw image (2352-byte sectors) and puts noise in
// every sector from byte 16 on (user data, EDC and parity), leaving each
// sync pattern and header: no sector can be mended, and the layout is
// still told from the headers.
//
//   spoil_image RAW.bin OUT

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kRawSector = 2352;
constexpr std::size_t kHeaderEnd = 16;
constexpr std::size_t kSectorsPerBlock = 512;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: spoil_image RAW.bin OUT\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "spoil_image: cannot open %s\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "spoil_image: cannot create %s\n", argv[2]);
        std::fclose(in);
        return 1;
    }
    std::vector<unsigned char> block(kSectorsPerBlock * kRawSector);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL; // xorshift64: fixed noise, run after run
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        for (std::size_t sector = 0; sector * kRawSector < got; ++sector) {
            const std::size_t end = sector * kRawSector + kRawSector < got ? sector * kRawSector + kRawSector : got;
            for (std::size_t at = sector * kRawSector + kHeaderEnd; at < end; at += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                const std::size_t length = end - at < 8 ? end - at : 8;
                std::memcpy(block.data() + at, &state, length);
            }
        }
        if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) {
            ok = false;
            break;
        }
        if (got < block.size()) break;
    }
    ok = ok && std::ferror(in) == 0;
    ok = std::fclose(out) == 0 && ok;
    std::fclose(in);
    if (!ok) std::fprintf(stderr, "spoil_image: reading or writing failed\n");
    return ok ? 0 : 1;
}
