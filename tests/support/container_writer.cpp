#include "container_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "edc.h"
#include "sector_check.h"
#include "sector_parity.h"

namespace quarrow::test {
namespace {

constexpr std::uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

void PutBig(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutLittle(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutChunk(Bytes& out, const char* id, const Bytes& data) {
    out.insert(out.end(), id, id + 4);
    PutBig(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
}

std::uint8_t NeroCode(StoredSectors stored) {
    switch (stored) {
    case StoredSectors::UserData: return 0x00;
    case StoredSectors::Mode2NoSync: return 0x03;
    case StoredSectors::RawMode1: return 0x05;
    case StoredSectors::RawMode2: return 0x06;
    case StoredSectors::RawMode1Sub: return 0x0F;
    case StoredSectors::RawMode2Sub: return 0x11;
    }
    return 0;
}
constexpr std::uint8_t kNeroAudio = 0x07;

// Audio that is not silence, so no reader takes it for an empty track.
Bytes AudioSectors() {
    return PatternBytes(std::size_t{kAudioSectors} * kRawSectorSize, 77);
}

} // namespace

Bytes StoreSectors(const Bytes& plain, StoredSectors stored, std::uint32_t firstAddress) {
    const std::size_t sectors = (plain.size() + kSector - 1) / kSector;
    switch (stored) {
    case StoredSectors::UserData: {
        Bytes out = plain;
        out.resize(sectors * kSector, 0);
        return out;
    }
    case StoredSectors::RawMode1: return WrapRawMode1(plain, firstAddress);
    case StoredSectors::RawMode2: return WrapRawMode2Form1(plain, firstAddress);
    default: break;
    }
    const bool mode1 = stored == StoredSectors::RawMode1Sub;
    const Bytes raw = mode1 ? WrapRawMode1(plain, firstAddress) : WrapRawMode2Form1(plain, firstAddress);
    Bytes out;
    for (std::size_t s = 0; s < sectors; ++s) {
        const auto* sector = raw.data() + s * kRawSectorSize;
        if (stored == StoredSectors::Mode2NoSync) {
            out.insert(out.end(), sector + 16, sector + kRawSectorSize);
        } else {
            out.insert(out.end(), sector, sector + kRawSectorSize);
            out.insert(out.end(), 96, 0); // the subchannel: nothing anyone reads
        }
    }
    return out;
}

Bytes WriteNeroImage(const Bytes& plain, const NeroSpec& spec, std::optional<StoredSectors> claimed) {
    const bool wide = spec.footer == NeroFooter::Ner5;
    const int width = wide ? 8 : 4;
    const std::uint32_t size = StoredSectorSize(spec.stored);
    const bool dao = spec.writing == NeroWriting::DiscAtOnce;
    // Behind audio, the data track's headers name where it lies on the disc.
    const std::uint32_t firstAddress = spec.audioFirst ? kAudioSectors + (dao ? kNeroPregapSectors : 0) : 0;
    const Bytes data = StoreSectors(plain, spec.stored, firstAddress);
    const Bytes audio = AudioSectors();

    struct Track {
        std::uint64_t index0, index1, end;
        std::uint8_t code;
        std::uint32_t sectorSize;
    };
    Bytes image;
    std::vector<Track> tracks;
    const auto putAudio = [&] {
        tracks.push_back({image.size(), image.size(), image.size() + audio.size(), kNeroAudio, kRawSectorSize});
        image.insert(image.end(), audio.begin(), audio.end());
    };
    if (spec.audioFirst) putAudio();
    const std::uint64_t index0 = image.size();
    if (dao) image.insert(image.end(), std::size_t{kNeroPregapSectors} * size, 0);
    tracks.push_back({index0, image.size(), image.size() + data.size(), NeroCode(claimed.value_or(spec.stored)), size});
    image.insert(image.end(), data.begin(), data.end());
    if (!spec.audioFirst) putAudio();

    const std::uint64_t chunkList = image.size();
    Bytes chunks;
    if (dao) {
        Bytes info;
        PutBig(info, 0, 4); // the chunk's length again, filled in below
        info.insert(info.end(), 14, 0); // catalogue number and a pad
        PutBig(info, 0x0001, 2);        // table of contents type: data
        info.push_back(1);
        info.push_back(static_cast<std::uint8_t>(tracks.size()));
        for (const Track& track : tracks) {
            info.insert(info.end(), 12, 0); // ISRC
            PutBig(info, track.sectorSize, 2);
            info.push_back(track.code);
            info.insert(info.end(), {0, 0, 1});
            PutBig(info, track.index0, width);
            PutBig(info, track.index1, width);
            PutBig(info, track.end, width);
        }
        const auto length = info.size();
        for (int i = 0; i < 4; ++i) info[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * (3 - i)));
        PutChunk(chunks, wide ? "DAOX" : "DAOI", info);
    } else {
        Bytes etn;
        std::uint64_t lba = 0;
        for (const Track& track : tracks) {
            PutBig(etn, track.index1, width);
            PutBig(etn, track.end - track.index1, width);
            PutBig(etn, track.code, 4);
            PutBig(etn, lba, 4);
            PutBig(etn, 0, width);
            lba += (track.end - track.index1) / track.sectorSize;
        }
        PutChunk(chunks, wide ? "ETN2" : "ETNF", etn);
    }
    Bytes sinf;
    PutBig(sinf, tracks.size(), 4);
    PutChunk(chunks, "SINF", sinf);
    if (wide) {
        Bytes mtyp;
        PutBig(mtyp, 1, 4); // CD
        PutChunk(chunks, "MTYP", mtyp);
    }
    PutChunk(chunks, "END!", {});
    image.insert(image.end(), chunks.begin(), chunks.end());
    const char* footer = wide ? "NER5" : "NERO";
    image.insert(image.end(), footer, footer + 4);
    PutBig(image, chunkList, width);
    return image;
}

std::size_t NeroChunkList(const Bytes& image) {
    std::uint64_t offset = 0;
    if (std::memcmp(image.data() + image.size() - 12, "NER5", 4) == 0) {
        for (std::size_t i = image.size() - 8; i < image.size(); ++i) offset = offset << 8 | image[i];
    } else {
        for (std::size_t i = image.size() - 4; i < image.size(); ++i) offset = offset << 8 | image[i];
    }
    return static_cast<std::size_t>(offset);
}

AlcoholImage WriteAlcoholImage(const Bytes& plain, StoredSectors stored, bool audioFirst,
                               std::optional<StoredSectors> claimed) {
    AlcoholImage image;
    const Bytes data = StoreSectors(plain, stored, audioFirst ? kAudioSectors : 0);
    const Bytes audio = AudioSectors();
    const std::uint32_t size = StoredSectorSize(stored);
    const auto dataSectors = static_cast<std::uint32_t>(data.size() / size);
    if (audioFirst) image.mdf = audio;
    const std::uint64_t dataStart = image.mdf.size();
    image.mdf.insert(image.mdf.end(), data.begin(), data.end());
    const std::uint64_t audioStart = audioFirst ? 0 : image.mdf.size();
    if (!audioFirst) image.mdf.insert(image.mdf.end(), audio.begin(), audio.end());

    constexpr std::size_t blocks = 5; // A0, A1, A2, then the two tracks
    constexpr std::size_t extra = kAlcoholTrackBlocks + blocks * 80;
    constexpr std::size_t files = extra + 2 * 8;
    constexpr std::size_t name = files + 16;
    Bytes& mds = image.mds;
    mds.assign(name + 6, 0);
    std::memcpy(mds.data(), "MEDIA DESCRIPTOR", 16);
    mds[16] = 1;
    mds[17] = 3;
    PutLittle(&mds[18], 0, 2); // CD-ROM
    PutLittle(&mds[20], 1, 2); // one session
    PutLittle(&mds[80], kAlcoholSessionBlocks, 4);

    const std::uint32_t total = dataSectors + kAudioSectors;
    std::uint8_t* session = &mds[kAlcoholSessionBlocks];
    PutLittle(session + 0, static_cast<std::uint32_t>(-150), 4);
    PutLittle(session + 4, total, 4);
    PutLittle(session + 8, 1, 2);
    session[10] = blocks;
    session[11] = 3;
    PutLittle(session + 12, 1, 2);
    PutLittle(session + 14, 2, 2);
    PutLittle(session + 20, kAlcoholTrackBlocks, 4);

    const StoredSectors named = claimed.value_or(stored);
    std::uint8_t dataMode = 0xAA; // Mode 1
    if (named == StoredSectors::Mode2NoSync) dataMode = 0xAB;
    if (named == StoredSectors::RawMode2 || named == StoredSectors::RawMode2Sub) dataMode = 0xAC; // Mode 2 Form 1
    const bool sub = stored == StoredSectors::RawMode1Sub || stored == StoredSectors::RawMode2Sub;
    struct TrackSpec {
        std::uint8_t mode, sub, control;
        std::uint32_t sectorSize, lba, length;
        std::uint64_t start;
    };
    const TrackSpec dataTrack{dataMode, static_cast<std::uint8_t>(sub ? 0x08 : 0), 0x14, size,
                              audioFirst ? kAudioSectors : 0, dataSectors, dataStart};
    const TrackSpec audioTrack{0xA9, 0, 0x10, kRawSectorSize, audioFirst ? 0 : dataSectors, kAudioSectors, audioStart};
    const TrackSpec ordered[2] = {audioFirst ? audioTrack : dataTrack, audioFirst ? dataTrack : audioTrack};
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* block = &mds[kAlcoholTrackBlocks + b * 80];
        if (b < 3) { // lead-in: first track, last track, lead-out
            block[2] = 0x14;
            block[4] = static_cast<std::uint8_t>(0xA0 + b);
            continue;
        }
        const TrackSpec& track = ordered[b - 3];
        const std::uint32_t address = track.lba + 150;
        block[0] = track.mode;
        block[1] = track.sub;
        block[2] = track.control;
        block[4] = static_cast<std::uint8_t>(b - 2); // track number
        block[9] = static_cast<std::uint8_t>(address / 75 / 60);
        block[10] = static_cast<std::uint8_t>(address / 75 % 60);
        block[11] = static_cast<std::uint8_t>(address % 75);
        PutLittle(block + 12, extra + (b - 3) * 8, 4);
        PutLittle(block + 16, track.sectorSize, 2);
        PutLittle(block + 36, track.lba, 4);
        PutLittle(block + 40, track.start, 8);
        PutLittle(block + 48, 1, 4);
        PutLittle(block + 52, files, 4);
        PutLittle(&mds[extra + (b - 3) * 8], b == 3 ? 150 : 0, 4);
        PutLittle(&mds[extra + (b - 3) * 8 + 4], track.length, 4);
    }
    PutLittle(&mds[files], name, 4);
    std::memcpy(&mds[name], "*.mdf", 5);
    return image;
}

EcmPacker::EcmPacker(std::function<void(const std::uint8_t*, std::size_t)> sink) : m_sink(std::move(sink)) {
    const std::uint8_t magic[4] = {'E', 'C', 'M', 0};
    m_sink(magic, sizeof magic);
}

void EcmPacker::Write(const std::uint8_t* data, std::size_t size) {
    m_edc = EdcByTables(m_edc, data, size);
    m_pending.insert(m_pending.end(), data, data + size);
    Pack(false);
}

void EcmPacker::PutRun(int type, std::uint64_t n) {
    std::uint8_t bytes[8];
    std::size_t used = 0;
    std::uint8_t first = static_cast<std::uint8_t>(((n & 0x1F) << 2) | static_cast<unsigned>(type));
    n >>= 5;
    if (n != 0) first |= 0x80;
    bytes[used++] = first;
    while (n != 0) {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n != 0) b |= 0x80;
        bytes[used++] = b;
    }
    m_sink(bytes, used);
}

void EcmPacker::Flush(int type) {
    if (m_type == type && m_count < 0x7FFFFFFF) return;
    if (m_count > 0) {
        PutRun(m_type, m_count - 1);
        m_sink(m_packed.data(), m_packed.size());
    }
    m_packed.clear();
    m_count = 0;
    m_type = type;
}

void EcmPacker::Pack(bool final) {
    std::uint8_t sector[kRawSectorSize];
    for (;;) {
        const std::size_t available = m_pending.size() - m_at;
        if (available == 0 || (!final && available < kRawSectorSize)) break;
        const std::uint8_t* p = m_pending.data() + m_at;
        // Mode 1: sync, mode byte, the 8 reserved zeros, codes that rebuild.
        if (available >= kRawSectorSize && std::memcmp(p, kSync, 12) == 0 && p[15] == 1 &&
            std::all_of(p + 0x814, p + 0x81C, [](std::uint8_t b) { return b == 0; })) {
            std::memcpy(sector, p, kRawSectorSize);
            WriteSectorCodes(sector, SectorMode::Mode1);
            if (std::memcmp(sector, p, kRawSectorSize) == 0) {
                Flush(1);
                m_packed.insert(m_packed.end(), p + 12, p + 15);
                m_packed.insert(m_packed.end(), p + 16, p + 16 + 2048);
                ++m_count;
                m_at += kRawSectorSize;
                continue;
            }
        }
        // Mode 2 from its subheader on (written twice), Form 1 then Form 2.
        if (available >= 2336 && std::memcmp(p, p + 4, 4) == 0) {
            std::memset(sector, 0, 16);
            std::memcpy(sector + 16, p, 2336);
            const std::uint32_t edc1 = ComputeEdc(sector + 16, 2056);
            std::uint8_t stored1[4];
            PutLittle(stored1, edc1, 4);
            bool form1 = std::memcmp(stored1, p + 2056, 4) == 0;
            if (form1) {
                WriteSectorParity(sector);
                form1 = std::memcmp(sector + 16, p, 2336) == 0;
            }
            const std::uint32_t edc2 = ComputeEdc(p, 2332);
            std::uint8_t stored2[4];
            PutLittle(stored2, edc2, 4);
            const bool form2 = !form1 && std::memcmp(stored2, p + 2332, 4) == 0;
            if (form1 || form2) {
                Flush(form1 ? 2 : 3);
                m_packed.insert(m_packed.end(), p + 4, p + (form1 ? 2056 : 2332));
                ++m_count;
                m_at += 2336;
                continue;
            }
        }
        Flush(0);
        m_packed.push_back(*p);
        ++m_count;
        ++m_at;
    }
    if (m_at > (1u << 20)) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_at));
        m_at = 0;
    }
}

void EcmPacker::Finish() {
    Pack(true);
    Flush(-1);
    PutRun(0, 0xFFFFFFFF);
    std::uint8_t edc[4];
    PutLittle(edc, m_edc, 4);
    m_sink(edc, sizeof edc);
}

Bytes PackEcm(const Bytes& file) {
    Bytes out;
    EcmPacker packer([&out](const std::uint8_t* data, std::size_t size) { out.insert(out.end(), data, data + size); });
    packer.Write(file.data(), file.size());
    packer.Finish();
    return out;
}

} // namespace quarrow::test
