#include "ecm_image.h"

#include <algorithm>
#include <cstring>

#include "edc.h"
#include "native_file.h"
#include "sector_check.h"
#include "sector_parity.h"

namespace quarrow {
namespace {

constexpr unsigned char kMagic[4] = {'E', 'C', 'M', 0};
constexpr std::uint64_t kEndMark = 0xFFFFFFFF;
// unecm refuses counts from 2^31 on; so do we, and sizes stay far from
// overflowing 64 bits.
constexpr std::uint64_t kCountLimit = 0x80000000;
constexpr std::uint64_t kIndexSpacing = 64 * 1024;
constexpr std::size_t kWindow = 256 * 1024;
constexpr unsigned char kSyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Per sector type: payload bytes, unpacked bytes, and where in the unpacked
// sector the payload's user data begin and end (the span read straight).
struct TypeShape {
    std::uint32_t packed;
    std::uint32_t unpacked;
    std::uint32_t dataFrom; // in the unpacked sector
    std::uint32_t dataTo;
    std::uint32_t payloadOfData; // where dataFrom sits in the payload
};
constexpr TypeShape kShapes[4] = {
    {1, 1, 0, 1, 0},
    {2051, 2352, 16, 2064, 3}, // address, then user data
    {2052, 2336, 8, 2056, 4},  // subheader, then user data; unpacked from byte 16 of the raw sector
    {2328, 2336, 8, 2332, 4},
};

} // namespace

FileByteSource::FileByteSource(std::FILE* file) : m_file(file) {
    std::uint64_t length = 0;
    if (m_file != nullptr && FileLength(m_file, length)) m_size = length;
}

FileByteSource::~FileByteSource() {
    if (m_file != nullptr) std::fclose(m_file);
}

std::size_t FileByteSource::ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) {
    if (m_file == nullptr || !SeekFile(m_file, position)) return 0;
    return std::fread(out, 1, count, m_file);
}

std::size_t MemoryByteSource::ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) {
    if (position >= m_size) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - position));
    std::memcpy(out, m_bytes + position, n);
    return n;
}

bool IsEcmImage(const unsigned char* head, std::size_t size) {
    return size >= sizeof kMagic && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

EcmStream::EcmStream(std::unique_ptr<ByteSource> source) : m_source(std::move(source)) {
    unsigned char magic[4] = {};
    if (m_source->ReadAt(0, sizeof magic, magic) != sizeof magic || !IsEcmImage(magic, sizeof magic)) {
        m_error = "not an ECM image";
        return;
    }
    m_index.push_back({sizeof kMagic, 0});
    m_frontier = sizeof kMagic;
}

std::size_t EcmStream::ReadSource(std::uint64_t position, std::size_t count, unsigned char* out) {
    if (count >= kWindow / 2) return m_source->ReadAt(position, count, out);
    if (position < m_windowStart || position + count > m_windowStart + m_windowLength) {
        if (m_window.empty()) m_window.resize(kWindow);
        m_windowStart = position;
        m_windowLength = m_source->ReadAt(position, kWindow, m_window.data());
    }
    const std::uint64_t from = position - m_windowStart;
    if (from >= m_windowLength) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_windowLength - from));
    std::memcpy(out, m_window.data() + from, n);
    return n;
}

EcmStream::Parsed EcmStream::ParseRun(std::uint64_t header, std::uint64_t decoded, Run& run) {
    unsigned char bytes[5] = {};
    const std::size_t got = ReadSource(header, sizeof bytes, bytes);
    if (got == 0) {
        m_error = "the ECM stream is cut short: its end mark is missing";
        return Parsed::Broken;
    }
    std::uint64_t count = (bytes[0] >> 2) & 0x1F;
    int bits = 5;
    std::size_t used = 1;
    for (unsigned char c = bytes[0]; (c & 0x80) != 0; bits += 7) {
        if (used == sizeof bytes) {
            m_error = "an ECM run header at byte " + std::to_string(header) + " runs on past 5 bytes";
            return Parsed::Broken;
        }
        if (used == got) {
            m_error = "the ECM stream is cut short in a run header";
            return Parsed::Broken;
        }
        c = bytes[used++];
        count |= std::uint64_t{c & 0x7Fu} << bits;
    }
    if (count == kEndMark) {
        m_end = decoded;
        return Parsed::End;
    }
    if (count + 1 >= kCountLimit) {
        m_error = "the count of the ECM run at byte " + std::to_string(header) + " overflows";
        return Parsed::Broken;
    }
    run.header = header;
    run.payload = header + used;
    run.decoded = decoded;
    run.count = count + 1;
    run.type = static_cast<std::uint8_t>(bytes[0] & 3);
    const std::uint64_t packed = run.count * kShapes[run.type].packed;
    if (run.payload > m_source->Size() || packed > m_source->Size() - run.payload) {
        m_error = "the ECM stream is cut short in the run at byte " + std::to_string(header);
        return Parsed::Broken;
    }
    return Parsed::Run;
}

bool EcmStream::Locate(std::uint64_t position) {
    const auto endOf = [](const Run& run) { return run.decoded + run.count * kShapes[run.type].unpacked; };
    const auto nextOf = [](const Run& run) { return run.payload + run.count * kShapes[run.type].packed; };
    if (m_haveCurrent && position >= m_current.decoded && position < endOf(m_current)) return true;
    if (m_index.empty() || (m_end && position >= *m_end)) return false;

    // Start from the last index entry at or before position, or from the
    // run after the current one when that is nearer.
    const auto after = std::upper_bound(m_index.begin(), m_index.end(), position,
                                        [](std::uint64_t p, const Mark& mark) { return p < mark.decoded; });
    Mark from = *(after - 1);
    if (m_haveCurrent && endOf(m_current) <= position && endOf(m_current) >= from.decoded) {
        from = {nextOf(m_current), endOf(m_current)};
    }
    Run run;
    for (;;) {
        const Parsed parsed = ParseRun(from.header, from.decoded, run);
        if (parsed != Parsed::Run) return false;
        if (run.header > m_frontier) {
            m_frontier = run.header;
            if (run.decoded >= m_index.back().decoded + kIndexSpacing) m_index.push_back({run.header, run.decoded});
        }
        if (position < endOf(run)) {
            m_current = run;
            m_haveCurrent = true;
            return true;
        }
        from = {nextOf(run), endOf(run)};
    }
}

// Puts a sector of the run together in m_sector: the raw 2352 bytes, codes
// rebuilt by our own sector code. Types 2 and 3 unpack to bytes 16 on.
bool EcmStream::Rebuild(const Run& run, std::uint64_t sector) {
    const TypeShape& shape = kShapes[run.type];
    const std::uint64_t at = run.decoded + sector * shape.unpacked;
    if (m_sectorAt == at) return true;
    unsigned char payload[2352];
    if (ReadSource(run.payload + sector * shape.packed, shape.packed, payload) != shape.packed) {
        m_error = "the ECM image cannot be read";
        return false;
    }
    unsigned char* s = m_sector;
    std::memset(s, 0, sizeof m_sector);
    std::memcpy(s, kSyncPattern, sizeof kSyncPattern);
    if (run.type == 1) {
        std::memcpy(s + 12, payload, 3);
        s[15] = 1;
        std::memcpy(s + 16, payload + 3, 2048);
        WriteSectorCodes(s, SectorMode::Mode1);
    } else {
        // Mode 2: the header is not stored (it is left out of the parity);
        // the subheader is, once, and written twice.
        s[15] = 2;
        std::memcpy(s + 16, payload, 4);
        std::memcpy(s + 20, payload, 4);
        std::memcpy(s + 24, payload + 4, shape.packed - 4);
        const std::uint32_t edcAt = run.type == 2 ? 2072 : 2348;
        const std::uint32_t edc = ComputeEdc(s + 16, edcAt - 16);
        for (unsigned i = 0; i < 4; ++i) s[edcAt + i] = static_cast<unsigned char>(edc >> (8 * i));
        if (run.type == 2) {
            s[15] = 0;
            WriteSectorParity(s);
            s[15] = 2;
        }
    }
    m_sectorAt = at;
    return true;
}

std::size_t EcmStream::Unpack(const Run& run, std::uint64_t inRun, std::size_t count, unsigned char* out) {
    const TypeShape& shape = kShapes[run.type];
    if (run.type == 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, run.count - inRun));
        return ReadSource(run.payload + inRun, n, out);
    }
    const std::uint64_t sector = inRun / shape.unpacked;
    const auto within = static_cast<std::uint32_t>(inRun % shape.unpacked);
    const std::size_t n = std::min<std::size_t>(count, shape.unpacked - within);
    if (within >= shape.dataFrom && within + n <= shape.dataTo) {
        // User data alone: straight from the payload, nothing to rebuild.
        return ReadSource(run.payload + sector * shape.packed + shape.payloadOfData + (within - shape.dataFrom), n,
                          out);
    }
    if (!Rebuild(run, sector)) return 0;
    const std::uint32_t unpackedFrom = run.type == 1 ? 0 : 16;
    std::memcpy(out, m_sector + unpackedFrom + within, n);
    return n;
}

std::size_t EcmStream::Read(std::uint64_t position, std::size_t count, unsigned char* out) {
    std::size_t total = 0;
    while (total < count && Locate(position)) {
        const std::size_t got = Unpack(m_current, position - m_current.decoded, count - total, out + total);
        if (got == 0) break;
        total += got;
        position += got;
    }
    return total;
}

std::optional<std::uint64_t> EcmStream::Size() {
    // No run reaches this far: the walk goes on to the end mark or the break.
    if (!m_end) Locate(UINT64_MAX);
    return m_end;
}

EcmReader::EcmReader(std::unique_ptr<EcmStream> stream, std::uint64_t start, const SectorLayout& layout)
    : m_stream(std::move(stream)), m_start(start), m_sectorSize(layout.sectorSize), m_dataOffset(layout.dataOffset) {}

std::uint32_t EcmReader::Read(std::uint32_t offset, std::uint32_t count, void* buffer) {
    auto* out = static_cast<unsigned char*>(buffer);
    if (m_sectorSize == 2048) {
        return static_cast<std::uint32_t>(m_stream->Read(m_start + offset, count, out));
    }
    std::uint32_t total = 0;
    while (total < count) {
        const std::uint32_t at = offset + total;
        if (at < offset) break; // the logical space ends at 4 GiB
        const std::uint64_t sector = at / 2048;
        const std::uint32_t within = at % 2048;
        const std::uint32_t n = std::min(count - total, 2048 - within);
        const std::size_t got =
            m_stream->Read(m_start + sector * m_sectorSize + m_dataOffset + within, n, out + total);
        total += static_cast<std::uint32_t>(got);
        if (got < n) break;
    }
    return total;
}

} // namespace quarrow

namespace quarrow {
namespace {

constexpr unsigned char kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool SyncAt(EcmStream& stream, std::uint64_t position, unsigned char* header) {
    return stream.Read(position, 16, header) == 16 && std::memcmp(header, kSync, sizeof kSync) == 0;
}

} // namespace

std::optional<DataTrackSearch> ProbeEcm(const ImageProbe& probe) {
    if (!IsEcmImage(probe.head.data(), probe.head.size())) return std::nullopt;
    std::FILE* file = OpenFile(probe.path, "rb");
    DataTrackSearch search;
    if (file == nullptr) {
        search.error = probe.path + " cannot be opened";
        return search;
    }
    EcmStream stream(std::make_unique<FileByteSource>(file));
    DataTrack track;
    track.path = probe.path;
    track.kind = "ECM image";
    track.ecmPacked = true;
    // The unpacked image: raw sectors where sector 0 or 16 begins with the
    // sync pattern (a second one 2448 bytes on tells subchannel), else
    // plain sectors, recognised by the volume descriptor at sector 16.
    unsigned char header[16];
    track.layout = kPlainIsoLayout;
    bool raw = false;
    for (const std::uint64_t sector : {std::uint64_t{0}, std::uint64_t{16}}) {
        for (const std::uint32_t size : {kRawSectorSize, std::uint32_t{2448}}) {
            unsigned char next[16];
            if (!raw && SyncAt(stream, sector * size, header) && (header[15] == 1 || header[15] == 2) &&
                SyncAt(stream, (sector + 1) * size, next)) {
                track.layout = {size, 2048, header[15] == 1 ? 16u : 24u};
                raw = true;
            }
        }
    }
    unsigned char descriptor[6] = {};
    const std::uint64_t at = 16 * std::uint64_t{track.layout.sectorSize} + track.layout.dataOffset;
    track.recognised = raw || (stream.Read(at, sizeof descriptor, descriptor) == sizeof descriptor &&
                               std::memcmp(descriptor + 1, "CD001", 5) == 0);
    if (!stream.Error().empty()) {
        search.error = probe.path + " cannot be unpacked: " + stream.Error();
        return search;
    }
    search.track = std::move(track);
    return search;
}

} // namespace quarrow
