#include "sector_context.h"

#include <cstdint>
#include <map>

#include "native_file.h"

namespace quarrow {

ImageCodes SurveyImageCodes(std::FILE* file, SectorMode mode, std::uint64_t start, std::uint32_t stride,
                            std::uint32_t firstAddress) {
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
        const unsigned char* const sector = WholeSector(stored, stride, static_cast<std::uint32_t>(index + firstAddress), mode, scratch);
        switch (SeeSectorCodes(sector, mode)) {
        case CodesSeen::Holding: return ImageCodes::Written;
        case CodesSeen::Zero: zeroCodes = true; break;
        case CodesSeen::Unknown: break;
        }
    }
    return zeroCodes ? ImageCodes::Absent : ImageCodes::Written;
}

std::uint32_t FirstAddressNamed(std::FILE* file, std::uint64_t start, std::uint32_t stride) {
    if (stride < kRawSectorSize) return 0;
    std::map<std::int64_t, unsigned> votes;
    unsigned char header[16];
    for (std::uint32_t index = 0; index < kSectorsAskedForAddress; ++index) {
        if (!SeekFile(file, start + std::uint64_t{index} * stride) || std::fread(header, 1, sizeof header, file) != sizeof header) {
            break;
        }
        const std::optional<std::int64_t> named = SectorNamedBy(header);
        if (named && *named >= index) ++votes[*named - index];
    }
    std::int64_t first = 0;
    unsigned most = 0;
    for (const auto& [address, count] : votes) {
        if (count > most) {
            first = address;
            most = count;
        }
    }
    return static_cast<std::uint32_t>(first);
}

SectorContext ImageSectorContext(std::FILE* file, SectorMode mode, std::uint64_t start, std::uint32_t stride,
                                 std::optional<std::uint32_t> firstAddress) {
    SectorContext context;
    context.firstAddress = firstAddress ? *firstAddress : FirstAddressNamed(file, start, stride);
    context.codes = SurveyImageCodes(file, mode, start, stride, context.firstAddress);
    if (stride < kRawSectorSize) return context;
    context.readHeader = [file, start, stride, base = context.firstAddress](std::uint32_t index, unsigned char* header) {
        return index >= base && SeekFile(file, start + std::uint64_t{index - base} * stride) &&
               std::fread(header, 1, 16, file) == 16;
    };
    return context;
}

} // namespace quarrow
