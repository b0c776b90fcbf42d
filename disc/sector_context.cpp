#include "sector_context.h"

#include <cstdint>

#include "native_file.h"

namespace quarrow {

ImageCodes SurveyImageCodes(std::FILE* file, SectorMode mode, std::uint64_t start, std::uint32_t stride) {
    std::uint64_t length = 0;
    if (!FileLength(file, length) || length < start || stride < 2336 || stride > 2448) return ImageCodes::Written;
    const std::uint64_t sectors = (length - start) / stride;
    const std::uint64_t sampled = sectors < kSectorsSampledForCodes ? sectors : kSectorsSampledForCodes;
    bool zeroCodes = false;
    unsigned char stored[2448];
    unsigned char scratch[kRawSectorSize];
    for (std::uint64_t k = 0; k < sampled; ++k) {
        const std::uint64_t index = sampled < 2 ? 0 : k * (sectors - 1) / (sampled - 1);
        if (!SeekFile(file, start + index * stride) || std::fread(stored, 1, stride, file) != stride) continue;
        const unsigned char* const sector = WholeSector(stored, stride, static_cast<std::uint32_t>(index), mode, scratch);
        switch (SeeSectorCodes(sector, mode)) {
        case CodesSeen::Holding: return ImageCodes::Written;
        case CodesSeen::Zero: zeroCodes = true; break;
        case CodesSeen::Unknown: break;
        }
    }
    return zeroCodes ? ImageCodes::Absent : ImageCodes::Written;
}

SectorContext ImageSectorContext(std::FILE* file, SectorMode mode, std::uint64_t start, std::uint32_t stride) {
    SectorContext context;
    context.codes = SurveyImageCodes(file, mode, start, stride);
    if (stride < kRawSectorSize) return context;
    context.readHeader = [file, start, stride](std::uint32_t index, unsigned char* header) {
        return SeekFile(file, start + std::uint64_t{index} * stride) && std::fread(header, 1, 16, file) == 16;
    };
    return context;
}

} // namespace quarrow
