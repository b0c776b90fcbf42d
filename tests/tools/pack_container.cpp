// pack_container: puts a raw Mode 1 image (2352-byte sectors) into one of
// the containers players keep rips in, for the benchmark. Streams, so an
// image of any size costs a few megabytes of memory.
//
//   pack_container nrg RAW.bin OUT.nrg   the raw bytes, then a Nero chunk list (ETN2) and NER5 footer
//   pack_container mds RAW.bin OUT.mds   an Alcohol descriptor of RAW.bin as OUT.mdf ("*.mdf")
//   pack_container ecm RAW.bin OUT.ecm   ECM-packed

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "container_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutBig(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutLittle(Bytes& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t SizeOf(std::FILE* file) {
    std::fseek(file, 0, SEEK_END);
    const auto size = static_cast<std::uint64_t>(ftello(file));
    std::fseek(file, 0, SEEK_SET);
    return size;
}

bool Copy(std::FILE* in, std::FILE* out) {
    std::vector<char> block(1 << 20);
    for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;) {
        if (std::fwrite(block.data(), 1, got, out) != got) return false;
    }
    return std::ferror(in) == 0;
}

Bytes NeroTail(std::uint64_t size) {
    Bytes tail;
    tail.insert(tail.end(), {'E', 'T', 'N', '2'});
    PutBig(tail, 32, 4);
    PutBig(tail, 0, 8);    // the track's offset
    PutBig(tail, size, 8); // and length
    PutBig(tail, 0x05, 4); // raw Mode 1
    PutBig(tail, 0, 4);
    PutBig(tail, 0, 8);
    tail.insert(tail.end(), {'E', 'N', 'D', '!', 0, 0, 0, 0});
    tail.insert(tail.end(), {'N', 'E', 'R', '5'});
    PutBig(tail, size, 8);
    return tail;
}

Bytes Descriptor(std::uint64_t size) {
    constexpr std::size_t session = 88, track = 112, extra = 192, file = 200, name = 216;
    Bytes mds(name + 6, 0);
    std::memcpy(mds.data(), "MEDIA DESCRIPTOR", 16);
    mds[16] = 1;
    mds[17] = 3;
    PutLittle(mds, 20, 1, 2);
    PutLittle(mds, 80, session, 4);
    PutLittle(mds, session + 4, size / 2352, 4);
    PutLittle(mds, session + 8, 1, 2);
    mds[session + 10] = 1;
    PutLittle(mds, session + 12, 1, 2);
    PutLittle(mds, session + 14, 1, 2);
    PutLittle(mds, session + 20, track, 4);
    mds[track] = 0xAA; // Mode 1
    mds[track + 2] = 0x14;
    mds[track + 4] = 1;
    PutLittle(mds, track + 12, extra, 4);
    PutLittle(mds, track + 16, 2352, 2);
    PutLittle(mds, track + 48, 1, 4);
    PutLittle(mds, track + 52, file, 4);
    PutLittle(mds, extra, 150, 4);
    PutLittle(mds, extra + 4, size / 2352, 4);
    PutLittle(mds, file, name, 4);
    std::memcpy(&mds[name], "*.mdf", 5);
    return mds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pack_container nrg|mds|ecm RAW.bin OUT\n");
        return 2;
    }
    const std::string kind = argv[1];
    std::FILE* in = std::fopen(argv[2], "rb");
    std::FILE* out = std::fopen(argv[3], "wb");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "pack_container: cannot open %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    const std::uint64_t size = SizeOf(in);
    bool ok = true;
    if (kind == "nrg") {
        const Bytes tail = NeroTail(size);
        ok = Copy(in, out) && std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
    } else if (kind == "mds") {
        const Bytes mds = Descriptor(size);
        ok = std::fwrite(mds.data(), 1, mds.size(), out) == mds.size();
    } else if (kind == "ecm") {
        quarrow::test::EcmPacker packer([&](const std::uint8_t* data, std::size_t n) {
            ok = ok && std::fwrite(data, 1, n, out) == n;
        });
        std::vector<std::uint8_t> block(1 << 20);
        for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;) packer.Write(block.data(), got);
        packer.Finish();
    } else {
        std::fprintf(stderr, "pack_container: unknown container %s\n", argv[1]);
        return 2;
    }
    ok = std::fclose(out) == 0 && ok;
    std::fclose(in);
    if (!ok) std::fprintf(stderr, "pack_container: writing failed\n");
    return ok ? 0 : 1;
}
