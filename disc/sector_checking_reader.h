#pragma once
// Reads a raw image's user data with every sector checked against its own
// error codes on the way: mended where the parity can, counted either way.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "byte_source.h"
#include "file_reader.h"
#include "io_buffer.h"
#include "sector_context.h"

namespace quarrow {

class SectorCheckingReader final : public FileReader {
public:
    // layout: one with codes (HasSectorCodes). Takes ownership of file.
    // Sector 0 begins at byte start; with sectors other than 0 the track
    // ends after that many. firstAddress: the disc sector of sector 0, as
    // ImageSectorContext takes it.
    SectorCheckingReader(const SectorLayout& layout, std::FILE* file, std::uint64_t start = 0,
                         std::uint64_t sectors = 0, std::optional<std::uint32_t> firstAddress = std::nullopt);
    // The same over any bytes: an uncompressed CHD's frames.
    SectorCheckingReader(const SectorLayout& layout, std::unique_ptr<ByteSource> bytes, std::uint64_t start,
                         std::uint64_t sectors, std::optional<std::uint32_t> firstAddress);

    SectorCheckingReader(const SectorCheckingReader&) = delete;
    SectorCheckingReader& operator=(const SectorCheckingReader&) = delete;

    // Reads whole sectors, so every sector that lends a byte is checked. A
    // damaged sector's bytes are delivered as they were read, a mended one's
    // as mended; a sector the image ends inside counts as damaged.
    std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) override;
    SectorChecks TakeSectorChecks() override;
    SectorChecks PeekSectorChecks() const override { return m_checks; }
    SectorTally TallySectors() const override { return m_tally; }

private:
    std::uint32_t ReadBlock(std::uint32_t offset, std::uint32_t count, unsigned char* out);
    void NoteDamaged(std::uint32_t sector, SectorFault fault);

    SectorLayout m_layout;
    SectorMode m_mode;
    std::unique_ptr<ByteSource> m_bytes;
    std::uint64_t m_start;
    std::uint64_t m_end; // logical end of the track; UINT64_MAX: the file's end
    SectorContext m_context; // reads neighbours through m_bytes; after m_start
    IoBuffer m_raw; // the raw sectors of one block read
    unsigned char m_sector[kRawSectorSize]; // a headerless sector made whole
    SectorChecks m_checks;
    SectorTally m_tally;
};

} // namespace quarrow
