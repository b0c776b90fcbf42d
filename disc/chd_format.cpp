/*
 * Reads the structure of a version 5 CHD image of a CD: its header, the map that says where each
 * hunk is stored, and the text metadata that describes the tracks. ParseChdHeader comes first, as
 * the map and track readers rely on the sizes and hunk count it has checked. ReadChdMap picks the
 * plain or the compressed map, and both end in the same check that stored hunks neither leave the
 * file nor overlap. ReadChdTracks follows a chain of metadata entries and lays the tracks out in
 * frames. Failures return nothing and put the reason in error.
 */
#include "chd_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "byte_order.h"

namespace quarrow {
namespace {

constexpr unsigned char kMagic[8] = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'};
// Bounds no CD comes near: a hunk of 1 MiB (chdman's largest), 1.25 GiB of
// frames (a 99-minute disc has 1.09 GB), so the map stays a few MiB.
constexpr std::uint32_t kMaxHunkBytes = 1024 * 1024;
constexpr std::uint64_t kMaxLogicalBytes = std::uint64_t{5} << 28;
constexpr std::uint32_t kMaxMetadataEntries = 4096;
constexpr std::uint32_t kMaxMetadataLength = 64 * 1024;

// The map's entry types; 7 and on exist only in the compressed map.
enum : std::uint8_t {
    // Types 0 to 3 double as the index into the header's compressors.
    kCodec0 = 0,
    kCodec3 = 3,
    kNone = 4,
    kSelf = 5,
    kParent = 6,
    kRleSmall = 7,
    kRleLarge = 8,
    // The types from here on have no field in the map: their target follows from an earlier
    // reference or from the hunk's own number. ReadCompressedMap turns them into kSelf or kParent.
    kSelf0 = 9,
    kSelf1 = 10,
    kParentSelf = 11,
    kParent0 = 12,
    kParent1 = 13,
};

std::string Hex(const unsigned char* bytes, std::size_t size) {
    std::string text;
    // Two digits and the zero snprintf adds.
    char two[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

// The map's bits, most significant first; past the end they read as zeros,
// and Overran says a read went there.
class BitReader {
public:
    BitReader(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    // Leaves the position alone. From the byte 0xB4 (10110100), Peek(3) gives 101, or 5. A width
    // of 0 gives 0, which suits a map whose fields have no width; the result holds 32 bits at
    // most.
    std::uint32_t Peek(int bits) const {
        std::uint64_t value = 0;
        for (int i = 0; i < bits; ++i) {
            const std::uint64_t at = m_position + static_cast<std::uint64_t>(i);
            const unsigned bit = at / 8 < m_size ? (m_bytes[at / 8] >> (7 - at % 8)) & 1u : 0u;
            value = value << 1 | bit;
        }
        return static_cast<std::uint32_t>(value);
    }
    void Skip(int bits) { m_position += static_cast<std::uint64_t>(bits); }
    std::uint32_t Read(int bits) {
        const std::uint32_t value = Peek(bits);
        Skip(bits);
        return value;
    }
    // Ending exactly on the last bit is allowed. Only Skip moves the position, so a Peek beyond
    // the end does not count as overrunning.
    bool Overran() const { return m_position > std::uint64_t{m_size} * 8; }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
    std::uint64_t m_position = 0;
};

// The canonical Huffman code of the map's 16 entry types, at most 8 bits
// each, its code lengths stored 4 bits apiece with runs of one length.
class TypeDecoder {
public:
    static constexpr int kCodes = 16;
    static constexpr int kMaxBits = 8;

    // Reads the 16 code lengths, assigns the codes and fills a table indexed by the next 8 bits.
    // False means lengths that cannot form a code; the decoder is then not to be used.
    bool Import(BitReader& bits) {
        int lengths[kCodes] = {};
        for (int code = 0; code < kCodes;) {
            const int length = static_cast<int>(bits.Read(4));
            if (length != 1) {
                lengths[code++] = length;
                continue;
            }
            // 1 escapes: 1 again is a length of 1, else a run of 3 and more.
            const int repeated = static_cast<int>(bits.Read(4));
            // The values 1, 1 give one length of 1. The values 1, 4, 0 give a run of three codes
            // of length 4.
            if (repeated == 1) {
                lengths[code++] = 1;
                continue;
            }
            const int count = static_cast<int>(bits.Read(4)) + 3;
            // A run must end within the 16 codes, or the fill below would write past lengths.
            if (code + count > kCodes) return false;
            for (int i = 0; i < count; ++i) lengths[code++] = repeated;
        }
        if (bits.Overran()) return false;
        // Canonical codes, the longest first from 0, as the writer assigns them.
        std::uint32_t histogram[kMaxBits + 1] = {};
        for (const int length : lengths) {
            // Four bits can say up to 15, while the histogram and the lookup end at 8. Length 0
            // marks a type without a code; it is counted but not used.
            if (length > kMaxBits) return false;
            ++histogram[length];
        }
        std::uint32_t start = 0;
        std::uint32_t first[kMaxBits + 1] = {};
        for (int length = kMaxBits; length > 0; --length) {
            // Codes of one length pair up into prefixes one bit shorter, so their end must be
            // even. For lengths 2, 2 and 1: length 2 starts at 0 and takes 00 and 01, then length
            // 1 starts at 1 and takes 1. At length 1 an odd end is let through, so a lone one-bit
            // code is accepted.
            const std::uint32_t next = (start + histogram[length]) >> 1;
            if (length != 1 && next * 2 != start + histogram[length]) return false;
            first[length] = start;
            start = next;
        }
        std::fill(std::begin(m_lookup), std::end(m_lookup), std::uint16_t{0});
        for (int code = 0; code < kCodes; ++code) {
            const int length = lengths[code];
            if (length == 0) continue;
            // Types of equal length get consecutive codes in the order of their numbers.
            const std::uint32_t bitsOf = first[length]++;
            const int shift = kMaxBits - length;
            // Every 8-bit pattern that begins with the code leads to it: 01, two bits long, covers
            // 64 to 127.
            const std::uint32_t from = bitsOf << shift;
            const std::uint32_t to = (bitsOf + 1) << shift;
            if (to > (1u << kMaxBits)) return false; // more codes than the lengths allow
            for (std::uint32_t i = from; i < to; ++i) {
                // The type goes in the high bits and the length in the low four: type 9 of length
                // 3 is 0x93.
                m_lookup[i] = static_cast<std::uint16_t>(code << 4 | length);
            }
        }
        return true;
    }

    // A bit pattern no code has reads as type 0 of no bits, as the writer's
    // own reader takes it; the map's CRC tells such a map.
    std::uint8_t Decode(BitReader& bits) const {
        // Looks at 8 bits but moves on only by the code's own length. Near the end the missing
        // bits read as zeros, so the last code still decodes.
        const std::uint16_t entry = m_lookup[bits.Peek(kMaxBits)];
        bits.Skip(entry & 0xF);
        return static_cast<std::uint8_t>(entry >> 4);
    }

private:
    std::uint16_t m_lookup[1u << kMaxBits] = {};
};

// The reverse of BigEndian; bits above the given number of bytes are dropped.
void PutBigEndian(unsigned char* at, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value);
        value >>= 8;
    }
}

// The stored hunks lie after the header, inside the file, clear of the
// map's own bytes and of each other.
bool StoredHunksFit(std::vector<ChdHunk>& hunks, std::uint64_t fileSize, std::uint64_t mapFrom,
                    std::uint64_t mapTo, std::string& error) {
    struct Extent {
        std::uint64_t from;
        std::uint64_t to;
        // Sorting loses the map's order, so the hunk's number goes along for the message.
        std::uint32_t hunk;
    };
    std::vector<Extent> extents;
    for (std::uint32_t i = 0; i < hunks.size(); ++i) {
        const ChdHunk& hunk = hunks[i];
        // The other kinds take no bytes of this file, and their offset is not a position in it.
        if (hunk.kind != ChdHunkKind::Codec && hunk.kind != ChdHunkKind::Uncompressed) continue;
        const std::uint64_t to = hunk.offset + hunk.length;
        // An end below the start means that the sum has wrapped.
        if (hunk.offset < kChdHeaderSize || to < hunk.offset || to > fileSize) {
            error = "the map puts hunk " + std::to_string(i) + " at byte " + std::to_string(hunk.offset) +
                    ", " + std::to_string(hunk.length) + " bytes long, outside the file of " +
                    std::to_string(fileSize) + " bytes";
            return false;
        }
        if (hunk.length == 0) {
            error = "the map gives hunk " + std::to_string(i) + " no stored bytes";
            return false;
        }
        // Both ranges exclude their end, so a hunk may touch the map on either side.
        if (hunk.offset < mapTo && to > mapFrom) {
            error = "the map puts hunk " + std::to_string(i) + " over the map itself";
            return false;
        }
        extents.push_back({hunk.offset, to, i});
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.from < b.from; });
    // Once sorted by start, neighbours are enough: if each hunk begins at or after the end of the
    // one before, no two can overlap. The refusal of empty hunks above keeps this true.
    for (std::size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].from < extents[i - 1].to) {
            error = "the map puts hunks " + std::to_string(std::min(extents[i - 1].hunk, extents[i].hunk)) +
                    " and " + std::to_string(std::max(extents[i - 1].hunk, extents[i].hunk)) +
                    " over the same bytes";
            return false;
        }
    }
    return true;
}

// Four bytes for each hunk, read whole; the hunk count was bounded by ParseChdHeader.
std::optional<std::vector<ChdHunk>> ReadUncompressedMap(ByteSource& file, const ChdHeader& header,
                                                        std::string& error) {
    const std::uint64_t mapSize = std::uint64_t{header.hunkCount} * 4;
    if (header.mapOffset < kChdHeaderSize || header.mapOffset + mapSize > file.Size()) {
        error = "its hunk map runs past the end of the file";
        return std::nullopt;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(mapSize));
    if (file.ReadAt(header.mapOffset, raw.size(), raw.data()) != raw.size()) {
        error = "its hunk map cannot be read";
        return std::nullopt;
    }
    std::vector<ChdHunk> hunks(header.hunkCount);
    for (std::uint32_t i = 0; i < header.hunkCount; ++i) {
        const std::uint32_t entry = BigEndian32(raw.data() + std::size_t{i} * 4);
        if (entry == 0) continue; // all zeros (a parent's, in an image that has one)
        hunks[i].kind = ChdHunkKind::Uncompressed;
        // An entry counts in hunks, not bytes: 3 with hunks of 19584 bytes means byte 58752. There
        // is no CRC to keep for these.
        hunks[i].offset = std::uint64_t{entry} * header.hunkBytes;
        hunks[i].length = header.hunkBytes;
    }
    if (!StoredHunksFit(hunks, file.Size(), header.mapOffset, header.mapOffset + mapSize, error)) {
        return std::nullopt;
    }
    return hunks;
}

// After a 16-byte head the map is one bit stream: the code table, the types of all hunks, then the
// fields of all hunks. The two loops must therefore run one after the other, over the same reader.
// Expanded entries are checked against the CRC before their references are followed.
std::optional<std::vector<ChdHunk>> ReadCompressedMap(ByteSource& file, const ChdHeader& header,
                                                      std::string& error) {
    unsigned char head[16];
    // The min keeps the subtraction from wrapping for a file of under 16 bytes; later subtractions
    // of mapOffset and 16 rely on this test.
    if (header.mapOffset < kChdHeaderSize || header.mapOffset > file.Size() - std::min<std::uint64_t>(file.Size(), 16) ||
        file.ReadAt(header.mapOffset, sizeof head, head) != sizeof head) {
        error = "its hunk map lies past the end of the file";
        return std::nullopt;
    }
    const std::uint32_t mapBytes = BigEndian32(head);
    const std::uint64_t firstOffset = BigEndian(head + 4, 6);
    const std::uint16_t mapCrc = static_cast<std::uint16_t>(BigEndian(head + 10, 2));
    const int lengthBits = head[12];
    const int selfBits = head[13];
    const int parentBits = head[14];
    if (mapBytes > file.Size() - header.mapOffset - 16) {
        error = "its hunk map says it is " + std::to_string(mapBytes) + " bytes long, past the end of the file";
        return std::nullopt;
    }
    // An expanded entry has 3 bytes for a length, and the bit reader returns at most 32 bits.
    if (lengthBits > 24 || selfBits > 32 || parentBits > 32) {
        error = "its hunk map gives fields wider than their entries hold";
        return std::nullopt;
    }
    std::vector<unsigned char> packed(mapBytes);
    if (file.ReadAt(header.mapOffset + 16, packed.size(), packed.data()) != packed.size()) {
        error = "its hunk map cannot be read";
        return std::nullopt;
    }
    BitReader bits(packed.data(), packed.size());
    TypeDecoder decoder;
    if (!decoder.Import(bits)) {
        error = "its hunk map's code table is damaged";
        return std::nullopt;
    }
    const std::uint32_t count = header.hunkCount;
    std::vector<std::uint8_t> types(count);
    // A run that comes before any type repeats type 0.
    std::uint8_t last = 0;
    std::uint32_t repeat = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (repeat > 0) {
            types[i] = last;
            --repeat;
            continue;
        }
        const std::uint8_t type = decoder.Decode(bits);
        if (type == kRleSmall) {
            // The hunk being read takes the repeated type too, so a following value of 0 covers 3
            // hunks: this one and 2 more.
            repeat = 2 + decoder.Decode(bits);
        } else if (type == kRleLarge) {
            // The high four bits come first: 1 and then 2 give 18 + 16 + 2 = 36 more hunks, 37
            // with this one. A run longer than the map is cut off at its last hunk.
            repeat = 2 + 16 + (std::uint32_t{decoder.Decode(bits)} << 4);
            repeat += decoder.Decode(bits);
        } else {
            last = type;
        }
        types[i] = last;
    }

    // Each entry as the map's CRC is taken of it: type, 24-bit length,
    // 48-bit offset, CRC.
    std::vector<unsigned char> raw(std::size_t{count} * 12);
    std::vector<ChdHunk> hunks(count);
    // Stored hunks follow one another from firstOffset, so the map gives only their lengths. Hunks
    // that are references do not move this on.
    std::uint64_t offset = firstOffset;
    std::uint64_t lastSelf = 0;
    std::uint64_t lastParent = 0;
    // References to a parent count in units of one CD frame, those to this image in hunks.
    const std::uint64_t unitsPerHunk = header.hunkBytes / header.unitBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        ChdHunk& hunk = hunks[i];
        std::uint8_t type = types[i];
        // Taken before the switch adds the length, so it is where this hunk starts.
        std::uint64_t at = offset;
        switch (type) {
        case kNone:
            hunk.kind = ChdHunkKind::Uncompressed;
            hunk.length = header.hunkBytes;
            offset += hunk.length;
            hunk.crc = static_cast<std::uint16_t>(bits.Read(16));
            hunk.hasCrc = true;
            break;
        case kSelf:
            lastSelf = at = bits.Read(selfBits);
            break;
        case kParent:
            lastParent = at = bits.Read(parentBits);
            break;
        case kSelf1:
            // The hunk after the one last referred to: with lastSelf at 40, the next such entry
            // means hunk 41.
            ++lastSelf;
            [[fallthrough]];
        case kSelf0:
            type = kSelf;
            at = lastSelf;
            break;
        case kParentSelf:
            type = kParent;
            // The same place in the parent: hunk 5 of 8 frames each is unit 40.
            lastParent = at = std::uint64_t{i} * header.hunkBytes / header.unitBytes;
            break;
        case kParent1:
            lastParent += unitsPerHunk;
            [[fallthrough]];
        case kParent0:
            type = kParent;
            at = lastParent;
            break;
        default:
            // Only 14 and 15 can arrive here, since the run types were replaced in the loop above.
            if (type > kCodec3) {
                error = "its hunk map gives hunk " + std::to_string(i) + " an unknown type " + std::to_string(type);
                return std::nullopt;
            }
            hunk.kind = ChdHunkKind::Codec;
            hunk.codec = type;
            hunk.length = bits.Read(lengthBits);
            offset += hunk.length;
            hunk.crc = static_cast<std::uint16_t>(bits.Read(16));
            hunk.hasCrc = true;
            break;
        }
        if (type == kSelf) hunk.kind = ChdHunkKind::Self;
        if (type == kParent) hunk.kind = ChdHunkKind::Parent;
        // What the number means depends on the kind: a byte in the file for stored hunks, a hunk
        // number for Self, a unit of the parent for Parent.
        hunk.offset = at;
        unsigned char* entry = raw.data() + std::size_t{i} * 12;
        // The short forms go in as kSelf or kParent with their target worked out, because the CRC
        // covers the expanded entries.
        entry[0] = type;
        PutBigEndian(entry + 1, hunk.length, 3);
        PutBigEndian(entry + 4, at, 6);
        PutBigEndian(entry + 10, hunk.crc, 2);
    }
    // Tested once, after the loop: the hunk count bounds the reads, and those beyond the end only
    // gave zeros.
    if (bits.Overran()) {
        error = "its hunk map ends before its last entry";
        return std::nullopt;
    }
    if (ChdCrc16(raw.data(), raw.size()) != mapCrc) {
        error = "its hunk map does not match its CRC: the map is damaged";
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const ChdHunk& hunk = hunks[i];
        // A compressor tag of 0 is an empty place in the header's list.
        if (hunk.kind == ChdHunkKind::Codec && header.compressors[hunk.codec] == 0) {
            error = "its hunk map names codec " + std::to_string(hunk.codec) + " for hunk " + std::to_string(i) +
                    ", which the header does not give";
            return std::nullopt;
        }
        // An earlier hunk only, so a chain of references always ends.
        if (hunk.kind == ChdHunkKind::Self && hunk.offset >= i) {
            error = "its hunk map refers hunk " + std::to_string(i) + " to hunk " + std::to_string(hunk.offset) +
                    ", not one before it";
            return std::nullopt;
        }
    }
    // A reference to a reference goes straight to the hunk stored: none is
    // then followed more than once.
    for (ChdHunk& hunk : hunks) {
        // One step is enough because references point backwards and hunks are taken in order: the
        // target has already been shortened. With 2 to 1, 5 to 2 and 7 to 5, hunk 5 becomes 1
        // first and then 7 does too.
        if (hunk.kind == ChdHunkKind::Self && hunks[hunk.offset].kind == ChdHunkKind::Self) {
            hunk.offset = hunks[hunk.offset].offset;
        }
    }
    if (!StoredHunksFit(hunks, file.Size(), header.mapOffset, header.mapOffset + 16 + mapBytes, error)) {
        return std::nullopt;
    }
    return hunks;
}

// The whole name must match, capitals included; most types go by two spellings.
std::optional<ChdTrackType> TrackTypeNamed(const std::string& name) {
    static const struct {
        const char* name;
        ChdTrackType type;
    } kTypes[] = {
        {"MODE1", ChdTrackType::Mode1},           {"MODE1/2048", ChdTrackType::Mode1},
        {"MODE1_RAW", ChdTrackType::Mode1Raw},    {"MODE1/2352", ChdTrackType::Mode1Raw},
        {"MODE2", ChdTrackType::Mode2},           {"MODE2/2336", ChdTrackType::Mode2},
        {"MODE2_FORM1", ChdTrackType::Mode2Form1}, {"MODE2/2048", ChdTrackType::Mode2Form1},
        {"MODE2_FORM2", ChdTrackType::Mode2Form2}, {"MODE2/2324", ChdTrackType::Mode2Form2},
        {"MODE2_FORM_MIX", ChdTrackType::Mode2Mix}, {"MODE2_RAW", ChdTrackType::Mode2Raw},
        {"MODE2/2352", ChdTrackType::Mode2Raw},   {"AUDIO", ChdTrackType::Audio},
    };
    for (const auto& known : kTypes) {
        if (name == known.name) return known.type;
    }
    return std::nullopt;
}

// The value after "KEY:" in a metadata text, up to the next space.
std::optional<std::string> Field(const std::string& text, const char* key) {
    const std::string marker = std::string(key) + ":";
    std::size_t at = 0;
    while ((at = text.find(marker, at)) != std::string::npos) {
        // The key must start the text or follow a space, or "TYPE:" would be found inside
        // "SUBTYPE:" and "PGTYPE:".
        if (at == 0 || text[at - 1] == ' ') break;
        at += marker.size();
    }
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + marker.size();
    // With no space left, find gives npos, and the count is then large enough for substr to run to
    // the end of the text.
    return text.substr(from, text.find(' ', from) - from);
}

std::optional<std::uint32_t> Number(const std::optional<std::string>& text) {
    // Nine digits stay below 2^32, so the sum cannot overflow. Missing, empty or signed values are
    // no number.
    if (!text || text->empty() || text->size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// CHT2 texts carry a pregap and must give it; CHTR texts have none, and their track keeps the
// default. A frame count of 0 is accepted.
std::optional<ChdTrack> ParseTrackText(const std::string& text, bool withPregap, std::string& error) {
    ChdTrack track;
    const std::optional<std::uint32_t> number = Number(Field(text, "TRACK"));
    const std::optional<std::string> type = Field(text, "TYPE");
    const std::optional<std::string> subtype = Field(text, "SUBTYPE");
    const std::optional<std::uint32_t> frames = Number(Field(text, "FRAMES"));
    if (!number || !type || !subtype || !frames || *number == 0 || *number > 99) {
        error = "its track metadata \"" + text + "\" lacks a track number, type or frame count";
        return std::nullopt;
    }
    const std::optional<ChdTrackType> known = TrackTypeNamed(*type);
    if (!known) {
        error = "its track " + std::to_string(*number) + " is of a type unknown here: " + *type;
        return std::nullopt;
    }
    track.number = static_cast<int>(*number);
    track.type = *known;
    track.typeName = *type;
    track.subcode = *subtype != "NONE";
    track.frames = *frames;
    if (withPregap) {
        const std::optional<std::uint32_t> pregap = Number(Field(text, "PREGAP"));
        const std::optional<std::string> pregapType = Field(text, "PGTYPE");
        if (!pregap) {
            error = "its track metadata \"" + text + "\" lacks the pregap";
            return std::nullopt;
        }
        track.pregap = *pregap;
        // A pregap type beginning with V means that the pregap's frames are in the image, counted
        // within FRAMES; hence the limit below. Without PGTYPE the pregap is taken as not stored.
        track.pregapStored = pregapType && !pregapType->empty() && (*pregapType)[0] == 'V';
        if (track.pregapStored && track.pregap > track.frames) {
            error = "its track " + std::to_string(track.number) + " stores a pregap longer than the track";
            return std::nullopt;
        }
    }
    return track;
}

} // namespace

// Fewer bytes than the magic give false, without a read past the end.
bool IsChdImage(const unsigned char* head, std::size_t size) {
    return size >= sizeof kMagic && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

// An image without a parent has zeros throughout this field.
bool ChdHeader::NeedsParent() const {
    return std::any_of(parentSha1.begin(), parentSha1.end(), [](unsigned char b) { return b != 0; });
}

// CRC-16 with polynomial 0x1021, highest bit first, starting at 0xFFFF with no final inversion:
// "123456789" gives 0x29B1, and no bytes give 0xFFFF.
std::uint16_t ChdCrc16(const unsigned char* bytes, std::size_t size) {
    // Built once, at the first call. Entry i is what eight single-bit steps make of i in the high
    // byte; entry 1 is 0x1021.
    static const auto kTable = [] {
        std::array<std::uint16_t, 256> table{};
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
            }
            table[i] = crc;
        }
        return table;
    }();
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
    }
    return crc;
}

std::optional<ChdHeader> ParseChdHeader(const unsigned char* bytes, std::size_t size, std::uint64_t fileSize,
                                        std::string& error) {
    // Sixteen bytes reach to the end of the version field, read just below.
    if (!IsChdImage(bytes, size) || size < 16) {
        error = "it does not begin with a CHD header";
        return std::nullopt;
    }
    ChdHeader header;
    const std::uint32_t length = BigEndian32(bytes + 8);
    header.version = BigEndian32(bytes + 12);
    // Tested before the length, as other versions have headers of other lengths; their owner is
    // told how to convert the image instead of that the header is damaged.
    if (header.version != 5) {
        error = "it is a CHD of version " + std::to_string(header.version) +
                ", and only version 5 (chdman 0.146 and later) is read: 'chdman copy -i old.chd -o new.chd' "
                "writes one";
        return std::nullopt;
    }
    if (length != kChdHeaderSize || size < kChdHeaderSize || fileSize < kChdHeaderSize) {
        error = "its header is cut short or of a length version 5 does not have";
        return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) header.compressors[static_cast<std::size_t>(i)] = BigEndian32(bytes + 16 + 4 * i);
    header.logicalBytes = BigEndian(bytes + 32, 8);
    header.mapOffset = BigEndian(bytes + 40, 8);
    header.metaOffset = BigEndian(bytes + 48, 8);
    header.hunkBytes = BigEndian32(bytes + 56);
    header.unitBytes = BigEndian32(bytes + 60);
    std::memcpy(header.rawSha1.data(), bytes + 64, 20);
    std::memcpy(header.sha1.data(), bytes + 84, 20);
    std::memcpy(header.parentSha1.data(), bytes + 104, 20);
    if (header.unitBytes != kChdFrameSize) {
        error = "it is not a CD image: its units are " + std::to_string(header.unitBytes) + " bytes, not the " +
                std::to_string(kChdFrameSize) + " of a CD frame";
        return std::nullopt;
    }
    // Zero is ruled out first, since both the remainder here and the hunk count below divide by
    // it.
    if (header.hunkBytes == 0 || header.hunkBytes > kMaxHunkBytes || header.hunkBytes % kChdFrameSize != 0) {
        error = "its hunks of " + std::to_string(header.hunkBytes) + " bytes are not a whole number of CD frames";
        return std::nullopt;
    }
    if (header.logicalBytes == 0 || header.logicalBytes > kMaxLogicalBytes) {
        error = "it claims " + std::to_string(header.logicalBytes) + " bytes of frames, more than a CD holds";
        return std::nullopt;
    }
    // Rounded up so that a part-filled last hunk counts: 100 frames are 244800 bytes, which in
    // hunks of 19584 make 12.5, so 13. The bounds above keep the count under 550,000.
    header.hunkCount = static_cast<std::uint32_t>((header.logicalBytes + header.hunkBytes - 1) / header.hunkBytes);
    // Refused only once the other fields have proved to be a CD's.
    if (header.NeedsParent()) {
        error = "it holds only what differs from its parent CHD, the one whose SHA-1 is " +
                Hex(header.parentSha1.data(), header.parentSha1.size()) +
                ": 'chdman copy -i this.chd -op parent.chd -o whole.chd' makes one that stands alone";
        return std::nullopt;
    }
    return header;
}

// The header must come from ParseChdHeader: the readers divide by its sizes and allocate by its
// hunk count without testing either.
std::optional<std::vector<ChdHunk>> ReadChdMap(ByteSource& file, const ChdHeader& header, std::string& error) {
    return header.Compressed() ? ReadCompressedMap(file, header, error) : ReadUncompressedMap(file, header, error);
}

std::uint32_t ChdTrackDataSize(ChdTrackType type) {
    switch (type) {
    case ChdTrackType::Mode1:
    case ChdTrackType::Mode2Form1: return 2048;
    case ChdTrackType::Mode2: return 2336;
    case ChdTrackType::Mode2Form2: return 2324;
    case ChdTrackType::Mode2Mix: return 2336;
    case ChdTrackType::Mode1Raw:
    case ChdTrackType::Mode2Raw:
    case ChdTrackType::Audio: break;
    }
    // The raw and audio types use the whole sector.
    return kChdSectorBytes;
}

// Each entry is a 16-byte head (tag, a byte not used here, a 24-bit length, the position of the
// next entry) followed by its data; a next of 0 ends the chain.
std::optional<std::vector<ChdTrack>> ReadChdTracks(ByteSource& file, const ChdHeader& header, std::string& error) {
    std::vector<ChdTrack> tracks;
    std::set<std::uint64_t> visited;
    std::uint64_t at = header.metaOffset;
    while (at != 0) {
        // An entry seen before would repeat for ever; the cap ends a chain that is merely too
        // long, under the same message.
        if (!visited.insert(at).second || visited.size() > kMaxMetadataEntries) {
            error = "its metadata chain runs in a loop";
            return std::nullopt;
        }
        unsigned char entry[16];
        // The position is compared with the size before it is subtracted from it, so the room left
        // cannot wrap.
        if (at < kChdHeaderSize || at > file.Size() || file.Size() - at < sizeof entry ||
            file.ReadAt(at, sizeof entry, entry) != sizeof entry) {
            error = "its metadata chain points past the end of the file";
            return std::nullopt;
        }
        const std::uint32_t tag = BigEndian32(entry);
        const std::uint32_t length = static_cast<std::uint32_t>(BigEndian(entry + 5, 3));
        const std::uint64_t next = BigEndian(entry + 8, 8);
        const bool chtr = tag == ChdTag("CHTR");
        if (tag == ChdTag("CHT2") || chtr) {
            if (length > kMaxMetadataLength || file.Size() - at - sizeof entry < length) {
                error = "its track metadata runs past the end of the file";
                return std::nullopt;
            }
            std::string text(length, '\0');
            if (file.ReadAt(at + sizeof entry, length, reinterpret_cast<unsigned char*>(text.data())) != length) {
                error = "its track metadata cannot be read";
                return std::nullopt;
            }
            // Cuts the text at its first zero byte, so a stored terminator does not end up in the
            // last field.
            text.resize(std::strlen(text.c_str()));
            std::optional<ChdTrack> track = ParseTrackText(text, !chtr, error);
            if (!track) return std::nullopt;
            tracks.push_back(*track);
        } else if (tag == ChdTag("CHCD") || tag == ChdTag("CHGD") || tag == ChdTag("CHGT")) {
            // Refused rather than passed over like other tags, so that the message names the cause
            // and not a lack of tracks.
            error = "its tracks are told by metadata of a kind not read here (GD-ROM or binary)";
            return std::nullopt;
        }
        at = next;
    }
    if (tracks.empty()) {
        error = "it holds no CD track metadata: it is not a CD image";
        return std::nullopt;
    }
    // The entries come in the order written, which is the tracks'.
    std::uint64_t frame = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // Numbers must run 1, 2, 3 without gaps or repeats, so track n is at index n - 1. As
        // ParseTrackText takes no number above 99, this also limits the tracks to 99.
        if (tracks[i].number != static_cast<int>(i) + 1) {
            error = "its track metadata gives track " + std::to_string(tracks[i].number) + " where track " +
                    std::to_string(i + 1) + " belongs";
            return std::nullopt;
        }
        tracks[i].firstFrame = frame;
        // Each track starts at a multiple of the padding: were that 4, a track of 301 frames would
        // take up 304.
        frame += (std::uint64_t{tracks[i].frames} + kChdTrackPadding - 1) / kChdTrackPadding * kChdTrackPadding;
    }
    // The last track's own padding is left out, so an image that stops right after its frames
    // passes.
    const std::uint64_t lastEnd = tracks.back().firstFrame + tracks.back().frames;
    if (lastEnd * kChdFrameSize > header.logicalBytes) {
        error = "its tracks claim " + std::to_string(lastEnd) + " frames, more than its " +
                std::to_string(header.logicalBytes / kChdFrameSize) + " hold";
        return std::nullopt;
    }
    return tracks;
}

} // namespace quarrow
