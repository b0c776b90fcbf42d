#include "sector_checking_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "native_file.h"

namespace quarrow {
namespace {

constexpr std::uint32_t kSectorsPerBlock = 512; // one stream read per 1 MiB of user data

} // namespace

SectorCheckingReader::SectorCheckingReader(const SectorLayout& layout, std::FILE* file, std::uint64_t start,
                                           std::uint64_t sectors, std::optional<std::uint32_t> firstAddress)
    : SectorCheckingReader(layout, file == nullptr ? nullptr : std::make_unique<FileByteSource>(file), start, sectors,
                           firstAddress) {}

SectorCheckingReader::SectorCheckingReader(const SectorLayout& layout, std::unique_ptr<ByteSource> bytes,
                                           std::uint64_t start, std::uint64_t sectors,
                                           std::optional<std::uint32_t> firstAddress)
    : m_layout(layout),
      m_mode(SectorModeOf(layout)),
      m_bytes(std::move(bytes)),
      m_start(start),
      m_end(sectors == 0 ? UINT64_MAX : sectors * layout.dataSize),
      m_sector{} {
    if (m_bytes) m_context = ImageSectorContext(*m_bytes, m_mode, start, layout.sectorSize, firstAddress);
}

std::uint32_t SectorCheckingReader::Read(std::uint32_t offset, std::uint32_t count, void* buffer) {
    if (offset >= m_end) return 0;
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_end - offset));
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint32_t total = 0;
    while (total < count && m_bytes) {
        const std::uint32_t delivered = ReadBlock(offset, count - total, out + total);
        if (delivered == 0) break;
        total += delivered;
        if (offset > UINT32_MAX - delivered) break; // the logical space ends at 4 GiB
        offset += delivered;
    }
    return total;
}

SectorChecks SectorCheckingReader::TakeSectorChecks() {
    return std::exchange(m_checks, SectorChecks{});
}

void SectorCheckingReader::NoteDamaged(std::uint32_t sector, SectorFault fault) {
    if (m_checks.damaged++ == 0) {
        m_checks.firstDamaged = sector;
        m_checks.firstFault = fault;
    }
}

// Up to kSectorsPerBlock whole sectors, from the one offset falls in.
std::uint32_t SectorCheckingReader::ReadBlock(std::uint32_t offset, std::uint32_t count, unsigned char* out) {
    const std::uint32_t dataSize = m_layout.dataSize;
    const std::uint32_t first = offset / dataSize;
    const std::uint32_t inSector = offset % dataSize;
    const std::uint64_t wanted = std::uint64_t{inSector} + count;
    const auto sectors =
        static_cast<std::uint32_t>(std::min<std::uint64_t>((wanted + dataSize - 1) / dataSize, kSectorsPerBlock));

    // A headerless sector (2336 bytes) lacks the first 16 of a raw one; a
    // sector with subchannel carries 96 more behind it.
    const std::uint32_t stride = m_layout.sectorSize;
    const std::uint32_t missing = stride < kRawSectorSize ? kRawSectorSize - stride : 0;
    const std::uint32_t whole = kRawSectorSize - missing; // what the file holds of the raw sector

    const std::size_t rawLength = std::size_t{sectors} * stride;
    if (m_raw.size() < rawLength) m_raw.resize(rawLength);
    const std::size_t got = m_bytes->ReadAt(m_start + std::uint64_t{first} * stride, rawLength, m_raw.data());

    std::uint32_t copied = 0;
    for (std::uint32_t i = 0; i < sectors; ++i) {
        const std::size_t start = std::size_t{i} * stride;
        if (got <= start) break;
        const std::size_t present = std::min<std::size_t>(whole, got - start);
        unsigned char* const stored = m_raw.data() + start;
        if (present < whole) {
            NoteDamaged(first + i, SectorFault::Incomplete);
        } else {
            const std::uint32_t onDisc = m_context.firstAddress + first + i;
            unsigned char* const sector = WholeSector(stored, stride, onDisc, m_mode, m_sector);
            const SectorVerdict verdict = CheckSector(sector, onDisc, m_mode, m_context);
            if (verdict.kind == SectorKind::Repairable) ++m_checks.mended;
            if (verdict.kind == SectorKind::Damaged) NoteDamaged(first + i, verdict.fault);
            ++m_tally.judged;
            if (verdict.kind == SectorKind::Unprotected) ++m_tally.unprotected;
            // Mended bytes are the ones handed on.
            if (sector != stored) std::memcpy(stored, sector + missing, whole);
        }

        const std::uint32_t from = i == 0 ? inSector : 0;
        const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataSize, wanted - std::uint64_t{i} * dataSize));
        // What the image holds of this sector's user data.
        const std::size_t held =
            present <= m_layout.dataOffset ? 0 : std::min<std::size_t>(dataSize, present - m_layout.dataOffset);
        if (held <= from) break;
        const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(to, held)) - from;
        std::memcpy(out + copied, stored + m_layout.dataOffset + from, length);
        copied += length;
        if (from + length < to) break;
    }
    return copied;
}

} // namespace quarrow
