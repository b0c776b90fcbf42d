#include "sector_context.h"

#include <cstdint>

#include "native_file.h"

namespace quarrow {

ImageCodes SurveyImageCodes(std::FILE* file, SectorMode mode) {
    std::uint64_t length = 0;
    if (!FileLength(file, length)) return ImageCodes::Written;
    const std::uint64_t sectors = length / kRawSectorSize;
    const std::uint64_t sampled = sectors < kSectorsSampledForCodes ? sectors : kSectorsSampledForCodes;
    bool zeroCodes = false;
    unsigned char sector[kRawSectorSize];
    for (std::uint64_t k = 0; k < sampled; ++k) {
        const std::uint64_t index = sampled < 2 ? 0 : k * (sectors - 1) / (sampled - 1);
        if (!SeekFile(file, index * kRawSectorSize) || std::fread(sector, 1, sizeof sector, file) != sizeof sector) {
            continue;
        }
        switch (SeeSectorCodes(sector, mode)) {
        case CodesSeen::Holding: return ImageCodes::Written;
        case CodesSeen::Zero: zeroCodes = true; break;
        case CodesSeen::Unknown: break;
        }
    }
    return zeroCodes ? ImageCodes::Absent : ImageCodes::Written;
}

SectorContext ImageSectorContext(std::FILE* file, SectorMode mode) {
    SectorContext context;
    context.codes = SurveyImageCodes(file, mode);
    context.readHeader = [file](std::uint32_t index, unsigned char* header) {
        return SeekFile(file, std::uint64_t{index} * kRawSectorSize) && std::fread(header, 1, 16, file) == 16;
    };
    return context;
}

} // namespace quarrow
