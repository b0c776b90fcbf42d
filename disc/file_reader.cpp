#include "file_reader.h"

#include <algorithm>
#include <cstring>

#include "native_file.h"

namespace quarrow {
namespace {

// Sectors fetched by one read. Large enough that a file copy costs one
// system call per megabyte, small enough to stay out of the way.
constexpr std::uint32_t kSectorsPerBlock = 512;

} // namespace

FileReaderCDMode1::FileReaderCDMode1(std::uint32_t sectorSize, std::uint32_t dataSize,
                                     std::uint32_t dataOffset, std::FILE* file, std::uint64_t start,
                                     std::uint64_t sectors)
    : m_sectorSize(sectorSize),
      m_dataSize(dataSize),
      m_dataOffset(dataOffset),
      m_file(file),
      m_start(start),
      m_end(sectors == 0 ? UINT64_MAX : sectors * dataSize) {}

FileReaderCDMode1::~FileReaderCDMode1() {
    if (m_file != nullptr) std::fclose(m_file);
}

std::uint32_t FileReaderCDMode1::Read(std::uint32_t offset, std::uint32_t count, void* buffer) {
    if (count == 0 || m_file == nullptr || offset >= m_end) return 0;
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_end - offset));
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint32_t total = 0;
    while (total < count) {
        const std::uint32_t remaining = count - total;
        std::uint32_t delivered = 0;
        if (m_sectorSize == m_dataSize && m_dataOffset == 0) {
            delivered = ReadContiguous(std::uint64_t{offset}, remaining, out + total);
        } else {
            delivered = ReadSectorRun(offset, remaining, out + total);
        }
        if (delivered == 0) break;
        total += delivered;
        if (offset > UINT32_MAX - delivered) break; // the logical space ends at 4 GiB
        offset += delivered;
    }
    return total;
}

std::uint32_t FileReaderCDMode1::ReadContiguous(std::uint64_t rawPosition, std::uint32_t count,
                                                unsigned char* out) {
    return static_cast<std::uint32_t>(ReadFileAt(m_file, m_start + rawPosition, out, count));
}

// One read of the raw sectors that hold [offset, offset + count), or of
// the first kSectorsPerBlock of them, and a copy of their user data to out.
std::uint32_t FileReaderCDMode1::ReadSectorRun(std::uint32_t offset, std::uint32_t count,
                                               unsigned char* out) {
    const std::uint64_t sector = offset / m_dataSize;
    const std::uint32_t inSector = offset % m_dataSize;

    const std::uint64_t wanted = std::uint64_t{inSector} + count;
    const std::uint64_t sectors =
        std::min<std::uint64_t>((wanted + m_dataSize - 1) / m_dataSize, kSectorsPerBlock);
    const std::uint32_t lastEnd = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(wanted - (sectors - 1) * m_dataSize, m_dataSize));

    // The raw span runs from this sector's first wanted byte to the last
    // wanted byte of the last sector; the bytes between user data ride along.
    const std::uint64_t rawStart = sector * m_sectorSize + m_dataOffset + inSector;
    const std::uint64_t rawLength = (sectors - 1) * m_sectorSize + lastEnd - inSector;
    if (m_rawBuffer.size() < rawLength) m_rawBuffer.resize(static_cast<std::size_t>(rawLength));

    const std::size_t got = ReadFileAt(m_file, m_start + rawStart, m_rawBuffer.data(), static_cast<std::size_t>(rawLength));

    std::uint32_t copied = 0;
    for (std::uint64_t i = 0; i < sectors; ++i) {
        const std::uint64_t start = i == 0 ? 0 : i * m_sectorSize - inSector;
        const std::uint32_t from = i == 0 ? inSector : 0;
        const std::uint32_t to = i + 1 == sectors ? lastEnd : m_dataSize;
        const std::uint64_t length = to - from;
        if (got <= start) break;
        const std::uint64_t present = std::min<std::uint64_t>(length, got - start);
        std::memcpy(out + copied, m_rawBuffer.data() + start, static_cast<std::size_t>(present));
        copied += static_cast<std::uint32_t>(present);
        if (present < length) break;
    }
    return copied;
}

bool HasSectorCodes(const SectorLayout& layout) {
    return layout.sectorSize != layout.dataSize;
}

SectorMode SectorModeOf(const SectorLayout& layout) {
    return layout.dataOffset == kRawMode1Layout.dataOffset ? SectorMode::Mode1 : SectorMode::Mode2;
}

} // namespace quarrow
