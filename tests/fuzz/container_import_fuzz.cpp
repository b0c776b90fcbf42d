// container_import_fuzz: libFuzzer target for what an import from a rip
// promises, driven as the command line drives it. The target lays out one
// intact disc (the test image writer's ISO 9660 tree with DATA and FMV),
// stores its data track as the input says (raw 2352 or 2448, plain 2048,
// headerless 2336; Mode 1 or Mode 2 Form 1; headers naming the track's true
// address on the disc, audio or a header before it) in the container the
// input picks (a bare file, cue sheet, CloneCD, Alcohol, Nero, ECM), writes
// it with its neighbours into a scratch folder, spoils or cuts what the
// input says, and then does what `quarrow install --verify` and `quarrow
// verify` do: FindDataTrack on the file the player names, the import with
// every sector checked where the sectors carry codes, and verify.
//
// It holds them to the promise:
//   - an intact image (nothing spoilt or cut) is found, judged intact by
//     verify and imported with every file byte for byte as mastered; a
//     descriptor that names the wrong mode, or a pair renamed after it was
//     written, is still an intact image;
//   - whatever was spoilt, no file is written with other bytes than the
//     mastered ones (an import may refuse; the file already in place stays
//     or is replaced by the right bytes), and nothing appears that the disc
//     does not hold;
//   - verify never finds an image sound whose track's user data changed,
//     nor an ECM image whose stream no longer unpacks to the track it
//     packed; an import of such an ECM image fails;
//   - an image cut short is never said to hold nothing to import.
// Damage that a sector's codes cannot tell from mastering (an EDC that
// still holds over other user data, a subheader turned to Form 2) is passed
// over, as in checked_import_fuzz; sectors without codes are never spoilt,
// only cut.
//
//   container_import_fuzz --write-seeds DIR   writes seeds, then exits
//   container_import_fuzz [libFuzzer flags] [CORPUS...]
//
// Input:
//   byte 0  the container (low 3 bits: raw 2352, raw 2448, plain 2048, cue
//           sheet, CloneCD, Alcohol, Nero, ECM); bits 3-4 the sectors of a
//           cue sheet, Alcohol, Nero or ECM image (cue: 2352, 2048, 2336;
//           Alcohol and Nero: 2352, 2448, 2048, 2336; ECM: 2352, 2448,
//           2048); bit 5 Nero disc-at-once; bit 6 Nero's 64-bit footer
//   byte 1  bit 0 Mode 2 Form 1; bit 1 the player names the sectors' file
//           (.bin of a cue sheet, .img, .mdf), not the descriptor; bit 2 a
//           neighbour or named file in another letter case; bit 3 the
//           descriptor names the other mode; bits 4-5 the file an .mds
//           names (its namesake as "*.mdf", other.mdf beside it, the
//           game.mdf of a renamed pair, its namesake in capitals); bit 6 a
//           file holding raw-looking sectors; bit 7 the cue sheet's audio in
//           a file of its own
//   byte 2  audio sectors before the data track (Alcohol and Nero: any
//           gives their writer's 20)
//   byte 3  the track's address beyond them, in 7s (a bare file or ECM);
//           for a cue sheet or CloneCD, low 2 bits: audio after the track, in 5s
//   bytes 4-5  a header before a bare file's sectors (little-endian, below 8 KiB)
//   then up to four runs of 8 bytes: target (bit 0: the descriptor, or the
//   Nero chunk list, rather than the file of sectors; bit 1: position is
//   sector byte / offset in it of the data track), position (3 bytes,
//   little-endian), length (2 bytes), kind (0 xor, 1 set, 2 cut the file
//   there, 3 the bytes that follow the run), value.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "container_track.h"
#include "container_writer.h"
#include "data_track.h"
#include "ecm_image.h"
#include "image_verify.h"
#include "image_writer.h"
#include "import_job.h"
#include "name_lookup.h"
#include "sector_check.h"
#include "wanted_path.h"
#include "scratch_folder.h"
#include "write_seeds_flag.h"

namespace {

namespace fs = std::filesystem;
using namespace quarrow;
using quarrow::test::Bytes;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "container_import_fuzz: %s\n", what.c_str());
    std::abort();
}

enum class Kind { Raw, Raw2448, Plain, Cue, CloneCd, Alcohol, Nero, Ecm };

// What the input asks for.
struct Plan {
    Kind kind = Kind::Raw;
    StoredSectors stored = StoredSectors::RawMode1;
    SectorMode mode = SectorMode::Mode1;
    bool nameSectors = false;
    bool otherCase = false;
    bool lie = false;
    int mdsNames = 0; // 0 "*.mdf", 1 other.mdf, 2 game.mdf of a renamed pair, 3 its namesake in capitals
    bool rawLooking = false;
    bool audioApart = false;
    bool dao = false;
    bool ner5 = false;
    std::uint32_t audio = 0;
    std::uint32_t audioAfter = 0; // a cue sheet's or CloneCD's audio track after the data track
    std::uint32_t extraAddress = 0;
    std::uint32_t header = 0;
};

constexpr std::size_t kPlanBytes = 6;
constexpr std::size_t kRunBytes = 8;

StoredSectors Raw(SectorMode mode, bool subchannel) {
    if (mode == SectorMode::Mode1) return subchannel ? StoredSectors::RawMode1Sub : StoredSectors::RawMode1;
    return subchannel ? StoredSectors::RawMode2Sub : StoredSectors::RawMode2;
}

Plan ReadPlan(const std::uint8_t* data) {
    Plan plan;
    plan.kind = static_cast<Kind>(data[0] & 7);
    const int sectors = (data[0] >> 3) & 3;
    plan.dao = (data[0] & 0x20) != 0;
    plan.ner5 = (data[0] & 0x40) != 0;
    plan.mode = (data[1] & 1) != 0 ? SectorMode::Mode2 : SectorMode::Mode1;
    plan.nameSectors = (data[1] & 2) != 0;
    plan.otherCase = (data[1] & 4) != 0;
    plan.lie = (data[1] & 8) != 0;
    plan.mdsNames = (data[1] >> 4) & 3;
    plan.rawLooking = (data[1] & 0x40) != 0;
    plan.audioApart = (data[1] & 0x80) != 0;
    plan.audio = data[2];
    plan.extraAddress = std::uint32_t{data[3]} * 7;
    plan.header = (data[4] | std::uint32_t{data[5]} << 8) % 8192;
    switch (plan.kind) {
    case Kind::Raw: plan.stored = Raw(plan.mode, false); break;
    case Kind::Raw2448: plan.stored = Raw(plan.mode, true); break;
    case Kind::Plain: plan.stored = StoredSectors::UserData; break;
    case Kind::CloneCd: plan.stored = Raw(plan.mode, false); break;
    case Kind::Cue: {
        const StoredSectors kinds[] = {Raw(plan.mode, false), StoredSectors::UserData, StoredSectors::Mode2NoSync,
                                       Raw(plan.mode, false)};
        plan.stored = kinds[sectors];
        break;
    }
    case Kind::Alcohol:
    case Kind::Nero: {
        const StoredSectors kinds[] = {Raw(plan.mode, false), Raw(plan.mode, true), StoredSectors::UserData,
                                       StoredSectors::Mode2NoSync};
        plan.stored = kinds[sectors];
        break;
    }
    case Kind::Ecm: {
        const StoredSectors kinds[] = {Raw(plan.mode, false), Raw(plan.mode, true), StoredSectors::UserData,
                                       Raw(plan.mode, false)};
        plan.stored = kinds[sectors];
        break;
    }
    }
    // Headerless sectors are Mode 2 alone.
    if (plan.stored == StoredSectors::Mode2NoSync) plan.mode = SectorMode::Mode2;
    // Only a bare file has a header, and only it (and ECM) a track address
    // of its own: a descriptor gives the track's place on the disc.
    if (plan.kind != Kind::Raw && plan.kind != Kind::Raw2448 && plan.kind != Kind::Plain && plan.kind != Kind::Ecm) {
        plan.header = 0;
        plan.extraAddress = 0;
    }
    if (plan.kind == Kind::Cue || plan.kind == Kind::CloneCd) plan.audioAfter = (data[3] & 3) * 5u;
    return plan;
}

// The files of the disc as mastered, and of another disc of the same
// names (what a wrong .mdf holds).
std::vector<test::FileSpec> DiscFiles(bool rawLooking, std::uint32_t seed) {
    Bytes intro = test::PatternBytes(40000, seed + 3);
    if (rawLooking) {
        // A file that holds raw sectors of its own, as a disc image inside a disc.
        const Bytes inner = test::WrapRawMode1(test::PatternBytes(3 * test::kSector, seed + 4));
        std::copy(inner.begin(), inner.end(), intro.begin() + 1000);
    }
    return {
        {"DATA/A.DAT;1", test::PatternBytes(3000, seed + 1)},
        {"DATA/SUB/B.DAT;1", test::PatternBytes(2048, seed + 2)},
        {"FMV/INTRO.AVI;1", intro},
        {"OTHER/X.TXT;1", test::PatternBytes(500, seed + 5)},
    };
}

constexpr std::uint32_t kDiscSeed = 10;
constexpr std::uint32_t kDecoySeed = 50;

const Bytes& PlainDisc(bool rawLooking, bool decoy) {
    static std::map<std::pair<bool, bool>, Bytes> cache;
    Bytes& plain = cache[{rawLooking, decoy}];
    if (plain.empty()) plain = test::BuildImage(DiscFiles(rawLooking, decoy ? kDecoySeed : kDiscSeed));
    return plain;
}

// "DATA/A.DAT" from "DATA/A.DAT;1".
std::string Plainly(std::string path) {
    if (path.size() > 2 && path.compare(path.size() - 2, 2, ";1") == 0) path.resize(path.size() - 2);
    return path;
}

// The sectors of the data track as stored, their headers naming address on.
Bytes StoredTrack(const Bytes& plain, const Plan& plan, std::uint32_t address) {
    if (plan.stored == StoredSectors::UserData) return test::StoreSectors(plain, StoredSectors::UserData);
    Bytes raw = plan.mode == SectorMode::Mode1 ? test::WrapRawMode1(plain) : test::WrapRawMode2Form1(plain);
    const auto sectors = static_cast<std::uint32_t>(raw.size() / kRawSectorSize);
    if (address != 0) test::ShiftSectors(raw, 0, sectors, static_cast<std::int32_t>(address));
    switch (plan.stored) {
    case StoredSectors::RawMode1Sub:
    case StoredSectors::RawMode2Sub: return test::WithSubchannel(raw);
    case StoredSectors::Mode2NoSync: return test::WithoutSyncAndHeader(raw);
    default: return raw;
    }
}

Bytes Audio(std::uint32_t sectors, bool subchannel) {
    const Bytes audio = test::AudioSectors(sectors, 7);
    return subchannel ? test::WithSubchannel(audio) : audio;
}

Bytes Header(std::uint32_t size) {
    // Bytes of a ripper's own, never a sync pattern.
    Bytes header = test::PatternBytes(size, 9);
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == 0) header[i] = 1;
    }
    return header;
}

void Append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// The files written for one input, and where the data track lies.
struct Rip {
    std::map<std::string, Bytes> files; // by name in the scratch folder
    std::string named;                  // what the player names
    std::string trackFile;              // the file of the track's sectors
    std::string descriptor;             // the descriptor's file; may be trackFile (Nero) or empty
    std::uint64_t descriptorFrom = 0;   // where in it the descriptor begins (Nero's chunk list)
    std::uint64_t trackStart = 0;       // in trackFile; ECM: in the unpacked bytes
    std::uint32_t storedSize = 2048;
    std::uint32_t dataOffset = 0;
    std::uint32_t sectors = 0;
    std::uint32_t address = 0; // the track's first sector on the disc
    bool codes = false;        // the stored sectors carry codes the reader checks
    bool ecm = false;
    Bytes ecmUnpacked;         // ECM: the bytes it packs
};

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

// A cue sheet's mm:ss:ff of a frame count.
std::string Time(std::uint64_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(frames / 75 / 60),
                  static_cast<unsigned>(frames / 75 % 60), static_cast<unsigned>(frames % 75));
    return text;
}

const char* CueMode(const Plan& plan) {
    const bool mode1 = (plan.mode == SectorMode::Mode1) != plan.lie;
    switch (plan.stored) {
    case StoredSectors::UserData: return "MODE1/2048";
    case StoredSectors::Mode2NoSync: return "MODE2/2336";
    default: return mode1 ? "MODE1/2352" : "MODE2/2352";
    }
}

void BuildCue(const Plan& plan, const Bytes& track, Rip& rip) {
    const Bytes audio = Audio(plan.audio, false);
    rip.address = plan.audio;
    const auto sectors = static_cast<std::uint32_t>(track.size() / StoredSectorSize(plan.stored));
    // The audio track after the data track, in the data track's file.
    const auto after = [&](int number, std::uint64_t dataFrame) {
        if (plan.audioAfter == 0) return std::string();
        return "  TRACK 0" + std::to_string(number) + " AUDIO\n    INDEX 01 " + Time(dataFrame + sectors) + "\n";
    };
    const std::string bin = plan.otherCase ? "GAME.BIN" : "game.bin";
    std::string sheet;
    if (plan.audio != 0 && plan.audioApart) {
        rip.files["audio.bin"] = audio;
        sheet += "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
        sheet += "FILE \"" + bin + "\" BINARY\n  TRACK 02 " + CueMode(plan) + "\n    INDEX 01 00:00:00\n" + after(3, 0);
        Bytes file = track;
        Append(file, Audio(plan.audioAfter, false));
        rip.files["game.bin"] = file;
    } else {
        sheet += "FILE \"" + bin + "\" BINARY\n";
        if (plan.audio != 0) {
            sheet += "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 " + std::string(CueMode(plan)) +
                     "\n    INDEX 01 " + Time(plan.audio) + "\n" + after(3, plan.audio);
            rip.trackStart = audio.size();
        } else {
            sheet += "  TRACK 01 " + std::string(CueMode(plan)) + "\n    INDEX 01 00:00:00\n" + after(2, 0);
        }
        Bytes file = audio;
        Append(file, track);
        Append(file, Audio(plan.audioAfter, false));
        rip.files["game.bin"] = file;
    }
    rip.files["game.cue"] = Bytes(sheet.begin(), sheet.end());
    rip.trackFile = "game.bin";
    rip.descriptor = "game.cue";
    // A bare .bin of headerless sectors is nothing FindDataTrack can tell.
    rip.named = plan.nameSectors && plan.stored != StoredSectors::Mode2NoSync ? "game.bin" : "game.cue";
}

void BuildCloneCd(const Plan& plan, const Bytes& track, Rip& rip) {
    Bytes image = Audio(plan.audio, false);
    rip.address = plan.audio;
    rip.trackStart = image.size();
    Append(image, track);
    Append(image, Audio(plan.audioAfter, false));
    const int mode = (plan.mode == SectorMode::Mode1) != plan.lie ? 1 : 2;
    std::string ccd = "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=" + std::to_string(plan.audio != 0 ? 5 : 4) +
                      "\nSessions=1\n";
    if (plan.audio != 0) ccd += "[TRACK 1]\nMODE=0\nINDEX 1=0\n[TRACK 2]\n";
    else ccd += "[TRACK 1]\n";
    ccd += "MODE=" + std::to_string(mode) + "\nINDEX 1=" + std::to_string(plan.audio) + "\n";
    if (plan.audioAfter != 0) {
        const std::uint64_t next = plan.audio + track.size() / kRawSectorSize;
        ccd += "[TRACK " + std::to_string(plan.audio != 0 ? 3 : 2) + "]\nMODE=0\nINDEX 1=" + std::to_string(next) + "\n";
    }
    const std::string stem = plan.otherCase ? "GAME" : "game";
    rip.files["game.img"] = image;
    rip.files[stem + ".ccd"] = Bytes(ccd.begin(), ccd.end());
    rip.trackFile = "game.img";
    rip.descriptor = stem + ".ccd";
    rip.named = plan.nameSectors ? "game.img" : rip.descriptor;
}

void BuildAlcohol(const Plan& plan, const Bytes& plain, Rip& rip) {
    const bool audioFirst = plan.audio != 0;
    rip.address = audioFirst ? test::kAudioSectors : 0;
    test::AlcoholImage image = test::WriteAlcoholImage(plain, plan.stored, audioFirst);
    rip.trackStart = audioFirst ? std::uint64_t{test::kAudioSectors} * kRawSectorSize : 0;
    // The writer's sectors name addresses from 0: put the true ones in.
    const Bytes track = StoredTrack(plain, plan, rip.address);
    std::copy(track.begin(), track.end(), image.mdf.begin() + static_cast<std::ptrdiff_t>(rip.trackStart));
    const std::size_t block = test::kAlcoholTrackBlocks + (audioFirst ? 4 : 3) * 80;
    if (plan.lie && plan.stored != StoredSectors::UserData && plan.stored != StoredSectors::Mode2NoSync) {
        image.mds[block] = plan.mode == SectorMode::Mode1 ? 0xAC : 0xAA;
    }
    const std::string stem = plan.mdsNames == 2 ? "velmarc" : "game";
    const std::string mds = (plan.otherCase ? Upper(stem) : stem) + ".mds";
    const std::string mdf = stem + ".mdf";
    // The name the .mds gives its image file, behind its file block.
    const std::size_t name = test::kAlcoholTrackBlocks + 5 * 80 + 2 * 8 + 16;
    const char* const names[] = {"*.mdf", "other.mdf", "game.mdf", "GAME.MDF"};
    image.mds.resize(name);
    image.mds.insert(image.mds.end(), names[plan.mdsNames], names[plan.mdsNames] + std::strlen(names[plan.mdsNames]) + 1);
    rip.files[mds] = image.mds;
    rip.descriptor = mds;
    rip.named = plan.nameSectors ? mdf : mds;
    rip.trackFile = mdf;
    if (plan.mdsNames == 1) {
        // The file meant holds the disc: the .mdf the player names, or the
        // one the .mds names when the player names the .mds.
        test::AlcoholImage decoy = test::WriteAlcoholImage(PlainDisc(plan.rawLooking, true), plan.stored, audioFirst);
        const Bytes decoyTrack = StoredTrack(PlainDisc(plan.rawLooking, true), plan, rip.address);
        std::copy(decoyTrack.begin(), decoyTrack.end(), decoy.mdf.begin() + static_cast<std::ptrdiff_t>(rip.trackStart));
        rip.trackFile = plan.nameSectors ? mdf : "other.mdf";
        rip.files[plan.nameSectors ? "other.mdf" : mdf] = decoy.mdf;
    }
    rip.files[rip.trackFile] = image.mdf;
}

void BuildNero(const Plan& plan, const Bytes& plain, Rip& rip) {
    const bool audioFirst = plan.audio != 0;
    const test::NeroSpec spec{plan.ner5 ? test::NeroFooter::Ner5 : test::NeroFooter::Nero,
                              plan.dao ? test::NeroWriting::DiscAtOnce : test::NeroWriting::TrackAtOnce, plan.stored,
                              audioFirst};
    Bytes image = test::WriteNeroImage(plain, spec);
    const std::uint32_t size = StoredSectorSize(plan.stored);
    const std::uint32_t pregap = plan.dao ? test::kNeroPregapSectors : 0;
    rip.trackStart = (audioFirst ? std::uint64_t{test::kAudioSectors} * kRawSectorSize : 0) + std::uint64_t{pregap} * size;
    rip.address = audioFirst ? test::kAudioSectors + pregap : 0;
    const Bytes track = StoredTrack(plain, plan, rip.address);
    std::copy(track.begin(), track.end(), image.begin() + static_cast<std::ptrdiff_t>(rip.trackStart));
    const std::size_t list = test::NeroChunkList(image);
    if (plan.lie) {
        // The data track's mode code, in its block of the first chunk.
        const std::size_t width = plan.ner5 ? 8 : 4;
        const std::size_t t = audioFirst ? 1 : 0;
        const std::size_t code = plan.dao ? list + 8 + 22 + t * (plan.ner5 ? 42 : 30) + 14
                                          : list + 8 + t * (plan.ner5 ? 32 : 20) + 2 * width + 3;
        // Raw Mode 1 and Mode 2, without and with subchannel, swapped.
        const std::map<std::uint8_t, std::uint8_t> other = {{0x05, 0x06}, {0x06, 0x05}, {0x0F, 0x11}, {0x11, 0x0F}};
        if (const auto found = other.find(image[code]); found != other.end()) image[code] = found->second;
    }
    rip.files["game.nrg"] = image;
    rip.named = rip.trackFile = rip.descriptor = "game.nrg";
    rip.descriptorFrom = list;
}

Rip BuildRip(const Plan& plan) {
    Rip rip;
    const Bytes& plain = PlainDisc(plan.rawLooking, false);
    rip.storedSize = StoredSectorSize(plan.stored);
    rip.dataOffset = StoredDataOffset(plan.stored);
    rip.sectors = static_cast<std::uint32_t>(plain.size() / test::kSector);
    rip.codes = plan.stored != StoredSectors::UserData;
    switch (plan.kind) {
    case Kind::Cue: BuildCue(plan, StoredTrack(plain, plan, plan.audio), rip); break;
    case Kind::CloneCd: BuildCloneCd(plan, StoredTrack(plain, plan, plan.audio), rip); break;
    case Kind::Alcohol: BuildAlcohol(plan, plain, rip); break;
    case Kind::Nero: BuildNero(plan, plain, rip); break;
    default: {
        // A bare file: a header, audio, then the track, at its own address.
        rip.address = plan.audio + plan.extraAddress;
        Bytes file = Header(plan.header);
        Append(file, Audio(plan.audio, rip.storedSize == 2448));
        rip.trackStart = file.size();
        Append(file, StoredTrack(plain, plan, rip.address));
        const std::string name = plan.kind == Kind::Plain ? "game.iso" : "game.bin";
        if (plan.kind == Kind::Ecm) {
            rip.ecm = true;
            rip.codes = false;
            rip.files["game.bin.ecm"] = test::PackEcm(file);
            rip.ecmUnpacked = file;
            rip.named = rip.trackFile = "game.bin.ecm";
        } else {
            rip.files[name] = file;
            rip.named = rip.trackFile = name;
        }
        break;
    }
    }
    return rip;
}

// What the input did to the files.
struct Spoilt {
    bool anything = false;   // a byte changed, or a file cut
    bool cutOnly = false;    // the track's file was cut, and nothing else done
    std::set<std::uint32_t> sectors; // track sectors whose stored bytes changed
};

Spoilt Spoil(const std::uint8_t* data, std::size_t size, const Rip& original, Rip& rip) {
    Spoilt spoilt;
    bool changed = false;
    std::size_t at = kPlanBytes;
    for (int run = 0; run < 4 && at + kRunBytes <= size; ++run) {
        const std::uint8_t* r = data + at;
        at += kRunBytes;
        const bool ofDescriptor = (r[0] & 1) != 0 && !rip.descriptor.empty();
        const bool inTrack = (r[0] & 2) != 0 && !ofDescriptor && !rip.ecm;
        Bytes& file = rip.files[ofDescriptor ? rip.descriptor : rip.trackFile];
        const std::uint64_t p = r[1] | std::uint64_t{r[2]} << 8 | std::uint64_t{r[3]} << 16;
        std::uint64_t position = 0;
        if (inTrack) {
            position = rip.trackStart + (r[1] % rip.sectors) * std::uint64_t{rip.storedSize} +
                       (r[2] | std::uint64_t{r[3]} << 8) % rip.storedSize;
        } else if (ofDescriptor) {
            const std::uint64_t from = std::min<std::uint64_t>(rip.descriptorFrom, file.size());
            position = from + (file.size() > from ? p % (file.size() - from) : 0);
        } else {
            position = file.empty() ? 0 : p % file.size();
        }
        if (position >= file.size()) continue;
        std::size_t length = r[4] | std::size_t{r[5]} << 8;
        length = std::min<std::size_t>(length, file.size() - position);
        const int kind = r[6] % 4;
        if (kind == 2) {
            file.resize(position);
            continue;
        }
        // Sectors without codes hold no proof of their bytes: cut, never spoilt.
        const bool mine = !ofDescriptor || rip.descriptor == rip.trackFile;
        const std::uint64_t trackEnd = rip.trackStart + std::uint64_t{rip.sectors} * rip.storedSize;
        if (mine && !rip.codes && !rip.ecm && position < trackEnd && position + length > rip.trackStart) continue;
        if (kind == 3) {
            length = std::min(length, size - at);
            std::memcpy(file.data() + position, data + at, length);
            at += length;
        } else {
            for (std::size_t i = 0; i < length; ++i) file[position + i] = kind == 0 ? file[position + i] ^ r[7] : r[7];
        }
    }
    for (const auto& [name, bytes] : rip.files) changed |= bytes != original.files.at(name);
    spoilt.anything = changed;
    if (!changed) return spoilt;
    // Which sectors of the track changed, a cut one included.
    const Bytes& before = original.files.at(original.trackFile);
    const Bytes& after = rip.files.at(rip.trackFile);
    bool onlyCut = after.size() < before.size() && std::equal(after.begin(), after.end(), before.begin());
    for (const auto& [name, bytes] : rip.files) {
        if (name != rip.trackFile && bytes != original.files.at(name)) onlyCut = false;
    }
    spoilt.cutOnly = onlyCut;
    if (!rip.ecm) {
        for (std::uint32_t s = 0; s < rip.sectors; ++s) {
            const std::uint64_t from = rip.trackStart + std::uint64_t{s} * rip.storedSize;
            const std::uint64_t to = from + rip.storedSize;
            if (to > after.size() ||
                !std::equal(after.begin() + static_cast<std::ptrdiff_t>(from), after.begin() + static_cast<std::ptrdiff_t>(to),
                            before.begin() + static_cast<std::ptrdiff_t>(from))) {
                spoilt.sectors.insert(s);
            }
        }
    }
    return spoilt;
}

// The user data of track sector s, as the file holds it; false when the
// file ends before.
bool UserData(const Bytes& file, const Rip& rip, std::uint32_t s, Bytes& out) {
    const std::uint64_t from = rip.trackStart + std::uint64_t{s} * rip.storedSize + rip.dataOffset;
    if (from + test::kSector > file.size()) return false;
    out.assign(file.begin() + static_cast<std::ptrdiff_t>(from), file.begin() + static_cast<std::ptrdiff_t>(from + test::kSector));
    return true;
}

// Whether a spoilt ECM stream no longer unpacks to the data track it packed:
// it unpacks to other bytes there, or not at all. Its one proof, the EDC of
// every unpacked byte, cannot see all damage (a 65,534-byte run xored with
// one byte value is a multiple of its polynomial); damage that leaves the
// track as it was (the audio before it) is no wrong file.
bool EcmTrackChanged(const Rip& rip) {
    const Bytes& packed = rip.files.at(rip.trackFile);
    EcmStream stream(std::make_unique<MemoryByteSource>(packed.data(), packed.size()));
    const std::uint64_t to = rip.trackStart + std::uint64_t{rip.sectors} * rip.storedSize;
    Bytes track(static_cast<std::size_t>(to - rip.trackStart));
    if (stream.Read(rip.trackStart, track.size(), track.data()) != track.size()) return true;
    return !std::equal(track.begin(), track.end(), rip.ecmUnpacked.begin() + static_cast<std::ptrdiff_t>(rip.trackStart));
}

// Whether the track's user data, as its sectors hold it, differs from the mastered.
bool UserDataChanged(const Rip& original, const Rip& rip, const Spoilt& spoilt) {
    if (rip.ecm) return spoilt.anything && EcmTrackChanged(rip);
    Bytes before;
    Bytes after;
    for (const std::uint32_t s : spoilt.sectors) {
        UserData(original.files.at(original.trackFile), original, s, before);
        if (!UserData(rip.files.at(rip.trackFile), rip, s, after) || after != before) return true;
    }
    return false;
}

// A spoilt sector whose codes call it sound over other user data, or turned
// to Form 2, whose EDC is optional: no check can tell it from mastering.
bool Forged(const Plan& plan, const Rip& original, const Rip& rip, const Spoilt& spoilt) {
    if (!rip.codes || rip.ecm) return false;
    const Bytes& file = rip.files.at(rip.trackFile);
    const Bytes& mastered = original.files.at(original.trackFile);
    for (const std::uint32_t s : spoilt.sectors) {
        const std::uint64_t from = rip.trackStart + std::uint64_t{s} * rip.storedSize;
        if (from + rip.storedSize > file.size()) continue; // cut: missing or incomplete
        Bytes stored(file.begin() + static_cast<std::ptrdiff_t>(from),
                     file.begin() + static_cast<std::ptrdiff_t>(from + rip.storedSize));
        unsigned char scratch[kRawSectorSize];
        unsigned char* sector = WholeSector(stored.data(), rip.storedSize, rip.address + s, plan.mode, scratch);
        const bool form1CodesZero = std::all_of(sector + 2072, sector + kRawSectorSize, [](unsigned char b) { return b == 0; });
        if (plan.mode == SectorMode::Mode2 && (sector[18] & 0x20) != 0 && (sector[22] & 0x20) != 0 && !form1CodesZero) {
            return true;
        }
        SectorContext context;
        context.codes = ImageCodes::Written;
        context.readHeader = [&rip, &file](std::uint32_t index, unsigned char* header) {
            if (index < rip.address || rip.storedSize < kRawSectorSize) return false;
            const std::uint64_t at = rip.trackStart + std::uint64_t{index - rip.address} * rip.storedSize;
            if (at + 16 > file.size()) return false;
            std::memcpy(header, file.data() + at, 16);
            return true;
        };
        const SectorKind kind = CheckSector(sector, rip.address + s, plan.mode, context).kind;
        const std::uint32_t offset = plan.mode == SectorMode::Mode1 ? 16 : 24;
        const std::uint64_t data = from + rip.dataOffset;
        if ((kind == SectorKind::Intact || kind == SectorKind::Repairable) &&
            !std::equal(sector + offset, sector + offset + test::kSector, mastered.begin() + static_cast<std::ptrdiff_t>(data))) {
            return true;
        }
    }
    return false;
}

// In the destination before the import: it stays, or gets the mastered bytes.
constexpr const char* kInPlace = "DATA/SUB/B.DAT";
const Bytes& Sentinel() {
    static const Bytes sentinel = test::PatternBytes(777, 99);
    return sentinel;
}

const std::map<std::string, Bytes>& Expected(bool rawLooking, bool decoy = false) {
    static std::map<std::pair<bool, bool>, std::map<std::string, Bytes>> cache;
    std::map<std::string, Bytes>& files = cache[{rawLooking, decoy}];
    if (files.empty()) {
        for (const test::FileSpec& file : DiscFiles(rawLooking, decoy ? kDecoySeed : kDiscSeed)) {
            const std::string path = Plainly(file.path);
            if (IsWantedPath(".\\" + path)) files[path] = file.data;
        }
        if (files.size() != 3) Fail("the disc's imported files are not the three meant");
    }
    return files;
}

// Whether every file below the destination is one of expected's, or the
// one left in place.
bool AllAsIn(const fs::path& destination, const std::map<std::string, Bytes>& expected) {
    for (auto it = fs::recursive_directory_iterator(destination); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) continue;
        const std::string path = it->path().lexically_relative(destination).generic_string();
        const auto found = expected.find(Plainly(path));
        const Bytes bytes = test::ReadBytes(it->path().string());
        if (path == kInPlace && bytes == Sentinel()) continue;
        if (found == expected.end() || bytes != found->second) return false;
    }
    return true;
}

// Every file below the destination is as mastered, or the one left in
// place; returns how many were written as mastered.
std::size_t CheckDestination(const fs::path& destination, const std::map<std::string, Bytes>& expected) {
    std::size_t mastered = 0;
    for (auto it = fs::recursive_directory_iterator(destination); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().lexically_relative(destination).generic_string();
        if (it->is_directory()) {
            if (path != "DATA" && path != "DATA/SUB" && path != "FMV") Fail("a folder the disc does not hold: " + path);
            continue;
        }
        const auto found = expected.find(Plainly(path));
        if (found == expected.end()) Fail("a file the disc does not hold: " + path);
        const Bytes bytes = test::ReadBytes(it->path().string());
        if (path == kInPlace && bytes == Sentinel()) continue;
        if (bytes != found->second) Fail("written with other bytes than mastered: " + path);
        ++mastered;
    }
    return mastered;
}

// As `quarrow verify` exits 0.
bool Sound(const VerifyResult& result) {
    return result.status == VerifyStatus::Done && result.recognised && VerifiedSound(result);
}

std::string Describe(const VerifyResult& v) {
    return "verify: status " + std::to_string(static_cast<int>(v.status)) + " " + v.error + ", kind " + v.kind +
           ", layout " + std::to_string(v.layout.sectorSize) + "/" + std::to_string(v.layout.dataOffset) +
           ", recognised " + std::to_string(v.recognised) + ", volume " + (v.volumeSectors ? "known" : "unknown") +
           ", repairable " + std::to_string(v.counts.repairable) + ", damaged " + std::to_string(v.counts.damaged);
}

void WriteSeed(const std::string& folder, int n, const std::vector<std::uint8_t>& seed) {
    std::ofstream out(folder + "/seed" + std::to_string(n), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
}

bool WriteSeeds(const std::string& folder) {
    fs::create_directories(folder);
    // Byte 0 kind and sectors, byte 1 flags, audio, address, header.
    const std::vector<std::vector<std::uint8_t>> seeds = {
        {0, 0, 0, 0, 0, 0},          // raw Mode 1 from byte 0
        {0, 1, 3, 0, 0, 0},          // raw Mode 2 after 3 audio sectors
        {0, 0, 0, 64, 0, 0},         // a track of its own at address 448
        {0, 0, 40, 0, 0x00, 0x10},   // 40 audio sectors behind a 4 KiB header: the second window
        {1, 0, 0, 0, 0, 0},          // 2448-byte sectors
        {1, 1, 5, 0, 0x20, 0x00},    // 2448, Mode 2, a header and audio
        {2, 0, 0, 0, 0, 0},          // plain
        {2, 0x40, 0, 0, 0x00, 0x10}, // plain behind a header, a file of raw-looking sectors
        {3, 0, 0, 0, 0, 0},          // cue, MODE1/2352
        {3, 0x09, 12, 0, 0, 0},      // cue MODE1/2352 of Mode 2 sectors after audio
        {3 | 8, 0x84, 10, 0, 0, 0},  // cue MODE1/2048, audio in a file of its own, the name in capitals
        {3 | 16, 1, 0, 0, 0, 0},     // cue MODE2/2336
        {3, 0, 0, 1, 0, 0},          // cue, an audio track after the data track
        {3 | 8, 0, 0, 3, 0, 0},      // cue MODE1/2048, audio after
        {4, 0, 0, 0, 0, 0},          // CloneCD
        {4, 0, 0, 2, 0, 0},          // CloneCD, audio after
        {4, 0x06, 8, 0, 0, 0},       // the .img named, GAME.CCD beside it
        {4, 0x09, 0, 0, 0, 0},       // CloneCD calling Mode 1 sectors Mode 2
        {5, 0, 0, 0, 0, 0},          // Alcohol, the .mds named
        {5, 0x06, 1, 0, 0, 0},       // the .mdf named, GAME.MDS beside it, audio first
        {5 | 8, 0x01, 0, 0, 0, 0},   // Alcohol 2448 Mode 2
        {5, 0x09, 0, 0, 0, 0},       // Alcohol calling Mode 2 sectors Mode 1
        {5, 0x12, 0, 0, 0, 0},       // the .mdf named; the .mds names other.mdf
        {5, 0x20, 0, 0, 0, 0},       // a renamed pair, the .mds named
        {5, 0x32, 0, 0, 0, 0},       // the .mdf named; the .mds names it in capitals
        {6, 0, 0, 0, 0, 0},          // Nero TAO, 32 bits
        {6 | 0x60, 0, 1, 0, 0, 0},   // Nero DAO, 64 bits, audio first
        {6 | 0x28, 1, 0, 0, 0, 0},   // Nero DAO 2448 Mode 2
        {6 | 0x10 | 0x40, 0, 0, 0, 0, 0}, // Nero 2048
        {6, 0x08, 0, 0, 0, 0},       // Nero calling Mode 1 sectors Mode 2
        {7, 0, 0, 0, 0, 0},          // ECM of raw Mode 1
        {7 | 8, 1, 0, 0, 0, 0},      // ECM of 2448 Mode 2
        {7 | 16, 0, 0, 0, 0, 0},     // ECM of a plain image
        {7, 0, 4, 0, 0, 0},          // ECM of a .bin with audio first
        // Spoilt: one byte of a file's sector (mended), four in the
        // descriptor's sector, a cut inside sector 16, a cue sheet's
        // byte, a Nero chunk, an ECM payload byte.
        {0, 0, 0, 0, 0, 0, 2, 40, 0xE8, 0x03, 1, 0, 0, 0x5A},
        {0, 1, 0, 0, 0, 0, 2, 16, 0x40, 0x00, 4, 0, 1, 0x00},
        {0, 0, 0, 0, 0, 0, 2, 16, 0x00, 0x04, 0, 0, 2, 0},
        {3, 0, 0, 0, 0, 0, 1, 20, 0, 0, 1, 0, 0, 0x01},
        {6, 0, 0, 0, 0, 0, 1, 30, 0, 0, 1, 0, 0, 0x04},
        {7, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0x01, 1, 0, 0, 0x10},
    };
    int n = 0;
    for (const auto& seed : seeds) WriteSeed(folder, n++, seed);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    quarrow::fuzz::HandleWriteSeedsFlag(*argc, *argv, "container_import_fuzz", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPlanBytes) return 0;
    const Plan plan = ReadPlan(data);
    // Mutations mostly keep the plan and change the damage: the rips of
    // recent plans are kept.
    static std::map<std::vector<std::uint8_t>, Rip> rips;
    const std::vector<std::uint8_t> key(data, data + kPlanBytes);
    auto found = rips.find(key);
    if (found == rips.end()) {
        if (rips.size() >= 64) rips.clear();
        found = rips.emplace(key, BuildRip(plan)).first;
    }
    const Rip& original = found->second;
    Rip rip = original;
    const Spoilt spoilt = Spoil(data, size, original, rip);
    if (Forged(plan, original, rip, spoilt)) return -1; // kept out of the corpus

    const fs::path scratch = quarrow::fuzz::ScratchFolder("quarrow-container-fuzz");
    const fs::path disc = scratch / "disc";
    const fs::path destination = scratch / "dest";
    std::error_code error;
    fs::remove_all(disc, error);
    fs::remove_all(destination, error);
    fs::create_directories(disc);
    for (const auto& [name, bytes] : rip.files) test::WriteBytes((disc / name).string(), bytes);
    fs::create_directories(destination / "DATA/SUB");
    test::WriteBytes((destination / kInPlace).string(), Sentinel());
    const std::string named = (disc / rip.named).string();

    // As `quarrow install --verify`: the track found as the command line
    // finds it, every sector checked where the sectors carry codes.
    const DataTrackSearch search = FindDataTrack(named);
    ExtractResult result = ExtractCannotOpen;
    if (search.track) {
        // An empty file is tried as a plain image from byte 0 on the chance.
        const std::uint64_t fileSize = FileSizeOf(search.track->path);
        if (fileSize != 0 && search.track->start >= fileSize) Fail("a track found starts outside its file");
        ExtractOptions options;
        options.destination = destination.string();
        options.checkSectors = HasSectorCodes(search.track->layout) && !search.track->ecmPacked;
        ImportReport report;
        result = ImportTrack(*search.track, options, report);
    }
    // A spoilt .mds may no longer name the other.mdf meant, and then reads
    // the .mdf of its own name, as a renamed pair is read: the other disc,
    // as intact. Its files, each whole, are no wrong bytes.
    const bool eitherDisc = plan.kind == Kind::Alcohol && plan.mdsNames == 1 &&
                            rip.files.at(rip.descriptor) != original.files.at(rip.descriptor);
    if (eitherDisc && AllAsIn(destination, Expected(plan.rawLooking, true))) return 0;
    const std::size_t mastered = CheckDestination(destination, Expected(plan.rawLooking));
    if (result == ExtractOk && mastered != Expected(plan.rawLooking).size()) Fail("a file missing after a sound import");

    VerifyOptions verifyOptions;
    verifyOptions.imports = IsWantedPath;
    const VerifyResult verified = VerifyImage(named, verifyOptions);
    if (std::getenv("QUARROW_FUZZ_SHOW") != nullptr) {
        // For a look at one input: what was found, imported and judged.
        std::fprintf(stderr, "named %s; track %s; import: %s; %s\n", rip.named.c_str(),
                     search.track ? (search.track->kind + " at " + std::to_string(search.track->start)).c_str()
                                  : search.error.c_str(),
                     ExtractResultMessage(result), Describe(verified).c_str());
    }

    // The import takes a large ECM stream's checksum in parts side by side;
    // cut into three anywhere, it must give what the whole gives.
    if (rip.ecm) {
        const std::string packed = (disc / rip.trackFile).string();
        std::string why;
        const EcmStream::Checksum whole = CheckEcmFile(packed, {}, why, 1);
        if (CheckEcmFile(packed, {}, why, 3) != whole) Fail("the ECM checksum taken in parts differs from the whole's");
    }

    if (!spoilt.anything) {
        if (!search.track) Fail("an intact image is not found: " + search.error);
        if (!Sound(verified)) Fail("an intact image is not judged intact; " + Describe(verified));
        if (result != ExtractOk) {
            Fail("an intact image does not import: " + std::string(ExtractResultMessage(result)) + " (" +
                 search.track->kind + ")");
        }
        return 0;
    }
    // A file spoilt past telling what it holds (a Nero image cut before its
    // footer, read bare) is judged as what it now looks like.
    const bool asWritten = search.track && (rip.ecm ? search.track->ecmPacked
                                                    : search.track->layout.sectorSize == rip.storedSize);
    if (!asWritten) return 0;
    if (UserDataChanged(original, rip, spoilt) && (rip.codes || rip.ecm) && Sound(verified)) {
        Fail("verify finds an image sound whose track changed; " + Describe(verified));
    }
    if (rip.ecm && result == ExtractOk && EcmTrackChanged(rip)) Fail("a changed ECM image imports");
    if (spoilt.cutOnly && result == ExtractNothingToImport) Fail("an image cut short holds nothing to import");
    return 0;
}
