#include "file_reader.h"

#include <algorithm>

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
        if (delivered == 0) {
            NoteShortRead(offset);
            break;
        }
        total += delivered;
        if (offset > UINT32_MAX - delivered) break; // the logical space ends at 4 GiB
        offset += delivered;
    }
    return total;
}

// The first byte not delivered lies inside the file: the read failed.
void FileReaderCDMode1::NoteShortRead(std::uint32_t offset) {
    const std::uint64_t raw =
        m_start + std::uint64_t{offset / m_dataSize} * m_sectorSize + m_dataOffset + offset % m_dataSize;
    std::uint64_t length = 0;
    if (FileLength(m_file, length) && raw < length) m_readFailed = true;
}

std::uint32_t FileReaderCDMode1::ReadContiguous(std::uint64_t rawPosition, std::uint32_t count,
                                                unsigned char* out) {
    return static_cast<std::uint32_t>(ReadFileAt(m_file, m_start + rawPosition, out, count));
}

// One read of the raw sectors that hold [offset, offset + count), or of
// the first kSectorsPerBlock of them: their user data lands in out, what
// lies between is passed over.
std::uint32_t FileReaderCDMode1::ReadSectorRun(std::uint32_t offset, std::uint32_t count,
                                               unsigned char* out) {
    const std::uint64_t sector = offset / m_dataSize;
    const std::uint32_t inSector = offset % m_dataSize;

    const std::uint64_t wanted = std::uint64_t{inSector} + count;
    const std::uint64_t sectors =
        std::min<std::uint64_t>((wanted + m_dataSize - 1) / m_dataSize, kSectorsPerBlock);
    const std::uint32_t lastEnd = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(wanted - (sectors - 1) * m_dataSize, m_dataSize));

    // From this sector's first wanted byte to the last sector's last wanted
    // byte; between two sectors' user data lie the codes of the one and the
    // sync and header of the next.
    std::uint32_t placed = 0;
    for (std::uint64_t i = 0; i < sectors; ++i) {
        const std::uint32_t from = i == 0 ? inSector : 0;
        const std::uint32_t to = i + 1 == sectors ? lastEnd : m_dataSize;
        if (i != 0) m_read.Skip(m_sectorSize - m_dataSize);
        m_read.Keep(out + placed, to - from);
        placed += to - from;
    }
    const std::uint64_t rawStart = sector * m_sectorSize + m_dataOffset + inSector;
    return static_cast<std::uint32_t>(m_read.ReadFrom(m_file, m_start + rawStart));
}

bool HasSectorCodes(const SectorLayout& layout) {
    return layout.sectorSize != layout.dataSize;
}

SectorMode SectorModeOf(const SectorLayout& layout) {
    return layout.dataOffset == kRawMode1Layout.dataOffset ? SectorMode::Mode1 : SectorMode::Mode2;
}

} // namespace quarrow
