#include "ecm_image.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "descriptor_text.h"
#include "edc.h"
#include "native_file.h"
#include "sector_check.h"
#include "sector_layout_detect.h"
#include "sector_parity.h"
#include "side_by_side.h"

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

// The length of a literal run whose header, at bytes, is one byte and whose
// payload lies within the available bytes after it; 0 for any other run.
// Nothing of such a run needs checking: a stream of one-byte runs is all
// of them.
std::uint64_t ShortLiteral(const unsigned char* bytes, std::size_t available) {
    if (available < 2 || (bytes[0] & 0x83) != 0) return 0;
    const std::uint64_t length = ((bytes[0] >> 2) & 0x1Fu) + 1u;
    return length < available ? length : 0;
}

} // namespace

bool IsEcmImage(const unsigned char* head, std::size_t size) {
    return size >= sizeof kMagic && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

EcmStream::EcmStream(std::unique_ptr<ByteSource> source) : m_source(std::move(source)) {
    unsigned char magic[4] = {};
    if (m_source->ReadAt(0, sizeof magic, magic) != sizeof magic || !IsEcmImage(magic, sizeof magic)) {
        m_error = "not an ECM image";
        return;
    }
    m_sourceSize = m_source->Size();
    m_index.push_back({sizeof kMagic, 0});
    m_frontier = sizeof kMagic;
}

EcmStream::EcmStream(std::unique_ptr<ByteSource> source, const EcmStream& walked)
    : m_source(std::move(source)), m_sourceSize(m_source->Size()), m_index(walked.m_index),
      m_frontier(walked.m_frontier), m_end(walked.m_end), m_checksumAt(walked.m_checksumAt),
      m_error(walked.m_error) {}

void EcmStream::FillWindow(std::uint64_t position) {
    if (m_window.empty()) m_window.resize(kWindow);
    m_windowStart = position;
    m_windowLength = m_source->ReadAt(position, kWindow, m_window.data());
}

std::size_t EcmStream::ReadSource(std::uint64_t position, std::size_t count, unsigned char* out) {
    if (count >= kWindow / 2) return m_source->ReadAt(position, count, out);
    std::size_t available = 0;
    const unsigned char* bytes = Window(position, count, available);
    const std::size_t n = std::min(count, available);
    std::memcpy(out, bytes, n);
    return n;
}

EcmStream::Parsed EcmStream::ParseRun(std::uint64_t header, std::uint64_t decoded, Run& run) {
    // Straight from the window: a stream of one-byte runs meets a header
    // for every byte.
    constexpr std::size_t kLongest = 5;
    std::size_t got = 0;
    const unsigned char* bytes = Window(header, kLongest, got);
    if (const std::uint64_t length = ShortLiteral(bytes, got)) {
        run = {header, header + 1, decoded, length, 0};
        return Parsed::Run;
    }
    got = std::min(got, kLongest);
    if (got == 0) {
        m_error = "the ECM stream is cut short: its end mark is missing";
        return Parsed::Broken;
    }
    std::uint64_t count = (bytes[0] >> 2) & 0x1F;
    int bits = 5;
    std::size_t used = 1;
    for (unsigned char c = bytes[0]; (c & 0x80) != 0; bits += 7) {
        if (used == kLongest) {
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
        m_checksumAt = header + used;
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
    if (run.payload > m_sourceSize || packed > m_sourceSize - run.payload) {
        m_error = "the ECM stream is cut short in the run at byte " + std::to_string(header);
        return Parsed::Broken;
    }
    return Parsed::Run;
}

void EcmStream::Met(const Run& run) {
    if (run.header <= m_frontier) return;
    m_frontier = run.header;
    if (run.decoded >= m_index.back().decoded + kIndexSpacing) m_index.push_back({run.header, run.decoded});
}

bool EcmStream::Locate(std::uint64_t position) {
    const auto endOf = [](const Run& run) { return run.decoded + run.count * kShapes[run.type].unpacked; };
    const auto nextOf = [](const Run& run) { return run.payload + run.count * kShapes[run.type].packed; };
    if (m_haveCurrent && position >= m_current.decoded && position < endOf(m_current)) return true;
    if (m_index.empty() || (m_end && position >= *m_end)) return false;

    // Start from the run after the current one when reading goes on in
    // order or that is nearer, else from the last index entry at or before
    // position.
    Mark from;
    if (m_haveCurrent && endOf(m_current) == position) {
        from = {nextOf(m_current), position};
    } else {
        const auto after = std::upper_bound(m_index.begin(), m_index.end(), position,
                                            [](std::uint64_t p, const Mark& mark) { return p < mark.decoded; });
        from = *(after - 1);
        if (m_haveCurrent && endOf(m_current) <= position && endOf(m_current) >= from.decoded) {
            from = {nextOf(m_current), endOf(m_current)};
        }
    }
    Run run;
    for (;;) {
        const Parsed parsed = ParseRun(from.header, from.decoded, run);
        if (parsed != Parsed::Run) return false;
        Met(run);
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

std::size_t EcmStream::ReadLiterals(std::uint64_t position, std::size_t count, unsigned char* out) {
    Run& run = m_current;
    std::size_t done = 0;
    for (;;) {
        const std::uint64_t inRun = position + done - run.decoded;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, run.count - inRun));
        const std::size_t got = ReadSource(run.payload + inRun, n, out + done);
        done += got;
        if (got < n || done == count) return done;
        // The next run, where it is a short literal one too: taken on here,
        // with no search. Anything else is left to Locate.
        const std::uint64_t header = run.payload + run.count;
        std::size_t available = 0;
        const unsigned char* bytes = Window(header, 2, available);
        const std::uint64_t length = ShortLiteral(bytes, available);
        if (length == 0) return done;
        run = {header, header + 1, run.decoded + run.count, length, 0};
        Met(run);
    }
}

std::size_t EcmStream::Read(std::uint64_t position, std::size_t count, unsigned char* out) {
    std::size_t total = 0;
    while (total < count && Locate(position)) {
        // Literal runs in bulk: an ECM of one-byte runs holds nothing else.
        const std::size_t got =
            m_current.type == 0 ? ReadLiterals(position, count - total, out + total)
                                : Unpack(m_current, position - m_current.decoded, count - total, out + total);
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

std::optional<std::uint32_t> EcmStream::EdcOf(std::uint64_t from, std::uint64_t to,
                                              const std::function<bool()>& stopRequested) {
    if (!m_error.empty()) return std::nullopt;
    constexpr std::size_t kBlock = 256 * 1024;
    std::vector<unsigned char> block(kBlock);
    std::uint32_t edc = 0;
    for (std::uint64_t at = from; at < to;) {
        if (stopRequested && stopRequested()) return std::nullopt;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, to - at));
        const std::size_t got = Read(at, wanted, block.data());
        if (got < wanted) {
            if (m_error.empty()) m_error = "the ECM image cannot be read";
            return std::nullopt;
        }
        at += got;
        if (got < 4) {
            edc = EdcByTables(edc, block.data(), got);
            continue;
        }
        // The register takes each byte xored into it, so the EDC so far
        // xored into the block's first four bytes carries on from it, and
        // the fastest method (which starts from 0) can take the block.
        for (unsigned i = 0; i < 4; ++i) block[i] = static_cast<unsigned char>(block[i] ^ (edc >> (8 * i)));
        edc = ComputeEdc(block.data(), got);
    }
    return edc;
}

std::optional<std::uint32_t> EcmStream::StoredChecksum() {
    if (!Size()) return std::nullopt;
    unsigned char stored[4];
    if (ReadSource(m_checksumAt, sizeof stored, stored) != sizeof stored) {
        m_error = "the ECM stream ends before the checksum that follows its end mark";
        return std::nullopt;
    }
    return std::uint32_t{stored[0]} | std::uint32_t{stored[1]} << 8 | std::uint32_t{stored[2]} << 16 |
           std::uint32_t{stored[3]} << 24;
}

EcmStream::Checksum EcmStream::CheckChecksum(const std::function<bool()>& stopRequested) {
    const std::optional<std::uint32_t> expected = StoredChecksum();
    if (!expected) return Checksum::Broken;
    const std::optional<std::uint32_t> edc = EdcOf(0, *m_end, stopRequested);
    if (!edc) return m_error.empty() ? Checksum::Stopped : Checksum::Broken;
    return *expected == *edc ? Checksum::Matches : Checksum::Differs;
}

EcmReader::EcmReader(std::unique_ptr<EcmStream> stream, std::uint64_t start, const SectorLayout& layout,
                     std::uint64_t sectors)
    : m_stream(std::move(stream)), m_start(start), m_sectorSize(layout.sectorSize), m_dataOffset(layout.dataOffset),
      m_end(sectors == 0 ? UINT64_MAX : sectors * 2048) {}

std::uint32_t EcmReader::Read(std::uint32_t offset, std::uint32_t count, void* buffer) {
    auto* out = static_cast<unsigned char*>(buffer);
    // The track ends where its descriptor says: what follows is another's.
    if (offset >= m_end) return 0;
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_end - offset));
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

// The unpacked bytes, for the layout search.
class UnpackedBytes : public ByteSource {
public:
    UnpackedBytes(EcmStream& stream, std::uint64_t size) : m_stream(stream), m_size(size) {}
    std::size_t ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) override {
        return m_stream.Read(position, count, out);
    }
    std::uint64_t Size() const override { return m_size; }

private:
    EcmStream& m_stream;
    std::uint64_t m_size;
};

// The same, holding its stream.
class OwnedUnpackedBytes final : public UnpackedBytes {
public:
    OwnedUnpackedBytes(std::unique_ptr<EcmStream> stream, std::uint64_t size)
        : UnpackedBytes(*stream, size), m_owned(std::move(stream)) {}

private:
    std::unique_ptr<EcmStream> m_owned;
};

} // namespace

std::unique_ptr<ByteSource> OpenEcmBytes(const std::string& path, std::string& error) {
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        error = path + " cannot be opened";
        return nullptr;
    }
    auto stream = std::make_unique<EcmStream>(std::make_unique<FileByteSource>(file));
    const std::optional<std::uint64_t> size = stream->Size();
    if (!size) {
        error = path + " cannot be unpacked: " + stream->Error();
        return nullptr;
    }
    return std::make_unique<OwnedUnpackedBytes>(std::move(stream), *size);
}

namespace {

// The parts' EDCs from 0, combined in order into the whole stream's.
struct PartsChecked {
    std::optional<std::uint32_t> edc;
    std::string error; // why a part could not be read; empty when stopped
};

PartsChecked CheckInParts(const std::string& path, EcmStream& walked, std::uint64_t size, unsigned parts,
                          const std::function<bool()>& stopRequested) {
    std::vector<std::unique_ptr<EcmStream>> readers;
    for (unsigned i = 1; i < parts; ++i) {
        std::FILE* file = OpenFile(path, "rb");
        if (file == nullptr) return {std::nullopt, path + " cannot be opened"};
        readers.push_back(std::make_unique<EcmStream>(std::make_unique<FileByteSource>(file), walked));
    }
    // A stop, or a part that failed, ends every part at its next block.
    std::atomic<bool> ending{false};
    std::vector<std::optional<std::uint32_t>> edcs(parts);
    RunSideBySide(parts, [&](std::size_t part) {
        EcmStream& reader = part == 0 ? walked : *readers[part - 1];
        const auto end = [&] {
            if (part == 0 && stopRequested && stopRequested()) ending = true;
            return ending.load();
        };
        edcs[part] = reader.EdcOf(size * part / parts, size * (part + 1) / parts, end);
        if (!edcs[part]) ending = true;
    });
    PartsChecked checked;
    for (unsigned part = 0; part < parts; ++part) {
        const std::string& error = part == 0 ? walked.Error() : readers[part - 1]->Error();
        if (!error.empty()) return {std::nullopt, error};
    }
    for (unsigned part = 0; part < parts; ++part) {
        if (!edcs[part]) return {};
        const std::uint64_t length = size * (part + 1) / parts - size * part / parts;
        checked.edc = part == 0 ? *edcs[part] : CombineEdc(*checked.edc, *edcs[part], length);
    }
    return checked;
}

} // namespace

EcmStream::Checksum CheckEcmFile(const std::string& path, const std::function<bool()>& stopRequested,
                                 std::string& why, unsigned parts) {
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        why = path + " cannot be opened";
        return EcmStream::Checksum::Broken;
    }
    EcmStream stream(std::make_unique<FileByteSource>(file));
    const std::optional<std::uint32_t> expected = stream.StoredChecksum();
    if (!expected) {
        why = path + " cannot be unpacked: " + stream.Error();
        return EcmStream::Checksum::Broken;
    }
    const std::uint64_t size = *stream.Size();
    if (parts == 0) {
        constexpr std::uint64_t kSmallestPart = 32 << 20;
        const std::uint64_t most = std::max<std::uint64_t>(1, size / kSmallestPart);
        parts = static_cast<unsigned>(std::min<std::uint64_t>({UsableProcessors(), 8, most}));
    }
    const PartsChecked checked = CheckInParts(path, stream, size, parts, stopRequested);
    if (!checked.error.empty()) {
        why = path + " cannot be unpacked: " + checked.error;
        return EcmStream::Checksum::Broken;
    }
    if (!checked.edc) return EcmStream::Checksum::Stopped;
    if (*checked.edc != *expected) {
        why = "the checksum at the end of " + path +
              " does not match its unpacked bytes: the image is damaged, in a place no sector code tells";
        return EcmStream::Checksum::Differs;
    }
    return EcmStream::Checksum::Matches;
}

std::optional<DataTrackSearch> ProbeEcm(const ImageProbe& probe) {
    if (!IsEcmImage(probe.head.data(), probe.head.size())) {
        // Named .ecm but without its mark: a stream spoilt at its start,
        // whose packed bytes read as sectors would give wrong files.
        if (!HasExtension(probe.path, ".ecm")) return std::nullopt;
        DataTrackSearch refused;
        refused.error = probe.path + " is named as an ECM image but does not begin with ECM's mark: it is damaged";
        return refused;
    }
    std::FILE* file = OpenFile(probe.path, "rb");
    DataTrackSearch search;
    if (file == nullptr) {
        search.error = probe.path + " cannot be opened";
        return search;
    }
    EcmStream stream(std::make_unique<FileByteSource>(file));
    // The walk to the end mark reads every run header, so a broken one is
    // told here, in the stream's own words.
    const std::optional<std::uint64_t> size = stream.Size();
    DetectedLayout detected;
    if (size) {
        UnpackedBytes bytes(stream, *size);
        detected = DetectSectorLayout(bytes);
    }
    if (!stream.Error().empty()) {
        search.error = probe.path + " cannot be unpacked: " + stream.Error();
        return search;
    }
    if (!detected.recognised) {
        search.error = probe.path +
                       " is an ECM image, but its unpacked bytes hold neither raw sectors nor an ISO 9660 "
                       "volume descriptor";
        return search;
    }
    DataTrack track;
    track.path = probe.path;
    track.kind = "ECM image";
    track.ecmPacked = true;
    track.start = detected.start;
    track.layout = detected.layout;
    if (detected.start != 0) {
        track.notes.push_back("the data track begins " + std::to_string(detected.start) +
                              " bytes into the unpacked image of " + probe.path);
    }
    search.track = std::move(track);
    return search;
}

} // namespace quarrow
