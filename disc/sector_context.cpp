#include "sector_context.h"

#include <cstdint>
#include <map>
#include <memory>

#include "native_file.h"

namespace quarrow {
namespace {

std::uint64_t LengthOf(std::FILE* file) {
    std::uint64_t length = 0;
    return FileLength(file, length) ? length : 0;
}

} // namespace

ImageCodes SurveyImageCodes(ByteSource& bytes, SectorMode mode, std::uint64_t start, std::uint32_t stride,
                            std::uint32_t firstAddress) {
    const std::uint64_t length = bytes.Size();
    if (length < start || stride < 2336 || stride > 2448) return ImageCodes::Written;
    const std::uint64_t sectors = (length - start) / stride;
    const std::uint64_t sampled = sectors < kSectorsSampledForCodes ? sectors : kSectorsSampledForCodes;
    bool zeroCodes = false;
    unsigned char stored[2448];
    unsigned char scratch[kRawSectorSize];
    for (std::uint64_t k = 0; k < sampled; ++k) {
        const std::uint64_t index = sampled < 2 ? 0 : k * (sectors - 1) / (sampled - 1);
        if (bytes.ReadAt(start + index * stride, stride, stored) != stride) continue;
        const unsigned char* const sector = WholeSector(stored, stride, static_cast<std::uint32_t>(index + firstAddress), mode, scratch);
        switch (SeeSectorCodes(sector, mode)) {
        case CodesSeen::Holding: return ImageCodes::Written;
        case CodesSeen::Zero: zeroCodes = true; break;
        case CodesSeen::Unknown: break;
        }
    }
    return zeroCodes ? ImageCodes::Absent : ImageCodes::Written;
}

ImageCodes SurveyImageCodes(std::FILE* file, SectorMode mode, std::uint64_t start, std::uint32_t stride,
                            std::uint32_t firstAddress) {
    OpenFileSource bytes(file, LengthOf(file));
    return SurveyImageCodes(bytes, mode, start, stride, firstAddress);
}

std::uint32_t FirstAddressNamed(ByteSource& bytes, std::uint64_t start, std::uint32_t stride) {
    if (stride < kRawSectorSize) return 0;
    std::map<std::int64_t, unsigned> votes;
    unsigned char header[16];
    for (std::uint32_t index = 0; index < kSectorsAskedForAddress; ++index) {
        if (bytes.ReadAt(start + std::uint64_t{index} * stride, sizeof header, header) != sizeof header) break;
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

SectorContext ImageSectorContext(ByteSource& bytes, SectorMode mode, std::uint64_t start, std::uint32_t stride,
                                 std::optional<std::uint32_t> firstAddress) {
    SectorContext context;
    context.firstAddress = firstAddress ? *firstAddress : FirstAddressNamed(bytes, start, stride);
    context.codes = SurveyImageCodes(bytes, mode, start, stride, context.firstAddress);
    if (stride < kRawSectorSize) return context;
    context.readHeader = [&bytes, start, stride, base = context.firstAddress](std::uint32_t index, unsigned char* header) {
        return index >= base && bytes.ReadAt(start + std::uint64_t{index - base} * stride, 16, header) == 16;
    };
    return context;
}

SectorContext ImageSectorContext(std::FILE* file, SectorMode mode, std::uint64_t start, std::uint32_t stride,
                                 std::optional<std::uint32_t> firstAddress) {
    // The context's neighbour reads keep the file's view alive.
    auto bytes = std::make_shared<OpenFileSource>(file, LengthOf(file));
    SectorContext context = ImageSectorContext(*bytes, mode, start, stride, firstAddress);
    if (context.readHeader) {
        context.readHeader = [bytes, read = std::move(context.readHeader)](std::uint32_t index, unsigned char* header) {
            return read(index, header);
        };
    }
    return context;
}

} // namespace quarrow
