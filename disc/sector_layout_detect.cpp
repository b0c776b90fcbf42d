#include "sector_layout_detect.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "file_closer.h"
#include "native_file.h"
#include "sector_check.h"

namespace quarrow {
namespace {

constexpr unsigned char kSyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::uint32_t kStrides[] = {2352, 2448};
constexpr std::uint64_t kDescriptorSector = 16;
// Sectors sampled: the first ones, where a data track surely is, and as
// many spread over the rest of the file.
constexpr std::uint64_t kLeadingSamples = 32;
constexpr std::uint64_t kSpreadSamples = 32;
// Candidate positions of the first sync pattern looked at.
constexpr int kMaxCandidates = 4;

bool ReadAt(ByteSource& file, std::uint64_t position, unsigned char* out, std::size_t count) {
    return file.ReadAt(position, count, out) == count;
}

// One wrong byte is damage; more is not a sync pattern.
bool LooksLikeSync(const unsigned char* bytes) {
    int wrong = 0;
    for (std::size_t i = 0; i < sizeof kSyncPattern; ++i) wrong += bytes[i] != kSyncPattern[i];
    return wrong <= 1;
}

int FromBcd(unsigned char value) {
    const int high = value >> 4;
    const int low = value & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// The sector index a header's address names (address 150 is sector 0);
// negative when it is no address.
std::int64_t IndexOfAddress(const unsigned char* header) {
    const int minutes = FromBcd(header[12]);
    const int seconds = FromBcd(header[13]);
    const int frames = FromBcd(header[14]);
    if (minutes < 0 || seconds < 0 || seconds > 59 || frames < 0 || frames > 74) return -1;
    return (std::int64_t{minutes} * 60 + seconds) * 75 + frames - kAddressOfSectorZero;
}

std::vector<std::uint64_t> SampleSectors(std::uint64_t sectors) {
    std::vector<std::uint64_t> samples;
    for (std::uint64_t i = 0; i < std::min(sectors, kLeadingSamples); ++i) samples.push_back(i);
    if (sectors > kLeadingSamples) {
        const std::uint64_t rest = sectors - kLeadingSamples;
        const std::uint64_t step = std::max<std::uint64_t>(1, rest / kSpreadSamples);
        for (std::uint64_t i = kLeadingSamples + step / 2; i < sectors && samples.size() < kLeadingSamples + kSpreadSamples;
             i += step) {
            samples.push_back(i);
        }
    }
    return samples;
}

struct Candidate {
    std::uint64_t start;
    std::uint32_t stride;
    int syncs = 0;
    int addresses = 0;
    int bonus = 0;
    int sampled = 0;
    bool descriptor = false; // its volume descriptor lies where a raw image of this stride holds it

    int Score() const { return syncs + addresses + bonus; }
};

// A start whose volume descriptor lies at its sector 16 beats any without:
// a track behind a few audio sectors has headers that number it from the
// disc's start, so the disc's start scores as well on syncs and addresses.
bool Better(const Candidate& a, const Candidate& b) {
    if (a.descriptor != b.descriptor) return a.descriptor;
    return a.Score() > b.Score();
}

void Score(ByteSource& file, std::uint64_t size, Candidate& candidate) {
    const std::uint64_t sectors = (size - candidate.start) / candidate.stride;
    for (const std::uint64_t sector : SampleSectors(sectors)) {
        unsigned char header[16];
        if (!ReadAt(file, candidate.start + sector * candidate.stride, header, sizeof header)) continue;
        ++candidate.sampled;
        if (!LooksLikeSync(header)) continue;
        ++candidate.syncs;
        // A header naming the sector where this start puts it is a second witness.
        if (IndexOfAddress(header) == static_cast<std::int64_t>(sector)) ++candidate.addresses;
    }
    // A file that holds whole sectors of this stride from the start.
    if ((size - candidate.start) % candidate.stride == 0) ++candidate.bonus;
}

// Each place in [0, limit) where pattern begins with `needed` bytes from it
// below limit, in order, handed to found(position, bytes) until it returns
// false. The file is read a piece at a time into one small buffer: a
// search that ends early (most do) reads little, and a long one never
// claims megabytes of fresh memory, whose first touch costs more than the
// reading itself.
template <typename Found>
void ScanFor(ByteSource& file, std::uint64_t limit, const unsigned char* pattern, std::size_t patternLength,
             std::size_t needed, Found found) {
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<unsigned char> piece(kPiece);
    // Pieces overlap by needed - 1 bytes, so a match across a seam is seen
    // whole in the later piece; each piece owns the matches that begin
    // before its overlap.
    for (std::uint64_t at = 0; at < limit;) {
        const std::size_t length =
            file.ReadAt(at, static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, limit - at)), piece.data());
        if (length < needed) return;
        const bool last = at + length >= limit || length < kPiece;
        const unsigned char* const begin = piece.data();
        const unsigned char* const end = begin + length;
        const unsigned char* const owned = end - (needed - 1);
        for (const unsigned char* match = begin;
             (match = std::search(match, end, pattern, pattern + patternLength)) < owned; ++match) {
            if (!found(at + static_cast<std::uint64_t>(match - begin), match)) return;
        }
        if (last) return;
        at += length - (needed - 1);
    }
}

// A sync pattern found, with the header behind it.
struct Sync {
    std::uint64_t position;
    unsigned char header[16];
};

// The first sync patterns in [0, limit).
std::vector<Sync> FindSyncs(ByteSource& file, std::uint64_t limit) {
    std::vector<Sync> found;
    ScanFor(file, limit, kSyncPattern, sizeof kSyncPattern, sizeof Sync::header,
            [&found](std::uint64_t position, const unsigned char* bytes) {
                Sync sync{position, {}};
                std::memcpy(sync.header, bytes, sizeof sync.header);
                found.push_back(sync);
                return found.size() < kMaxCandidates;
            });
    return found;
}

// The primary volume descriptor: type 1, "CD001", version 1.
bool IsDescriptorAt(const unsigned char* bytes) {
    return bytes[0] == 1 && std::memcmp(bytes + 1, "CD001", 5) == 0 && bytes[6] == 1;
}

bool HasDescriptorAt(ByteSource& file, std::uint64_t position) {
    unsigned char bytes[7];
    return ReadAt(file, position, bytes, sizeof bytes) && IsDescriptorAt(bytes);
}

} // namespace

std::optional<SectorMode> DetectSectorMode(std::FILE* file, std::uint64_t size, std::uint64_t start,
                                           std::uint32_t sectorSize) {
    OpenFileSource source(file, size);
    return DetectSectorMode(source, start, sectorSize);
}

std::optional<SectorMode> DetectSectorMode(ByteSource& file, std::uint64_t start, std::uint32_t sectorSize) {
    const std::uint64_t size = file.Size();
    if (size <= start) return std::nullopt;
    int codes[3] = {};     // votes of sectors whose codes hold under a mode
    int modeBytes[3] = {}; // votes of mode bytes, where no codes tell
    std::vector<unsigned char> raw(sectorSize);
    unsigned char copy[kRawSectorSize];
    for (const std::uint64_t sector : SampleSectors((size - start) / sectorSize)) {
        if (!ReadAt(file, start + sector * sectorSize, raw.data(), raw.size()) || !LooksLikeSync(raw.data())) continue;
        bool told = false;
        // Codes of zeros tell nothing: over data of zeros they hold in
        // either mode, and the header is then all that would decide.
        const bool zeroCodes = std::all_of(raw.begin() + 2064, raw.begin() + kRawSectorSize,
                                           [](unsigned char byte) { return byte == 0; });
        for (const SectorMode mode : {SectorMode::Mode1, SectorMode::Mode2}) {
            if (zeroCodes) break;
            std::memcpy(copy, raw.data(), sizeof copy);
            // Codes of zeros are taken as absent here, never as a hole: they
            // tell nothing of the mode.
            const SectorVerdict verdict =
                CheckSector(copy, static_cast<std::uint32_t>(sector), mode, SectorContext{ImageCodes::Absent, {}});
            // Codes that hold (an address off by a track's place on the disc
            // included) tell the mode; absent codes tell nothing.
            const bool holds = verdict.kind == SectorKind::Intact || verdict.kind == SectorKind::Repairable ||
                               (verdict.kind == SectorKind::Damaged && verdict.fault == SectorFault::Address);
            if (holds) {
                ++codes[static_cast<int>(mode)];
                told = true;
                break;
            }
        }
        if (!told && (raw[15] == 1 || raw[15] == 2)) ++modeBytes[raw[15]];
    }
    if (codes[1] != codes[2]) return codes[1] > codes[2] ? SectorMode::Mode1 : SectorMode::Mode2;
    if (modeBytes[1] == modeBytes[2]) return std::nullopt;
    return modeBytes[2] > modeBytes[1] ? SectorMode::Mode2 : SectorMode::Mode1;
}

SectorLayout RawLayoutOf(std::uint32_t stride, SectorMode mode) {
    const bool mode1 = mode == SectorMode::Mode1;
    if (stride == kRawSectorSize) return mode1 ? kRawMode1Layout : kRawMode2Form1Layout;
    return mode1 ? kSubchannelMode1Layout : kSubchannelMode2Form1Layout;
}

std::optional<SectorMode> ModeOfTrack(const DataTrack& track) {
    std::string error;
    const std::unique_ptr<ByteSource> bytes = OpenTrackBytes(track, error);
    if (!bytes) return std::nullopt;
    return DetectSectorMode(*bytes, track.start, track.layout.sectorSize);
}

namespace {

// A raw layout found, and whether its volume descriptor is where it belongs.
struct RawFound {
    DetectedLayout layout;
    bool descriptor = false;
};

// Raw sectors whose first sync pattern lies in the first window bytes.
std::optional<RawFound> RawLayoutIn(ByteSource& file, std::uint64_t size, std::uint64_t window) {
    // Each sync pattern found, for each stride, gives sector 0 where its
    // header's address puts it, or at that pattern.
    std::vector<Candidate> candidates;
    const auto add = [&](std::uint64_t start, std::uint32_t stride) {
        if (start >= size || start > kTrackSearchWindow) return;
        for (const Candidate& c : candidates) {
            if (c.start == start && c.stride == stride) return;
        }
        candidates.push_back({start, stride});
    };
    for (const Sync& sync : FindSyncs(file, window)) {
        const std::uint64_t at = sync.position;
        const std::int64_t index = IndexOfAddress(sync.header);
        for (const std::uint32_t stride : kStrides) {
            if (index >= 0 && static_cast<std::uint64_t>(index) * stride <= at) {
                add(at - static_cast<std::uint64_t>(index) * stride, stride);
            }
            add(at, stride);
        }
    }
    Candidate* best = nullptr;
    for (Candidate& candidate : candidates) {
        Score(file, size, candidate);
        // Its descriptor where a raw image of this stride holds it.
        for (const std::uint32_t offset : {16u, 24u}) {
            if (HasDescriptorAt(file, candidate.start + kDescriptorSector * candidate.stride + offset)) {
                candidate.bonus += 2;
                candidate.descriptor = true;
            }
        }
        if (best == nullptr || Better(candidate, *best)) best = &candidate;
        // Every sample with its sync and its own address, and the descriptor
        // in place: no other start can do better.
        if (candidate.descriptor && candidate.sampled > 0 && candidate.addresses == candidate.sampled) break;
    }
    // Sync patterns in at least a quarter of the sectors sampled (a data
    // track followed by audio still has them in all its leading sectors),
    // or fewer whose headers name where they lie (a blank system area).
    if (best != nullptr && best->syncs >= 2 && (best->syncs * 4 >= best->sampled || best->addresses >= 2)) {
        const SectorMode mode = DetectSectorMode(file, best->start, best->stride).value_or(SectorMode::Mode1);
        DetectedLayout result;
        result.layout = RawLayoutOf(best->stride, mode);
        result.start = best->start;
        result.recognised = true;
        return RawFound{result, best->descriptor};
    }
    return std::nullopt;
}

// Mode 2 sectors without sync and header, 2336 bytes each, as some rippers
// write them: nothing marks their starts, so the volume descriptor in
// sector 16's user data, 8 bytes in behind the subheader (its two copies
// alike), tells them, and
// its sector's codes (the header rebuilt from its place) bear it out: a
// plain image behind a header of just that size holds no such codes.
bool IsHeaderlessMode2(ByteSource& file) {
    const SectorLayout& layout = kMode2HeaderlessLayout;
    unsigned char stored[kRawSectorSize];
    unsigned char scratch[kRawSectorSize];
    if (!ReadAt(file, kDescriptorSector * layout.sectorSize, stored, layout.sectorSize) ||
        std::memcmp(stored, stored + 4, 4) != 0 || !IsDescriptorAt(stored + layout.dataOffset)) {
        return false;
    }
    const unsigned char* whole = WholeSector(stored, layout.sectorSize, kDescriptorSector, SectorMode::Mode2, scratch);
    return SeeSectorCodes(whole, SectorMode::Mode2) == CodesSeen::Holding;
}

} // namespace

DetectedLayout DetectSectorLayout(std::FILE* file, std::uint64_t size) {
    OpenFileSource source(file, size);
    return DetectSectorLayout(source);
}

DetectedLayout DetectSectorLayout(ByteSource& file) {
    const std::uint64_t size = file.Size();
    DetectedLayout result;
    // A plain image's descriptor where a plain image has it settles it: a
    // raw image never holds one there.
    if (HasDescriptorAt(file, kDescriptorSector * 2048)) {
        result.recognised = true;
        return result;
    }
    // Most images begin with their first sector: a short window first, the
    // whole search window only when that finds nothing.
    std::uint64_t window = 0;
    std::optional<RawFound> raw;
    for (const std::uint64_t length : {std::uint64_t{kProbeHeadSize}, kTrackSearchWindow + kRawSectorSize}) {
        window = std::min(size, length);
        raw = RawLayoutIn(file, size, window);
        if (raw && raw->descriptor) return raw->layout;
        if (raw || window == size) break;
    }
    if (!raw && IsHeaderlessMode2(file)) {
        result.layout = kMode2HeaderlessLayout;
        result.recognised = true;
        return result;
    }

    // A plain image behind a header: its descriptor 16 sectors from a start.
    // Raw sectors without a descriptor in place may be a file inside it:
    // the candidate whose descriptor is where it belongs wins.
    static constexpr unsigned char kDescriptor[] = {1, 'C', 'D', '0', '0', '1', 1};
    ScanFor(file, window, kDescriptor, sizeof kDescriptor, sizeof kDescriptor,
            [&result](std::uint64_t position, const unsigned char*) {
                if (position < kDescriptorSector * 2048) return true;
                result.start = position - kDescriptorSector * 2048;
                result.recognised = true;
                return false;
            });
    if (raw && !result.recognised) return raw->layout;
    return result;
}

} // namespace quarrow
