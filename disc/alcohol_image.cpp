#include "alcohol_image.h"

#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "byte_order.h"
#include "descriptor_text.h"
#include "name_lookup.h"
#include "native_file.h"

namespace quarrow {
namespace {

constexpr char kSignature[] = "MEDIA DESCRIPTOR";
constexpr std::size_t kHeader = 88;
constexpr std::size_t kSessionBlock = 24;
constexpr std::size_t kTrackBlock = 80;
constexpr std::size_t kFileBlock = 16;
constexpr std::uint8_t kSubchannelInterleaved = 0x08;

ContainerParse Fail(std::string why) {
    ContainerParse parse;
    parse.error = std::move(why);
    return parse;
}

// Whether count blocks of size bytes from offset lie inside the descriptor.
bool Inside(std::uint64_t offset, std::uint64_t count, std::size_t block, std::size_t size) {
    return offset <= size && count <= (size - offset) / block;
}

// The low half of the mode byte tells the mode; the high half varies
// between versions. 1 is audio, 6 unknown.
enum class ModeKind { Mode1, Mode2, Audio, Unknown };
ModeKind ModeOf(std::uint8_t mode) {
    switch (mode & 0x07) {
    case 1: return ModeKind::Audio;
    case 2: return ModeKind::Mode1;
    case 6: return ModeKind::Unknown;
    default: return ModeKind::Mode2; // plain, Form 1, Form 2 or mixed
    }
}

// The image file's name in the descriptor's file block; empty for "*.mdf"
// or where none is given.
std::string DataFileName(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* track) {
    const std::uint64_t files = LittleEndian(track + 48, 4);
    const std::uint64_t fileBlock = LittleEndian(track + 52, 4);
    if (files == 0 || fileBlock == 0 || !Inside(fileBlock, 1, kFileBlock, size)) return {};
    const std::uint64_t name = LittleEndian(bytes + fileBlock, 4);
    const bool wide = LittleEndian(bytes + fileBlock + 4, 4) != 0;
    if (name >= size) return {};
    std::string utf8;
    if (wide) {
        std::u16string units;
        for (std::uint64_t at = name; at + 1 < size && units.size() < 1024; at += 2) {
            const auto unit = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
            if (unit == 0) break;
            units.push_back(unit);
        }
        if (!Utf16ToUtf8(units, utf8)) return {};
    } else {
        for (std::uint64_t at = name; at < size && bytes[at] != 0 && utf8.size() < 1024; ++at) {
            utf8.push_back(static_cast<char>(bytes[at]));
        }
    }
    if (utf8.rfind("*.", 0) == 0) return {};
    return utf8;
}

} // namespace

bool IsAlcoholDescriptor(const std::uint8_t* bytes, std::size_t size) {
    return size >= 16 && std::memcmp(bytes, kSignature, 16) == 0;
}

ContainerParse ParseAlcoholDescriptor(const std::uint8_t* bytes, std::size_t size, std::uint64_t dataSize) {
    if (!IsAlcoholDescriptor(bytes, size) || size < kHeader) return Fail("not an Alcohol descriptor");
    if (bytes[16] != 1) {
        return Fail("Alcohol descriptor version " + std::to_string(bytes[16]) + " is not read (it may be encrypted)");
    }
    const std::uint64_t sessions = LittleEndian(bytes + 20, 2);
    const std::uint64_t sessionBlocks = LittleEndian(bytes + 80, 4);
    if (!Inside(sessionBlocks, sessions, kSessionBlock, size)) return Fail("the Alcohol session blocks lie past the end of the descriptor");

    for (std::uint64_t s = 0; s < sessions; ++s) {
        const std::uint8_t* session = bytes + sessionBlocks + s * kSessionBlock;
        const std::uint64_t blocks = session[10];
        const std::uint64_t trackBlocks = LittleEndian(session + 20, 4);
        if (!Inside(trackBlocks, blocks, kTrackBlock, size)) return Fail("the Alcohol track blocks lie past the end of the descriptor");
        for (std::uint64_t b = 0; b < blocks; ++b) {
            const std::uint8_t* track = bytes + trackBlocks + b * kTrackBlock;
            const std::uint8_t point = track[4];
            if (point == 0 || point > 99) continue; // lead-in entries
            const ModeKind mode = ModeOf(track[0]);
            if (mode == ModeKind::Audio) continue;
            const std::string where = "Alcohol track " + std::to_string(point);
            if (mode == ModeKind::Unknown) return Fail(where + " has an unknown mode");
            const bool sub = track[1] == kSubchannelInterleaved;
            const std::uint64_t sectorSize = LittleEndian(track + 16, 2);
            StoredSectors stored{};
            if (sectorSize == 2048) {
                stored = StoredSectors::UserData;
            } else if (sectorSize == 2336 && !sub) {
                stored = StoredSectors::Mode2NoSync;
            } else if (sectorSize == 2352 && !sub) {
                stored = mode == ModeKind::Mode1 ? StoredSectors::RawMode1 : StoredSectors::RawMode2;
            } else if (sectorSize == 2448) {
                stored = mode == ModeKind::Mode1 ? StoredSectors::RawMode1Sub : StoredSectors::RawMode2Sub;
            } else {
                return Fail(where + " has sectors of " + std::to_string(sectorSize) + " bytes");
            }
            const std::uint64_t start = LittleEndian(track + 40, 8);
            if (start >= dataSize) return Fail(where + " begins past the end of its image file");
            std::uint64_t length = 0;
            const std::uint64_t extra = LittleEndian(track + 12, 4);
            if (extra != 0 && Inside(extra, 1, 8, size)) length = LittleEndian(bytes + extra + 4, 4);
            ContainerParse parse;
            parse.track = ContainerTrack{start, stored, length, point};
            parse.dataFile = DataFileName(bytes, size, track);
            return parse;
        }
    }
    return Fail("the Alcohol descriptor names no data track");
}

namespace {

bool IsDescriptorText(std::string_view bytes) {
    return IsAlcoholDescriptor(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The file of sectors, and a note where it is not the one the player named.
// An .mdf named is read, whatever its .mds names: that gives the layout
// alone. An .mds named is followed to the file it names; where that is not
// there, the .mdf of its own name stands in (a renamed pair).
std::string ImageFileOf(const ImageProbe& probe, const std::string& descriptor, const std::string& named,
                        std::vector<std::string>& notes, std::string& error) {
    const std::string sameStem = JoinPath(FolderOf(descriptor), StemOf(descriptor) + ".mdf");
    if (descriptor != probe.path) {
        if (!named.empty() && !EqualsIgnoringAsciiCase(LastComponent(named), LastComponent(probe.path))) {
            notes.push_back(descriptor + " names \"" + ShortName(named) + "\"; reading " + probe.path +
                            ", the file given, with the layout " + LastComponent(descriptor) + " tells");
        }
        return probe.path;
    }
    std::string why;
    if (!named.empty()) {
        std::string data = FindNamedFile(descriptor, named, notes, why);
        if (!data.empty()) return data;
    }
    const std::string data = FindInFolderIgnoringCase(FolderOf(descriptor), LastComponent(sameStem));
    if (data.empty()) {
        error = named.empty() ? "the image file " + sameStem + " of the Alcohol descriptor " + descriptor + " is not there"
                              : "the Alcohol descriptor " + why + ", nor is " + sameStem;
        return {};
    }
    if (!named.empty()) {
        notes.push_back(descriptor + " names \"" + ShortName(named) + "\", which is not there; reading " + data +
                        " of the same name as the descriptor");
    }
    return data;
}

} // namespace

std::optional<DataTrackSearch> ProbeAlcohol(const ImageProbe& probe) {
    std::string descriptor;
    std::string bytes;
    DataTrackSearch search;
    if (IsAlcoholDescriptor(probe.head.data(), probe.head.size())) {
        descriptor = probe.path;
        if (probe.size <= kAlcoholDescriptorLimit) bytes.resize(static_cast<std::size_t>(probe.size));
        if (probe.size > kAlcoholDescriptorLimit || !SeekFile(probe.file, 0) ||
            std::fread(bytes.data(), 1, bytes.size(), probe.file) != bytes.size()) {
            search.error = "the Alcohol descriptor " + descriptor + " is too large, or cannot be read";
            return search;
        }
    } else {
        if (!HasExtension(probe.path, ".mdf")) return std::nullopt;
        // An .mds beside that is none: the .mdf alone, by its sync patterns.
        std::optional<DescriptorBeside> beside =
            FindDescriptorBeside(probe.path, ".mds", kAlcoholDescriptorLimit, IsDescriptorText);
        if (!beside) return std::nullopt;
        descriptor = std::move(beside->path);
        bytes = std::move(beside->bytes);
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Once to learn the image file it names, again against that file's size.
    const ContainerParse named = ParseAlcoholDescriptor(data, bytes.size(), UINT64_MAX);
    if (!named.track) {
        search.error = "the Alcohol descriptor " + descriptor + " cannot be read: " + named.error;
        return search;
    }
    std::vector<std::string> notes;
    const std::string image = ImageFileOf(probe, descriptor, named.dataFile, notes, search.error);
    if (image.empty()) return search;
    const ContainerParse parse = ParseAlcoholDescriptor(data, bytes.size(), FileSizeOf(image));
    if (!parse.track) {
        search.error = "the Alcohol descriptor " + descriptor + " cannot be read: " + parse.error;
        return search;
    }
    search.track = TrackOf(image, *parse.track, "Alcohol image");
    search.track->notes = std::move(notes);
    return search;
}

} // namespace quarrow
