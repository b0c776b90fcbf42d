#include "image_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include "native_file.h"
#include "sector_check.h"

namespace quarrow::test {
namespace {

void PutBothEndian32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
        at[7 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

Bytes WrapRaw(const Bytes& plain, SectorMode mode, std::uint32_t firstAddress) {
    const std::size_t sectors = (plain.size() + kSector - 1) / kSector;
    const std::size_t dataOffset = mode == SectorMode::Mode1 ? 16 : 24;
    Bytes raw(sectors * kRawSectorSize, 0);
    for (std::size_t s = 0; s < sectors; ++s) {
        std::uint8_t* sector = raw.data() + s * kRawSectorSize;
        WriteSectorHeader(sector, static_cast<std::uint32_t>(firstAddress + s), mode); // subheader: form 1, data (zero)
        const std::size_t begin = s * kSector;
        const std::size_t length = std::min<std::size_t>(kSector, plain.size() - begin);
        std::memcpy(sector + dataOffset, plain.data() + begin, length);
        WriteSectorCodes(sector, mode);
    }
    return raw;
}

} // namespace

void DamageSector(Bytes& raw, std::uint32_t sector, SectorDamage damage) {
    std::uint8_t* at = raw.data() + std::size_t{sector} * kRawSectorSize;
    // The byte of 16-bit word (column, row) of the parity's 43-column grid.
    const auto grid = [at](unsigned column, unsigned row) { return at + 12 + 2 * (43 * row + column); };
    switch (damage) {
    case SectorDamage::OneByte: at[1000] ^= 0x5A; break;
    case SectorDamage::Unmendable:
        // Columns 3 and 4, rows chosen so their diagonals pair up.
        *grid(3, 2) ^= 0x11;
        *grid(3, 9) ^= 0x22;
        *grid(4, 3) ^= 0x33;
        *grid(4, 10) ^= 0x44;
        break;
    case SectorDamage::NoCodes: {
        const std::size_t edc = at[15] == 1 ? 2064 : 2072;
        std::memset(at + edc, 0, kRawSectorSize - edc);
        break;
    }
    case SectorDamage::ZeroedTail: std::memset(at + 1040, 0, kRawSectorSize - 1040); break;
    case SectorDamage::AddressByte: at[14] ^= 0x01; break;
    }
}

void ShiftSectors(Bytes& raw, std::uint32_t first, std::uint32_t count, std::int32_t shift) {
    for (std::uint32_t sector = first; sector < first + count; ++sector) {
        std::uint8_t* at = raw.data() + std::size_t{sector} * kRawSectorSize;
        const SectorMode mode = at[15] == 1 ? SectorMode::Mode1 : SectorMode::Mode2;
        const std::int64_t named = SectorNamedBy(at).value_or(sector);
        WriteSectorHeader(at, static_cast<std::uint32_t>(named + shift), mode);
        WriteSectorCodes(at, mode);
    }
}

void ImageWriter::Reserve(std::uint32_t sectors) {
    if (m_bytes.size() < std::size_t{sectors} * kSector) m_bytes.resize(std::size_t{sectors} * kSector, 0);
}

void ImageWriter::PutBytes(std::uint32_t offset, const Bytes& bytes) {
    const std::size_t end = std::size_t{offset} + bytes.size();
    Reserve(static_cast<std::uint32_t>((end + kSector - 1) / kSector));
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + offset);
}

void ImageWriter::PutPrimaryVolume(std::uint32_t rootLocation, std::uint32_t rootDataLength, std::uint8_t type,
                                   const std::string& identifier) {
    Bytes descriptor(kSector, 0);
    descriptor[0] = type;
    std::memcpy(descriptor.data() + 1, identifier.data(), std::min<std::size_t>(identifier.size(), 5));
    descriptor[6] = 1;
    std::memset(descriptor.data() + 8, ' ', 64); // system and volume identifiers
    std::memcpy(descriptor.data() + 40, "QUARROW_TEST", 12);
    PutBothEndian32(descriptor.data() + 80, static_cast<std::uint32_t>(m_bytes.size() / kSector));
    descriptor[128 + 1] = 0x08; // logical block size 2048, both-endian 16-bit
    descriptor[128 + 2] = 0x08;
    const Bytes root = EncodeRecord({std::string(1, '\0'), rootLocation, rootDataLength, true, {}, {}});
    std::copy(root.begin(), root.end(), descriptor.begin() + 156);
    descriptor[881] = 1;
    PutBytes(16 * kSector, descriptor);

    Bytes terminator(kSector, 0);
    terminator[0] = 255;
    std::memcpy(terminator.data() + 1, "CD001", 5);
    terminator[6] = 1;
    PutBytes(17 * kSector, terminator);
}

Bytes ImageWriter::EncodeRecord(const RecordSpec& record) {
    const std::size_t idLength = record.identifier.size();
    std::size_t length = 33 + idLength;
    if (length % 2 != 0) ++length; // padding byte after an even-length identifier
    const std::size_t systemUse = length;
    length += record.systemUse.size();
    if (length > 255) throw std::runtime_error("record too long: " + record.identifier);
    Bytes bytes(length, 0);
    bytes[0] = record.lengthOverride.value_or(static_cast<std::uint8_t>(length));
    PutBothEndian32(bytes.data() + 2, record.location);
    PutBothEndian32(bytes.data() + 10, record.dataLength);
    bytes[18] = 96; // 1996
    bytes[19] = 1;
    bytes[20] = 1;
    bytes[25] = static_cast<std::uint8_t>((record.directory ? 0x02 : 0) | (record.moreExtents ? 0x80 : 0));
    bytes[28] = 1; // volume sequence number, both-endian 16-bit
    bytes[31] = 1;
    bytes[32] = record.identifierLengthOverride.value_or(static_cast<std::uint8_t>(idLength));
    std::memcpy(bytes.data() + 33, record.identifier.data(), idLength);
    std::copy(record.systemUse.begin(), record.systemUse.end(), bytes.begin() + static_cast<std::ptrdiff_t>(systemUse));
    return bytes;
}

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

RecordSpec WithSystemUse(RecordSpec record, Bytes systemUse) {
    record.systemUse = std::move(systemUse);
    return record;
}

Bytes ImageWriter::SystemUseEntry(const std::string& signature, const Bytes& data) {
    // Sized first: inserting behind a 4-byte list trips mingw GCC 12's
    // -Warray-bounds at -O3 (a false positive).
    Bytes entry(4 + data.size());
    entry[0] = static_cast<std::uint8_t>(signature.at(0));
    entry[1] = static_cast<std::uint8_t>(signature.at(1));
    entry[2] = static_cast<std::uint8_t>(4 + data.size());
    entry[3] = 1;
    std::copy(data.begin(), data.end(), entry.begin() + 4);
    return entry;
}

Bytes ImageWriter::SharingProtocolEntry(std::uint8_t skip) {
    return SystemUseEntry("SP", {0xBE, 0xEF, skip});
}

Bytes ImageWriter::LinkEntry(const std::string& signature, std::uint32_t location) {
    Bytes data(8, 0);
    PutBothEndian32(data.data(), location);
    return SystemUseEntry(signature, data);
}

Bytes ImageWriter::ContinuationEntry(std::uint32_t block, std::uint32_t offset, std::uint32_t length) {
    Bytes data(24, 0);
    PutBothEndian32(data.data(), block);
    PutBothEndian32(data.data() + 8, offset);
    PutBothEndian32(data.data() + 16, length);
    return SystemUseEntry("CE", data);
}

std::uint32_t ImageWriter::PutRecord(std::uint32_t offset, const RecordSpec& record) {
    const Bytes bytes = EncodeRecord(record);
    PutBytes(offset, bytes);
    return offset + static_cast<std::uint32_t>(bytes.size());
}

std::uint32_t ImageWriter::PutDirectory(std::uint32_t location, std::uint32_t parentLocation,
                                        const std::vector<RecordSpec>& records, const Bytes& dotSystemUse,
                                        const Bytes& dotDotSystemUse) {
    RecordSpec dot{std::string(1, '\0'), location, 0, true, {}, {}};
    dot.systemUse = dotSystemUse;
    RecordSpec dotDot{std::string(1, '\1'), parentLocation, 0, true, {}, {}};
    dotDot.systemUse = dotDotSystemUse;
    // First pass: how many sectors, so "." can carry the Data Length.
    std::uint32_t sectors = 1;
    std::uint32_t used = static_cast<std::uint32_t>(EncodeRecord(dot).size() + EncodeRecord(dotDot).size());
    for (const RecordSpec& record : records) {
        const auto length = static_cast<std::uint32_t>(EncodeRecord(record).size());
        if (used + length > kSector) {
            ++sectors;
            used = 0;
        }
        used += length;
    }
    const std::uint32_t dataLength = sectors * kSector;
    Reserve(location + sectors);

    std::uint32_t offset = location * kSector;
    dot.dataLength = dataLength;
    offset = PutRecord(offset, dot);
    offset = PutRecord(offset, dotDot);
    for (const RecordSpec& record : records) {
        const auto length = static_cast<std::uint32_t>(EncodeRecord(record).size());
        if (offset % kSector + length > kSector) offset = (offset / kSector + 1) * kSector;
        offset = PutRecord(offset, record);
    }
    return sectors;
}

Bytes BuildImage(const std::vector<FileSpec>& files, const std::vector<std::string>& extraFolders) {
    struct Folder {
        std::map<std::string, std::unique_ptr<Folder>> folders;
        std::vector<const FileSpec*> files;
        std::uint32_t location = 0;
        std::uint32_t sectors = 1;
    };
    Folder root;
    const auto folderFor = [&root](const std::string& path, bool includeLast) {
        Folder* folder = &root;
        std::size_t start = 0;
        for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos || includeLast;) {
            const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            auto& child = folder->folders[name];
            if (!child) child = std::make_unique<Folder>();
            folder = child.get();
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return folder;
    };
    for (const std::string& path : extraFolders) folderFor(path, true);
    for (const FileSpec& file : files) folderFor(file.path, false)->files.push_back(&file);

    const auto nameOf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    const auto recordsOf = [&nameOf](const Folder& folder) {
        // ISO 9660 sorts records by name; the walk must not depend on it,
        // but the images should look like real ones.
        std::vector<RecordSpec> records;
        for (const auto& [name, child] : folder.folders) {
            records.push_back({name, child->location, child->sectors * kSector, true, {}, {}});
        }
        for (const FileSpec* file : folder.files) {
            records.push_back({nameOf(file->path), 0, static_cast<std::uint32_t>(file->data.size()), false, {}, {}});
        }
        std::sort(records.begin(), records.end(),
                  [](const RecordSpec& a, const RecordSpec& b) { return a.identifier < b.identifier; });
        return records;
    };

    // Lay out: directories from sector 18 on, then file data.
    std::uint32_t next = 18;
    std::vector<Folder*> order;
    const auto place = [&](auto&& self, Folder& folder) -> void {
        ImageWriter probe;
        folder.location = next;
        order.push_back(&folder);
        // Sizes are known before locations, so a probe write counts sectors.
        folder.sectors = probe.PutDirectory(0, 0, recordsOf(folder));
        next += folder.sectors;
        for (auto& [name, child] : folder.folders) self(self, *child);
    };
    place(place, root);

    ImageWriter writer;
    std::map<const FileSpec*, std::uint32_t> fileLocation;
    for (const Folder* folder : order) {
        for (const FileSpec* file : folder->files) {
            fileLocation[file] = next;
            writer.PutBytes(next * kSector, file->data);
            next += static_cast<std::uint32_t>((file->data.size() + kSector - 1) / kSector);
        }
    }
    writer.Reserve(next);

    const auto parentOf = [&](const Folder* child) {
        for (const Folder* folder : order) {
            for (const auto& [name, sub] : folder->folders) {
                if (sub.get() == child) return folder->location;
            }
        }
        return root.location;
    };
    for (const Folder* folder : order) {
        std::vector<RecordSpec> records = recordsOf(*folder);
        for (RecordSpec& record : records) {
            if (record.directory) continue;
            for (const FileSpec* file : folder->files) {
                if (nameOf(file->path) == record.identifier) record.location = fileLocation[file];
            }
        }
        writer.PutDirectory(folder->location, parentOf(folder), records);
    }
    writer.PutPrimaryVolume(root.location, root.sectors * kSector);
    return writer.Plain();
}

Bytes WrapRawMode1(const Bytes& plain) {
    return WrapRaw(plain, SectorMode::Mode1, 0);
}

Bytes WrapRawMode2Form1(const Bytes& plain) {
    return WrapRaw(plain, SectorMode::Mode2, 0);
}

Bytes WrapRawMode1(const Bytes& plain, std::uint32_t firstAddress) {
    return WrapRaw(plain, SectorMode::Mode1, firstAddress);
}

Bytes WrapRawMode2Form1(const Bytes& plain, std::uint32_t firstAddress) {
    return WrapRaw(plain, SectorMode::Mode2, firstAddress);
}

Bytes WithSubchannel(const Bytes& raw) {
    Bytes out;
    out.reserve(raw.size() / kRawSectorSize * 2448);
    for (std::size_t at = 0; at < raw.size(); at += kRawSectorSize) {
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(std::min(raw.size(), at + kRawSectorSize)));
        // P-W subchannel: Q holds a position, the rest mostly ones or zeros;
        // a pattern stands in for it.
        const Bytes sub = PatternBytes(96, static_cast<std::uint32_t>(at));
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

Bytes WithoutSyncAndHeader(const Bytes& raw) {
    Bytes out;
    for (std::size_t at = 0; at + kRawSectorSize <= raw.size(); at += kRawSectorSize) {
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at + 16),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + kRawSectorSize));
    }
    return out;
}

Bytes AudioSectors(std::uint32_t count, std::uint32_t seed) {
    return PatternBytes(std::size_t{count} * kRawSectorSize, seed);
}

namespace {

std::string TocEntry(int entry, const char* point, int control, std::uint32_t pmin, std::uint32_t psec,
                     std::uint32_t pframe) {
    const long plba = (static_cast<long>(pmin) * 60 + psec) * 75 + pframe - 150;
    return "[Entry " + std::to_string(entry) + "]\nSession=1\nPoint=" + point + "\nADR=0x01\nControl=0x0" +
           std::to_string(control) + "\nTrackNo=0\nAMin=0\nASec=0\nAFrame=0\nALBA=-150\nZero=0\nPMin=" +
           std::to_string(pmin) + "\nPSec=" + std::to_string(psec) + "\nPFrame=" + std::to_string(pframe) +
           "\nPLBA=" + std::to_string(plba) + "\n";
}

} // namespace

std::string CloneCdDescriptor(int dataMode, std::uint32_t dataSectors, const std::vector<std::uint32_t>& audioSectors,
                              std::uint32_t audioBefore) {
    struct Track {
        std::uint32_t index0, index1;
        bool data;
    };
    std::vector<Track> tracks;
    if (audioBefore != 0) tracks.push_back({0, 0, false});
    tracks.push_back({audioBefore, audioBefore, true});
    std::uint32_t end = audioBefore + dataSectors;
    for (const std::uint32_t sectors : audioSectors) {
        tracks.push_back({end, end + 150, false});
        end += 150 + sectors;
    }
    const auto msf = [](std::uint32_t lba, std::uint32_t part) {
        const std::uint32_t address = lba + 150;
        return part == 0 ? address / 75 / 60 : part == 1 ? address / 75 % 60 : address % 75;
    };
    const int count = static_cast<int>(tracks.size());
    std::string text = "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=" + std::to_string(3 + count) +
                       "\nSessions=1\nDataTracksScrambled=0\nCDTextLength=0\n[Session 1]\nPreGapMode=" +
                       std::to_string(dataMode) + "\nPreGapSubC=0\n";
    // A0: first track, disc type (0x20 for XA); A1: last track; A2: lead-out.
    text += TocEntry(0, "0xa0", 4, 1, dataMode == 2 ? 0x20 : 0, 0);
    text += TocEntry(1, "0xa1", audioSectors.empty() ? 4 : 0, static_cast<std::uint32_t>(count), 0, 0);
    text += TocEntry(2, "0xa2", audioSectors.empty() ? 4 : 0, msf(end, 0), msf(end, 1), msf(end, 2));
    for (int i = 0; i < count; ++i) {
        char point[16];
        std::snprintf(point, sizeof point, "0x%02x", i + 1);
        const std::uint32_t at = tracks[static_cast<std::size_t>(i)].index1;
        text += TocEntry(3 + i, point, tracks[static_cast<std::size_t>(i)].data ? 4 : 0, msf(at, 0), msf(at, 1),
                         msf(at, 2));
    }
    for (int i = 0; i < count; ++i) {
        const Track& track = tracks[static_cast<std::size_t>(i)];
        text += "[TRACK " + std::to_string(i + 1) + "]\nMODE=" + std::to_string(track.data ? dataMode : 0) + "\n";
        if (!track.data && track.index1 != 0) text += "INDEX 0=" + std::to_string(track.index0) + "\n";
        text += "INDEX 1=" + std::to_string(track.index1) + "\n";
    }
    return text;
}

Bytes PatternBytes(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace quarrow::test
