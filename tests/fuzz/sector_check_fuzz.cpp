// libFuzzer target for the judgement of raw sectors: any 2352 bytes, in
// either mode, at any index. Beyond the sanitizers' checks, it holds the
// check to what it promises:
// - the two EDC methods agree;
// - an intact or unprotected sector is left as it was;
// - a repairable one is mended for good: checked again, it is intact;
// - one the codes cannot mend is handed on as it was read;
// - codes of zeros over data pass only in an image saved without codes.
//
//   sector_check_fuzz --write-seeds DIR    writes intact and lightly damaged
//                                          sectors of both modes, then exits
//   sector_check_fuzz [libFuzzer flags] [CORPUS...]
//
// Input: byte 0 picks the mode (bit 0) and whether the image was written
// with codes (bit 1), bytes 1..3 the index; the sector follows, padded
// with zeros.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edc.h"
#include "sector_check.h"
#include "write_seeds_flag.h"

namespace {

using namespace quarrow;

constexpr std::size_t kHead = 4;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sector_check_fuzz: %s\n", what);
    std::abort();
}

std::vector<std::uint8_t> Seed(SectorMode mode, std::uint32_t index, std::size_t flip) {
    std::vector<std::uint8_t> input(kHead + kRawSectorSize, 0);
    input[0] = mode == SectorMode::Mode1 ? 0 : 1;
    input[1] = static_cast<std::uint8_t>(index);
    input[2] = static_cast<std::uint8_t>(index >> 8);
    input[3] = static_cast<std::uint8_t>(index >> 16);
    std::uint8_t* sector = input.data() + kHead;
    WriteSectorHeader(sector, index, mode);
    for (std::size_t i = 24; i < 2072; ++i) sector[i] = static_cast<std::uint8_t>(i * 31 + index);
    if (mode == SectorMode::Mode2) std::memset(sector + 16, 0, 8);
    WriteSectorCodes(sector, mode);
    if (flip < kRawSectorSize) sector[flip] ^= 0x5A;
    return input;
}

bool WriteSeeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    int n = 0;
    for (const SectorMode mode : {SectorMode::Mode1, SectorMode::Mode2}) {
        for (const std::size_t flip : {std::size_t{kRawSectorSize}, std::size_t{5}, std::size_t{14}, std::size_t{700},
                                       std::size_t{2066}, std::size_t{2300}}) {
            const std::vector<std::uint8_t> seed = Seed(mode, 1000 + static_cast<std::uint32_t>(n), flip);
            std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
            if (!out) return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    quarrow::fuzz::HandleWriteSeedsFlag(*argc, *argv, "sector_check_fuzz", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHead) return 0;
    const SectorMode mode = (data[0] & 1) == 0 ? SectorMode::Mode1 : SectorMode::Mode2;
    SectorContext context;
    context.codes = (data[0] & 2) == 0 ? ImageCodes::Written : ImageCodes::Absent;
    const std::uint32_t index = data[1] | std::uint32_t{data[2]} << 8 | std::uint32_t{data[3]} << 16;
    std::vector<unsigned char> sector(kRawSectorSize, 0);
    std::copy_n(data + kHead, std::min<std::size_t>(size - kHead, kRawSectorSize), sector.begin());

    if (CarrylessMultiplyAvailable() &&
        EdcByCarrylessMultiply(sector.data(), 2064) != EdcByTables(0, sector.data(), 2064)) {
        Fail("the EDC methods disagree");
    }

    const std::vector<unsigned char> before = sector;
    const SectorVerdict verdict = CheckSector(sector.data(), index, mode, context);
    switch (verdict.kind) {
    case SectorKind::Intact:
        if (sector != before) Fail("an intact sector was changed");
        break;
    case SectorKind::Unprotected: // only a wrong sync pattern is put back
        if (!std::equal(sector.begin() + 12, sector.end(), before.begin() + 12)) Fail("an unprotected sector was changed");
        // Only Form 2, whose EDC is optional, goes without codes in such an image.
        if (context.codes == ImageCodes::Written &&
            (mode == SectorMode::Mode1 || (sector[18] & 0x20) == 0 || (sector[22] & 0x20) == 0)) {
            Fail("codes of zeros passed in an image written with codes");
        }
        break;
    case SectorKind::Repairable:
        if (CheckSector(sector.data(), index, mode, context).kind != SectorKind::Intact) {
            Fail("a mended sector is not intact");
        }
        break;
    case SectorKind::Damaged:
        if (verdict.fault == SectorFault::None) Fail("damaged without a fault");
        if (verdict.fault == SectorFault::Codes && sector != before) Fail("a sector beyond mending was changed");
        break;
    }
    return 0;
}
