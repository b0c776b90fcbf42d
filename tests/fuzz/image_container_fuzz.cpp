// libFuzzer target for the Nero and Alcohol descriptors and the ECM stream.
// Beyond the sanitizers' checks, it holds them to what they promise:
// - a track found lies inside the file it was found in;
// - without a track there is a reason;
// - the ECM stream gives the same bytes for a position however it is
//   reached (in order, or again after reading elsewhere), never more bytes
//   than asked, and its index stays within one entry per 64 KiB.
//
//   image_container_fuzz --write-seeds DIR   writes the test writer's images, then exits
//   image_container_fuzz [libFuzzer flags] [CORPUS...]
//
// Input: byte 0 picks the parser (0 Nero, 1 Alcohol, 2 ECM); the rest is
// the file (for Alcohol, the descriptor, its image file taken as 1 MiB).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alcohol_image.h"
#include "container_writer.h"
#include "ecm_image.h"
#include "nero_image.h"
#include "write_seeds_flag.h"

namespace {

using namespace quarrow;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "image_container_fuzz: %s\n", what);
    std::abort();
}

void CheckParse(const ContainerParse& parse, std::uint64_t fileSize) {
    if (parse.track) {
        if (parse.track->start >= fileSize) Fail("a track begins past its file");
    } else if (parse.error.empty()) {
        Fail("no track and no reason");
    }
}

bool WriteSeeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const test::Bytes plain = test::BuildImage({{"DATA/A.DAT;1", test::PatternBytes(3000, 1)}});
    std::vector<test::Bytes> seeds;
    for (const test::NeroFooter footer : {test::NeroFooter::Nero, test::NeroFooter::Ner5}) {
        for (const test::NeroWriting writing : {test::NeroWriting::DiscAtOnce, test::NeroWriting::TrackAtOnce}) {
            // The image's sectors are cut away: only the chunk list matters.
            test::Bytes nero = test::WriteNeroImage(plain, {footer, writing, StoredSectors::UserData, false});
            test::Bytes seed{0};
            seed.insert(seed.end(), nero.begin(), nero.end());
            seeds.push_back(seed);
        }
    }
    test::Bytes mds{1};
    const test::AlcoholImage alcohol = test::WriteAlcoholImage(plain, StoredSectors::RawMode1);
    mds.insert(mds.end(), alcohol.mds.begin(), alcohol.mds.end());
    seeds.push_back(mds);
    for (const test::Bytes& file : {test::WrapRawMode1(plain), test::WrapRawMode2Form1(plain)}) {
        test::Bytes ecm{2};
        const test::Bytes packed = test::PackEcm(test::Bytes(file.begin(), file.begin() + 6 * 2352));
        ecm.insert(ecm.end(), packed.begin(), packed.end());
        seeds.push_back(ecm);
    }
    return quarrow::fuzz::WriteSeedFiles(folder, seeds);
}

void FuzzEcm(const std::uint8_t* data, std::size_t size) {
    EcmStream stream(std::make_unique<MemoryByteSource>(data, size));
    std::vector<unsigned char> first(size * 2 + 4096);
    const std::size_t got = stream.Read(0, first.size(), first.data());
    if (got > first.size()) Fail("more bytes than asked");
    // The same bytes again, backwards in pieces, on a fresh stream.
    EcmStream again(std::make_unique<MemoryByteSource>(data, size));
    std::vector<unsigned char> piece(997);
    for (std::size_t end = got; end > 0;) {
        const std::size_t length = std::min(end, piece.size());
        if (again.Read(end - length, length, piece.data()) != length) Fail("a byte read once is not read again");
        if (std::memcmp(piece.data(), first.data() + end - length, length) != 0) Fail("bytes differ when read again");
        end -= length;
    }
    if (stream.IndexEntries() > got / 65536 + 2) Fail("the index grows past one entry per 64 KiB");
    if (const auto total = stream.Size(); total && *total != got) Fail("the size is not what reading gives");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    quarrow::fuzz::HandleWriteSeedsFlag(*argc, *argv, "image_container_fuzz", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;
    switch (data[0] % 3) {
    case 0:
        if (HasNeroFooter(file, fileSize)) CheckParse(ParseNeroImage(file, fileSize, fileSize), fileSize);
        break;
    case 1: CheckParse(ParseAlcoholDescriptor(file, fileSize, 1u << 20), 1u << 20); break;
    default: FuzzEcm(file, fileSize); break;
    }
    return 0;
}
