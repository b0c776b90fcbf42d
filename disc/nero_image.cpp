#include "nero_image.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "byte_order.h"
#include "descriptor_text.h"
#include "native_file.h"

namespace quarrow {
namespace {

// Real lists hold a dozen chunks; a longer walk is a broken file.
constexpr int kMaxChunks = 1024;
// Disc-at-once: a 22-byte header, then one block per track.
constexpr std::size_t kDaoHeader = 22;
constexpr std::size_t kDaoiBlock = 30;
constexpr std::size_t kDaoxBlock = 42;
constexpr std::size_t kEtnfBlock = 20;
constexpr std::size_t kEtn2Block = 32;

struct Footer {
    std::uint64_t chunkList;
    std::size_t length;
};

std::optional<Footer> FooterOf(const std::uint8_t* tail, std::size_t size) {
    if (size >= 12 && std::memcmp(tail + size - 12, "NER5", 4) == 0) return Footer{BigEndian(tail + size - 8, 8), 12};
    if (size >= 8 && std::memcmp(tail + size - 8, "NERO", 4) == 0) return Footer{BigEndian(tail + size - 4, 4), 8};
    return std::nullopt;
}

// Nero's mode codes; audio and unknown codes give nothing.
enum class CodeKind { Data, Audio, Unknown };
CodeKind StoredOfCode(std::uint8_t code, StoredSectors& stored) {
    switch (code) {
    case 0x00: stored = StoredSectors::UserData; return CodeKind::Data;    // Mode 1, user data
    case 0x02: stored = StoredSectors::UserData; return CodeKind::Data;    // Mode 2 Form 1, user data
    case 0x03: stored = StoredSectors::Mode2NoSync; return CodeKind::Data; // Mode 2, 2336 bytes
    case 0x05: stored = StoredSectors::RawMode1; return CodeKind::Data;
    case 0x06: stored = StoredSectors::RawMode2; return CodeKind::Data;
    case 0x0F: stored = StoredSectors::RawMode1Sub; return CodeKind::Data;
    case 0x11: stored = StoredSectors::RawMode2Sub; return CodeKind::Data;
    case 0x07:
    case 0x10: return CodeKind::Audio;
    default: return CodeKind::Unknown;
    }
}

ContainerParse Fail(std::string why) {
    ContainerParse parse;
    parse.error = std::move(why);
    return parse;
}

// One track entry: where its sectors run in the file, and its mode code.
struct Entry {
    std::uint64_t start;
    std::uint64_t end;
    std::uint8_t code;
};

// The first data track among a chunk's entries; nothing when all are audio.
std::optional<ContainerParse> FirstDataTrack(const std::vector<Entry>& entries, const char* chunk,
                                             std::uint64_t fileSize) {
    int number = 0;
    for (const Entry& entry : entries) {
        ++number;
        StoredSectors stored{};
        const CodeKind kind = StoredOfCode(entry.code, stored);
        if (kind == CodeKind::Audio) continue;
        const std::string where = std::string(chunk) + " track " + std::to_string(number);
        if (kind == CodeKind::Unknown) return Fail(where + " has an unknown mode code " + std::to_string(entry.code));
        if (entry.start >= fileSize || entry.end > fileSize) return Fail(where + " lies past the end of the file");
        if (entry.end < entry.start) return Fail(where + " ends before it begins");
        const std::uint64_t sectors = (entry.end - entry.start) / StoredSectorSize(stored);
        // 0 sectors would read on to the end of the file.
        if (sectors == 0) return Fail(where + " holds no whole sector");
        ContainerParse parse;
        parse.track = ContainerTrack{entry.start, stored, sectors, number};
        return parse;
    }
    return std::nullopt;
}

std::optional<ContainerParse> DaoTracks(const std::uint8_t* data, std::size_t length, bool wide, const char* chunk,
                                        std::uint64_t fileSize) {
    if (length < kDaoHeader) return Fail(std::string(chunk) + " chunk is too short");
    const std::size_t block = wide ? kDaoxBlock : kDaoiBlock;
    const int width = wide ? 8 : 4;
    std::vector<Entry> entries;
    for (std::size_t at = kDaoHeader; at + block <= length && entries.size() < 99; at += block) {
        const std::uint8_t* b = data + at;
        // ISRC (12), sector size (2), mode code, 3 unknown; then the offsets
        // of index 0, index 1 and the track's end.
        entries.push_back({BigEndian(b + 18 + width, width), BigEndian(b + 18 + 2 * width, width), b[14]});
    }
    return FirstDataTrack(entries, chunk, fileSize);
}

std::optional<ContainerParse> EtnTracks(const std::uint8_t* data, std::size_t length, bool wide, const char* chunk,
                                        std::uint64_t fileSize) {
    const std::size_t block = wide ? kEtn2Block : kEtnfBlock;
    const int width = wide ? 8 : 4;
    std::vector<Entry> entries;
    for (std::size_t at = 0; at + block <= length && entries.size() < 99; at += block) {
        const std::uint8_t* b = data + at;
        // Offset, length in bytes, mode code (last byte of 32 bits), start sector.
        const std::uint64_t start = BigEndian(b, width);
        const std::uint64_t size = BigEndian(b + width, width);
        const std::uint64_t end = size > UINT64_MAX - start ? UINT64_MAX : start + size;
        entries.push_back({start, end, b[2 * width + 3]});
    }
    return FirstDataTrack(entries, chunk, fileSize);
}

} // namespace

bool HasNeroFooter(const std::uint8_t* tail, std::size_t size) {
    return FooterOf(tail, size).has_value();
}

ContainerParse ParseNeroImage(const std::uint8_t* tail, std::size_t size, std::uint64_t fileSize) {
    const std::optional<Footer> footer = FooterOf(tail, size);
    if (!footer || size > fileSize) return Fail("no Nero footer at the end of the file");
    const std::uint64_t tailStart = fileSize - size;
    const std::uint64_t listEnd = fileSize - footer->length;
    if (footer->chunkList >= listEnd) return Fail("the Nero chunk list begins past the end of the file");
    if (footer->chunkList < tailStart) return Fail("the Nero chunk list lies too far from the end of the file");

    // Positions only grow: every chunk moves the walk on by 8 bytes or
    // more, in 64 bits, so no size can lead it back to a chunk seen before.
    std::uint64_t at = footer->chunkList - tailStart;
    const std::uint64_t end = listEnd - tailStart;
    for (int chunks = 0; at + 8 <= end; ++chunks) {
        if (chunks == kMaxChunks) return Fail("the Nero chunk list does not end");
        char id[5] = {};
        std::memcpy(id, tail + at, 4);
        const std::uint64_t length = BigEndian(tail + at + 4, 4);
        if (length > end - at - 8) return Fail(std::string("the Nero chunk ") + id + " runs past the end of the file");
        const std::uint8_t* data = tail + at + 8;
        const auto bytes = static_cast<std::size_t>(length);
        std::optional<ContainerParse> found;
        if (std::strcmp(id, "DAOI") == 0) found = DaoTracks(data, bytes, false, id, fileSize);
        if (std::strcmp(id, "DAOX") == 0) found = DaoTracks(data, bytes, true, id, fileSize);
        if (std::strcmp(id, "ETNF") == 0) found = EtnTracks(data, bytes, false, id, fileSize);
        if (std::strcmp(id, "ETN2") == 0) found = EtnTracks(data, bytes, true, id, fileSize);
        if (found) return *found;
        if (std::strcmp(id, "END!") == 0) break;
        at += 8 + length;
    }
    return Fail("the Nero chunk list names no data track");
}

std::optional<ContainerParse> ReadNeroImage(std::FILE* file) {
    std::uint64_t fileSize = 0;
    if (!FileLength(file, fileSize) || fileSize == 0) return std::nullopt;
    // The footer first: most files are no Nero image.
    std::uint8_t footer[12] = {};
    const std::size_t footerSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, sizeof footer));
    if (ReadFileAt(file, fileSize - footerSize, footer, footerSize) != footerSize) return std::nullopt;
    const std::optional<Footer> found = FooterOf(footer, footerSize);
    if (!found) return std::nullopt;
    // Then the tail from where the footer says the chunk list begins: a few
    // hundred bytes, where reading the whole limit cost a megabyte of fresh
    // memory each time. A list beyond the limit gets the limit, and the
    // parser's word on it.
    const std::uint64_t wanted = found->chunkList < fileSize ? fileSize - found->chunkList : footerSize;
    const std::size_t size = static_cast<std::size_t>(
        std::min({fileSize, std::uint64_t{kNeroTailLimit}, std::max<std::uint64_t>(wanted, footerSize)}));
    std::vector<std::uint8_t> tail(size);
    if (ReadFileAt(file, fileSize - size, tail.data(), size) != size) return std::nullopt;
    if (!HasNeroFooter(tail.data(), size)) return std::nullopt;
    return ParseNeroImage(tail.data(), size, fileSize);
}

std::optional<DataTrackSearch> ProbeNero(const ImageProbe& probe) {
    const std::optional<ContainerParse> parse = ReadNeroImage(probe.file);
    if (!parse) return std::nullopt;
    // A raw or plain image may end in bytes that look like a footer; only
    // an .nrg is held to a chunk list that does not read.
    if (!parse->track && !HasExtension(probe.path, ".nrg")) return std::nullopt;
    DataTrackSearch search;
    if (!parse->track) {
        search.error = "the Nero image " + probe.path + " cannot be read: " + parse->error;
        return search;
    }
    search.track = TrackOf(probe.path, *parse->track, "Nero image");
    return search;
}

} // namespace quarrow
