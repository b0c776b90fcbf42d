/*
 * Opens CHD images and gives random access to their unpacked bytes, and through that to the
 * 2048-byte user data of a data track. Reads of either kind go down through ChdImage::Read to
 * Hunk, which serves a hunk from a small cache or has Unpack rebuild it from the file. A failure
 * leaves its text in the image's m_error and comes back as a null pointer or a short count, which
 * ChdReader turns into zeros and a damage count. ProbeChd finds the track and its layout;
 * OpenChdReader later opens the path afresh from what ProbeChd recorded.
 */
#include "chd_image.h"

#include <algorithm>
#include <cstring>

#include "chd_codecs.h"
#include "descriptor_text.h"
#include "native_file.h"
#include "sector_checking_reader.h"
#include "sha1.h"

namespace quarrow {
namespace {

// Hunks kept unpacked: a few hundred KiB at chdman's default of 8 frames,
// 4 MiB at its largest hunks.
constexpr std::size_t kCacheBytes = 512 * 1024;
constexpr std::size_t kMinCachedHunks = 4;

// Names a hunk by the frames it covers, for error texts: with 19584-byte hunks (8 frames), hunk 3
// is "hunk 3 (frames 24 to 31)".
std::string SectorsOfHunk(const ChdHeader& header, std::uint32_t hunk) {
    const std::uint64_t frames = header.hunkBytes / kChdFrameSize;
    const std::uint64_t first = hunk * frames;
    return "hunk " + std::to_string(hunk) + " (frames " + std::to_string(first) + " to " +
           std::to_string(first + frames - 1) + ")";
}

std::unique_ptr<ChdImage> OpenPath(const std::string& path, std::string& error) {
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        error = path + " cannot be opened";
        return nullptr;
    }
    std::unique_ptr<ChdImage> image = ChdImage::Open(std::make_unique<FileByteSource>(file), error);
    // The reason from Open is spliced in after "but", so texts set there have to read as the rest
    // of a sentence, as "it is packed with ..." does.
    if (!image) error = path + " is a CHD image, but " + error;
    return image;
}

// Presents the unpacked image as a plain ByteSource: positions and Size count logical bytes,
// subcode included, not bytes of the CHD file.
class ChdBytes final : public ByteSource {
public:
    explicit ChdBytes(std::unique_ptr<ChdImage> image) : m_image(std::move(image)) {}
    std::size_t ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) override {
        return m_image->Read(position, count, out);
    }
    std::uint64_t Size() const override { return m_image->Header().logicalBytes; }

private:
    std::unique_ptr<ChdImage> m_image;
};

// Where the user data sit in the frames of a track of this type; nothing
// for one without them (audio, Form 2).
std::optional<SectorLayout> LayoutOfTrack(const ChdTrack& track, ChdImage& image, std::uint64_t start) {
    switch (track.type) {
    case ChdTrackType::Mode1:
    // Cooked sectors are stored from the start of the frame, so the user data begin at 0. The
    // stride is still the whole 2448-byte frame, which steps over the unused rest and the subcode.
    case ChdTrackType::Mode2Form1: return SectorLayout{kChdFrameSize, 2048, 0};
    case ChdTrackType::Mode2:
    // These sectors are stored without sync and header but with the 8-byte subheader, which comes
    // before the user data.
    case ChdTrackType::Mode2Mix: return SectorLayout{kChdFrameSize, 2048, 8};
    case ChdTrackType::Mode1Raw:
    case ChdTrackType::Mode2Raw: {
        // Types are often named wrong: the mode byte of the first sector tells.
        unsigned char header[16] = {};
        const bool read = image.Read(start, sizeof header, header) == sizeof header;
        // Byte 15 follows 12 bytes of sync and 3 of address. If the sector cannot be read, the
        // type in the metadata decides. Mode 1 data begin at 16; Mode 2 adds the 8-byte subheader,
        // hence 24.
        const bool mode2 = read ? header[15] == 2 : track.type == ChdTrackType::Mode2Raw;
        return SectorLayout{kChdFrameSize, 2048, mode2 ? 24u : 16u};
    }
    case ChdTrackType::Mode2Form2:
    case ChdTrackType::Audio: break;
    }
    return std::nullopt;
}

} // namespace

// Checks run from the header to the codecs, then the map and the tracks, and the image is built
// only once all have passed. The file is moved into it last, since the map and track readers still
// borrow it.
std::unique_ptr<ChdImage> ChdImage::Open(std::unique_ptr<ByteSource> file, std::string& error) {
    unsigned char head[kChdHeaderSize] = {};
    const std::size_t got = file->ReadAt(0, sizeof head, head);
    std::optional<ChdHeader> header = ParseChdHeader(head, got, file->Size(), error);
    if (!header) return nullptr;
    for (const std::uint32_t codec : header->compressors) {
        if (codec != 0 && !IsChdCdCodec(codec)) {
            error = "it is packed with " + ChdCodecName(codec) + ", which is not one of the CD codecs read here";
            return nullptr;
        }
    }
    if (header->Compressed() && !ChdCodecsAvailable()) {
        error = ChdUnreadHere();
        return nullptr;
    }
    std::optional<std::vector<ChdHunk>> hunks = ReadChdMap(*file, *header, error);
    if (!hunks) return nullptr;
    std::optional<std::vector<ChdTrack>> tracks = ReadChdTracks(*file, *header, error);
    if (!tracks) return nullptr;
    std::unique_ptr<ChdImage> image(new ChdImage);
    image->m_file = std::move(file);
    image->m_header = *header;
    image->m_hunks = *std::move(hunks);
    image->m_tracks = *std::move(tracks);
    // 19584-byte hunks give 524288 / 19584 = 26 slots; above 128 KiB a hunk, the minimum of 4
    // takes over. Hunk keeps a pointer to a slot across nested calls, so the cache must not be
    // resized while one is running.
    image->m_cache.resize(std::max(kMinCachedHunks, kCacheBytes / header->hunkBytes));
    return image;
}

// Fills out with exactly hunkBytes bytes, or returns false with m_error set, in which case out may
// be partly written. The index must be within m_hunks; Hunk checks that before calling.
bool ChdImage::Unpack(std::uint32_t index, unsigned char* out) {
    const ChdHunk& hunk = m_hunks[index];
    const std::size_t size = m_header.hunkBytes;
    switch (hunk.kind) {
    case ChdHunkKind::Zeros: std::memset(out, 0, size); return true;
    case ChdHunkKind::Parent:
        m_error = SectorsOfHunk(m_header, index) + " lies in a parent CHD";
        return false;
    case ChdHunkKind::Self: {
        // The map holds references to earlier hunks only: the chain ends.
        const unsigned char* same = Hunk(static_cast<std::uint32_t>(hunk.offset));
        if (same == nullptr) return false;
        std::memmove(out, same, size);
        // Leaves before the CRC test below: the hunk referred to passed its own test, if it has
        // one, when it was unpacked.
        return true;
    }
    case ChdHunkKind::Uncompressed:
        if (m_file->ReadAt(hunk.offset, size, out) != size) {
            m_error = SectorsOfHunk(m_header, index) + " cannot be read";
            return false;
        }
        break;
    case ChdHunkKind::Codec: {
        m_packed.resize(hunk.length);
        std::string why;
        if (m_file->ReadAt(hunk.offset, hunk.length, m_packed.data()) != hunk.length) {
            m_error = SectorsOfHunk(m_header, index) + " cannot be read";
            return false;
        }
        if (!UnpackChdHunk(m_header.compressors[hunk.codec], m_packed.data(), m_packed.size(), out, size, why)) {
            m_error = SectorsOfHunk(m_header, index) + " does not unpack: " + why;
            return false;
        }
        break;
    }
    }
    if (hunk.hasCrc && ChdCrc16(out, size) != hunk.crc) {
        m_error = SectorsOfHunk(m_header, index) + " does not match its CRC: the image is damaged there";
        return false;
    }
    return true;
}

// Returns the unpacked hunk from the cache, replacing the least recently used slot on a miss. The
// pointer stays the cache's, and a later call may reuse its slot, so callers copy or hash the
// bytes before asking for another hunk.
const unsigned char* ChdImage::Hunk(std::uint32_t index) {
    if (index >= m_hunks.size()) {
        m_error = "hunk " + std::to_string(index) + " lies past the end of the image";
        return nullptr;
    }
    Cached* slot = &m_cache.front();
    for (Cached& cached : m_cache) {
        if (cached.hunk == index) {
            cached.used = ++m_clock;
            return cached.bytes.data();
        }
        if (cached.used < slot->used) slot = &cached;
    }
    // A self reference may fill another slot meanwhile: take this one first.
    slot->hunk = UINT32_MAX;
    // Marked as newest before unpacking, so a nested call prefers the other slots. The buffer is
    // also held in a local, so even a chain of references long enough to come round to this slot
    // cannot overwrite it.
    slot->used = ++m_clock;
    std::vector<unsigned char> bytes = std::move(slot->bytes);
    bytes.resize(m_header.hunkBytes);
    if (!Unpack(index, bytes.data())) {
        // The slot keeps its buffer but holds no hunk, and a use of 0 puts it first in line for
        // replacement. Failures are not cached: asking again unpacks again.
        slot->used = 0;
        slot->bytes = std::move(bytes);
        return nullptr;
    }
    slot->bytes = std::move(bytes);
    slot->hunk = index;
    return slot->bytes.data();
}

// Copies across hunk borders: with 19584-byte hunks, 1000 bytes from position 19000 take 584 from
// hunk 0 and 416 from hunk 1. A count below the one asked for means the logical end or a hunk that
// failed.
std::size_t ChdImage::Read(std::uint64_t position, std::size_t count, unsigned char* out) {
    std::size_t total = 0;
    while (total < count && position < m_header.logicalBytes) {
        const auto index = static_cast<std::uint32_t>(position / m_header.hunkBytes);
        const std::size_t within = static_cast<std::size_t>(position % m_header.hunkBytes);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
            {count - total, m_header.hunkBytes - within, m_header.logicalBytes - position}));
        const unsigned char* hunk = Hunk(index);
        if (hunk == nullptr) break;
        std::memcpy(out + total, hunk + within, n);
        total += n;
        position += n;
    }
    return total;
}

ChdReader::ChdReader(std::unique_ptr<ChdImage> image, std::uint64_t start, const SectorLayout& layout,
                     std::uint64_t sectors)
    : m_image(std::move(image)), m_start(start), m_layout(layout), m_end(sectors * 2048) {}

// Maps an offset in the joined user data to the frames. With 2448-byte frames, data at 16 and
// m_start 0, offset 5000 is byte 904 of sector 2, read from 2 * 2448 + 16 + 904 = 5816.
std::uint32_t ChdReader::Read(std::uint32_t offset, std::uint32_t count, void* buffer) {
    auto* out = static_cast<unsigned char*>(buffer);
    if (offset >= m_end) return 0;
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_end - offset));
    std::uint32_t total = 0;
    while (total < count) {
        const std::uint32_t at = offset + total;
        const std::uint64_t sector = at / 2048;
        const std::uint32_t within = at % 2048;
        const std::uint32_t n = std::min(count - total, 2048 - within);
        const std::uint64_t from = m_start + sector * m_layout.sectorSize + m_layout.dataOffset + within;
        if (m_image->Read(from, n, out + total) != n) {
            // The whole piece is cleared, including any bytes that did arrive, and the read goes
            // on. Damage thus shows in TakeSectorChecks, not in the count returned.
            std::memset(out + total, 0, n);
            // A sector read in several small pieces in a row is counted once, as only the last
            // failing sector is remembered.
            if (sector != m_lastDamaged) {
                if (m_checks.damaged++ == 0) {
                    m_checks.firstDamaged = static_cast<std::uint32_t>(sector);
                    m_checks.firstFault = SectorFault::Unpacked;
                }
                m_lastDamaged = sector;
            }
        }
        total += n;
    }
    return total;
}

SectorChecks ChdReader::TakeSectorChecks() {
    const SectorChecks checks = m_checks;
    m_checks = {};
    // No sector has this number, so a sector that fails again after this call is counted in the
    // next report.
    m_lastDamaged = UINT64_MAX;
    return checks;
}

std::unique_ptr<ByteSource> OpenChdBytes(const std::string& path, std::string& error) {
    std::unique_ptr<ChdImage> image = OpenPath(path, error);
    if (!image) return nullptr;
    return std::make_unique<ChdBytes>(std::move(image));
}

// Without hunk CRCs, only a sector's own codes can show damage. Offsets of 16 or more come from
// the raw types, whose frames hold the full 2352-byte sector with those codes; layouts at 0 or 8
// lack its header.
bool ChdSectorsJudgedByCodes(const DataTrack& track) {
    return track.chdPacked && !track.chdHunkCrcs && track.layout.dataOffset >= 16;
}

std::unique_ptr<FileReader> OpenChdReader(const DataTrack& track, SectorReading reading) {
    std::string error;
    std::unique_ptr<ChdImage> image = OpenPath(track.path, error);
    if (!image) return nullptr;
    if (reading == SectorReading::Checked && ChdSectorsJudgedByCodes(track)) {
        return std::make_unique<SectorCheckingReader>(track.layout, std::make_unique<ChdBytes>(std::move(image)),
                                                      track.start, track.sectors, std::nullopt);
    }
    return std::make_unique<ChdReader>(std::move(image), track.start, track.layout, track.sectors);
}

// Unpacks each hunk in order, which also tests the CRCs the map keeps, and hashes the result
// against the header's SHA-1. A stop request is looked at before every hunk and leaves why
// untouched.
ChdCheck CheckChdFile(const std::string& path, const std::function<bool()>& stopRequested, std::string& why) {
    std::unique_ptr<ChdImage> image = OpenPath(path, why);
    if (!image) return ChdCheck::Damaged;
    const ChdHeader& header = image->Header();
    Sha1 sha1;
    std::uint64_t left = header.logicalBytes;
    for (std::uint32_t i = 0; i < header.hunkCount; ++i) {
        if (stopRequested && stopRequested()) return ChdCheck::Stopped;
        const unsigned char* hunk = image->Hunk(i);
        if (hunk == nullptr) {
            why = path + ": " + image->Error();
            return ChdCheck::Damaged;
        }
        // The last hunk may reach past the logical end, and only the bytes before it are hashed:
        // of 20000 logical bytes in 19584-byte hunks, the second hunk adds 416.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, header.hunkBytes));
        sha1.Add(hunk, n);
        left -= n;
    }
    // chdman keeps no SHA-1 of an image it stores uncompressed.
    const bool kept = std::any_of(header.rawSha1.begin(), header.rawSha1.end(), [](unsigned char b) { return b != 0; });
    if (kept && sha1.Finish() != header.rawSha1) {
        why = "the SHA-1 of the unpacked frames of " + path +
              " does not match the one its header keeps: the image is damaged";
        return ChdCheck::Damaged;
    }
    return ChdCheck::Sound;
}

// Takes the first track with user data. No result means the file is not a CHD, while a result
// without a track means it is one that cannot be used, with error saying why.
std::optional<DataTrackSearch> ProbeChd(const ImageProbe& probe) {
    if (!IsChdImage(probe.head.data(), probe.head.size())) return std::nullopt;
    DataTrackSearch search;
    std::unique_ptr<ChdImage> image = OpenPath(probe.path, search.error);
    if (!image) return search;
    for (const ChdTrack& track : image->Tracks()) {
        const std::uint32_t skipped = track.pregapStored ? track.pregap : 0;
        // Only a pregap held in the hunks is skipped. With firstFrame 1000, a stored pregap of 150
        // and 5150 frames, the data start at 1150 * 2448 = 2815200 and run for 5000 sectors.
        const std::uint64_t start = (track.firstFrame + skipped) * kChdFrameSize;
        const std::optional<SectorLayout> layout = LayoutOfTrack(track, *image, start);
        // A track of no sectors past its pregap holds no data to read.
        if (!layout || track.frames <= skipped) continue;
        DataTrack found;
        found.path = probe.path;
        found.kind = "CHD image";
        found.chdPacked = true;
        found.chdHunkCrcs = image->Header().Compressed();
        found.start = start;
        found.layout = *layout;
        found.sectors = track.frames - skipped;
        found.number = track.number;
        if (track.number != 1) {
            found.notes.push_back("the data track is track " + std::to_string(track.number) + " of " + probe.path);
        }
        search.track = std::move(found);
        return search;
    }
    search.error = probe.path + " is a CHD image, but its tracks hold no data track (" +
                   std::to_string(image->Tracks().size()) + " of audio or Mode 2 Form 2)";
    return search;
}

} // namespace quarrow
