// checked_import_fuzz: libFuzzer target for what the sector checks promise a
// player. A small raw image, laid out by the test image writer, is spoilt
// where the input says (up to three runs of bytes, in any sectors: files,
// directories, sectors 0 and 16), then imported with every sector checked,
// as `quarrow install --verify` does, into a scratch folder that already
// holds one of the files, and judged as `quarrow verify` judges it.
//
// Damage that leaves a sector's EDC holding over changed user data, forged
// or mended into another valid sector, cannot be told from mastering by any
// EDC check: such inputs are passed over, and so are those that turn a Mode 2
// sector's subheader to Form 2, whose EDC is optional, while leaving some of
// its Form 1 codes (a Form 1 hole spoilt so is damage). For all others:
//   - every file written is byte for byte the file mastered;
//   - a file not written is named as refused, or the import names what kept
//     it out (a damaged directory or descriptor) or fails as a whole;
//   - the file already in place is never replaced by other bytes, and
//     nothing appears that the image does not hold;
//   - verify finds the image sound only if every sector's user data is as
//     mastered;
//   - verify and the import agree on which files have damaged sectors.
//
//   checked_import_fuzz --write-seeds DIR   writes seeds, then exits
//   checked_import_fuzz [libFuzzer flags] [CORPUS...]
//
// Input: byte 0 bit 0 picks Mode 2 Form 1 over Mode 1. Then up to three
// runs of 7 bytes: target sector (even: sector byte/2 of the image; odd: one
// of the sectors that matter), position (2 bytes, little-endian, within the
// 2352), length (2 bytes), kind (0 xor, 1 set, 2 bytes that follow the run)
// and value.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "image_verify.h"
#include "image_writer.h"
#include "import_job.h"
#include "sector_check.h"
#include "wanted_path.h"
#include "scratch_folder.h"
#include "write_seeds_flag.h"

namespace {

namespace fs = std::filesystem;
using namespace quarrow;
using quarrow::test::Bytes;
using quarrow::test::ImageWriter;
using quarrow::test::kSector;
using quarrow::test::PatternBytes;
using quarrow::test::RecordSpec;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "checked_import_fuzz: %s\n", what.c_str());
    std::abort();
}

// The volume, 32 sectors:
//   16 descriptor  17 terminator  18 root { DATA, FMV, OTHER }
//   19-20 DATA { A;1, B;1 | C;1, BAD:NAME;1 }: two sectors
//   21 FMV { X;1 }  22 OTHER { Y;1 }
//   23-24 A  25 B  26 C  27-29 X  30 Y  31 BAD:NAME (never imported)
constexpr std::uint32_t kSectors = 32;
constexpr std::uint32_t kMattering[] = {0, 16, 18, 19, 20, 21, 22, 23, 25, 26, 27};

struct Original {
    std::string path; // as written below the destination
    Bytes data;
};

const std::vector<Original>& Files() {
    static const std::vector<Original> files = {
        {"DATA/A", PatternBytes(3000, 1)},
        {"DATA/B", PatternBytes(2048, 2)},
        {"DATA/C", PatternBytes(100, 3)},
        {"FMV/X", PatternBytes(5000, 4)},
    };
    return files;
}

// In the destination before the import: it must end up as it was, or as
// mastered.
const Bytes& Sentinel() {
    static const Bytes sentinel = PatternBytes(777, 99);
    return sentinel;
}

Bytes Plain() {
    ImageWriter w;
    w.Reserve(kSectors);
    const auto put = [&w](std::uint32_t at, const Bytes& data) { w.PutBytes(at * kSector, data); };
    const std::vector<Original>& files = Files();
    put(23, files[0].data);
    put(25, files[1].data);
    put(26, files[2].data);
    put(27, files[3].data);
    put(30, PatternBytes(500, 5));
    put(31, PatternBytes(300, 6));
    const auto dot = [](std::uint32_t at, std::uint32_t sectors) {
        return RecordSpec{std::string(1, '\0'), at, sectors * kSector, true, {}, {}};
    };
    const auto dotdot = RecordSpec{std::string(1, '\1'), 18, kSector, true, {}, {}};
    std::uint32_t at = 18 * kSector;
    for (const RecordSpec& r : {dot(18, 1), dotdot, RecordSpec{"DATA", 19, 2 * kSector, true, {}, {}},
                                RecordSpec{"FMV", 21, kSector, true, {}, {}}, RecordSpec{"OTHER", 22, kSector, true, {}, {}}}) {
        at = w.PutRecord(at, r);
    }
    at = 19 * kSector;
    for (const RecordSpec& r : {dot(19, 2), dotdot, RecordSpec{"A;1", 23, 3000, false, {}, {}},
                                RecordSpec{"B;1", 25, 2048, false, {}, {}}}) {
        at = w.PutRecord(at, r);
    }
    at = 20 * kSector;
    for (const RecordSpec& r : {RecordSpec{"C;1", 26, 100, false, {}, {}}, RecordSpec{"BAD:NAME;1", 31, 300, false, {}, {}}}) {
        at = w.PutRecord(at, r);
    }
    at = 21 * kSector;
    for (const RecordSpec& r : {dot(21, 1), dotdot, RecordSpec{"X;1", 27, 5000, false, {}, {}}}) at = w.PutRecord(at, r);
    at = 22 * kSector;
    for (const RecordSpec& r : {dot(22, 1), dotdot, RecordSpec{"Y;1", 30, 500, false, {}, {}}}) at = w.PutRecord(at, r);
    w.PutPrimaryVolume(18, kSector);
    return w.Plain();
}

const Bytes& Raw(SectorMode mode) {
    static const Bytes mode1 = quarrow::test::WrapRawMode1(Plain());
    static const Bytes mode2 = quarrow::test::WrapRawMode2Form1(Plain());
    return mode == SectorMode::Mode1 ? mode1 : mode2;
}

std::size_t DataOffset(SectorMode mode) {
    return mode == SectorMode::Mode1 ? 16 : 24;
}

// Applies the input's runs; returns the sectors they touched.
std::set<std::uint32_t> Spoil(const std::uint8_t* data, std::size_t size, Bytes& raw) {
    std::set<std::uint32_t> touched;
    std::size_t at = 1;
    for (int run = 0; run < 3 && at + 7 <= size; ++run) {
        const std::uint8_t target = data[at];
        const std::uint32_t sector = (target & 1) == 0 ? (target / 2) % kSectors
                                                       : kMattering[(target / 2) % std::size(kMattering)];
        const std::size_t position = (data[at + 1] | std::size_t{data[at + 2]} << 8) % kRawSectorSize;
        std::size_t length = data[at + 3] | std::size_t{data[at + 4]} << 8;
        length = std::min(length, kRawSectorSize - position);
        const int kind = data[at + 5] % 3;
        const std::uint8_t value = data[at + 6];
        at += 7;
        std::uint8_t* bytes = raw.data() + std::size_t{sector} * kRawSectorSize + position;
        if (kind == 2) {
            length = std::min(length, size - at);
            std::memcpy(bytes, data + at, length);
            at += length;
        } else {
            for (std::size_t i = 0; i < length; ++i) bytes[i] = kind == 0 ? bytes[i] ^ value : value;
        }
        if (length > 0) touched.insert(sector);
    }
    return touched;
}

bool UserDataChanged(const Bytes& sector, const Bytes& original, std::uint32_t index, SectorMode mode) {
    const std::size_t from = DataOffset(mode);
    const std::size_t at = std::size_t{index} * kRawSectorSize;
    return !std::equal(sector.begin() + from, sector.begin() + from + kSector, original.begin() + at + from);
}

// A damaged sector that its codes call sound over other user data.
bool Forged(const Bytes& raw, const Bytes& original, const std::set<std::uint32_t>& touched, SectorMode mode) {
    for (const std::uint32_t index : touched) {
        Bytes sector(raw.begin() + std::size_t{index} * kRawSectorSize,
                     raw.begin() + std::size_t{index + 1} * kRawSectorSize);
        SectorContext context;
        context.codes = ImageCodes::Written;
        context.readHeader = [&raw](std::uint32_t neighbour, unsigned char* header) {
            if (neighbour >= kSectors) return false;
            std::memcpy(header, raw.data() + std::size_t{neighbour} * kRawSectorSize, 16);
            return true;
        };
        // A subheader turned to Form 2 (every sector here is Form 1) makes an
        // EDC of zeros optional: no code tells such a sector from a real one,
        // unless its Form 1 codes are zero too, which the check calls a hole.
        const bool form1CodesZero = std::all_of(sector.begin() + 2072, sector.end(), [](unsigned char b) { return b == 0; });
        if (mode == SectorMode::Mode2 && (sector[18] & 0x20) != 0 && (sector[22] & 0x20) != 0 && !form1CodesZero) {
            return true;
        }
        const SectorKind kind = CheckSector(sector.data(), index, mode, context).kind;
        if ((kind == SectorKind::Intact || kind == SectorKind::Repairable) && UserDataChanged(sector, original, index, mode)) {
            return true;
        }
    }
    return false;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write " + path.string());
}

// "DATA/A" from "DATA/A;1" or "DATA\\A".
std::string Plainly(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() > 2 && path.compare(path.size() - 2, 2, ";1") == 0) path.resize(path.size() - 2);
    return path;
}

struct ImportSeen {
    ExtractResult result = ExtractOk;
    std::set<std::string> refusedForData; // a sector of its own is damaged
    std::set<std::string> refusedUnread;  // the record that lists it is damaged
    bool directoriesDamaged = false;
    bool descriptorDamaged = false;
};

ImportSeen Import(const std::string& image, const std::string& destination) {
    ImportSeen seen;
    ExtractOptions options;
    options.destination = destination;
    options.checkSectors = true;
    options.sectorFindings = [&seen](const SectorFindings& f) {
        if (f.checks.damaged == 0) return;
        switch (f.of) {
        case FindingsOf::File: seen.refusedForData.insert(Plainly(f.path)); break;
        case FindingsOf::Listing: seen.refusedUnread.insert(Plainly(f.path)); break;
        case FindingsOf::Directories: seen.directoriesDamaged = true; break;
        case FindingsOf::Descriptor: seen.descriptorDamaged = true; break;
        }
    };
    seen.result = ImportImage(image, options);
    return seen;
}

void CheckDestination(const fs::path& destination, const ImportSeen& seen) {
    std::map<std::string, const Bytes*> expected;
    for (const Original& file : Files()) expected[file.path] = &file.data;
    std::set<std::string> written;
    for (auto it = fs::recursive_directory_iterator(destination); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = Plainly(it->path().lexically_relative(destination).generic_string());
        if (it->is_directory()) {
            if (path != "DATA" && path != "FMV") Fail("a folder the image does not hold: " + path);
            continue;
        }
        const auto found = expected.find(path);
        if (found == expected.end()) Fail("a file the image does not hold: " + path);
        const Bytes bytes = ReadFile(it->path());
        if (path == "DATA/B" && bytes == Sentinel()) continue; // left as it was
        if (bytes != *found->second) Fail("written with other bytes: " + path);
        written.insert(path);
    }
    if (seen.result == ExtractOk && written.size() != expected.size()) Fail("a file missing after a sound import");
    // A file left out must be named, or the import names what kept it out.
    const bool whole = seen.result != ExtractOk && seen.result != ExtractSectorDamaged;
    for (const auto& [path, data] : expected) {
        if (written.count(path) != 0 || whole || seen.descriptorDamaged || seen.directoriesDamaged) continue;
        if (seen.refusedForData.count(path) == 0 && seen.refusedUnread.count(path) == 0) {
            Fail("left out without a word: " + path);
        }
    }
    if (seen.result == ExtractSectorDamaged && seen.refusedForData.empty() && seen.refusedUnread.empty() &&
        !seen.directoriesDamaged && !seen.descriptorDamaged) {
        Fail("damaged, yet nothing named");
    }
}

// The files verify finds damaged sectors in, as an import names them.
std::set<std::string> DamagedFiles(const VerifyResult& result) {
    std::set<std::string> files;
    for (const VerifyFinding& finding : result.findings) {
        if (finding.verdict.kind != SectorKind::Damaged) continue;
        for (const std::uint32_t index : result.owners.Spans()[finding.span].owners) {
            const SectorOwner& owner = result.owners.Owners()[index];
            if (owner.kind == OwnerKind::File && owner.imported) files.insert(Plainly(owner.path));
        }
    }
    return files;
}

bool WriteSeeds(const std::string& folder) {
    fs::create_directories(folder);
    const std::vector<std::vector<std::uint8_t>> seeds = {
        {0},
        {1},
        {0, 47, 0xE8, 0x03, 1, 0, 0, 0x5A},           // one byte of A: mended
        {1, 38, 0x00, 0x05, 0x2C, 0x01, 0, 0x77},     // 300 bytes in DATA's first sector's tail
        {1, 40, 0x00, 0x02, 0x58, 0x02, 1, 0x00},     // 600 bytes of C's sector set to zero
        {0, 3, 0x0F, 0x00, 1, 0, 0, 0x03},            // sector 0's mode byte
        {0, 3, 0x20, 0x00, 1, 0, 0, 0x01, 5, 0x20, 0x00, 1, 0, 0, 0x01}, // sectors 0 and 16
        {1, 40, 0x10, 0x04, 0x00, 0x06, 1, 0x00},     // C's sector zeroed from byte 1040 on
    };
    int n = 0;
    for (const auto& seed : seeds) {
        std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        if (!out) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    quarrow::fuzz::HandleWriteSeedsFlag(*argc, *argv, "checked_import_fuzz", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const SectorMode mode = (data[0] & 1) == 0 ? SectorMode::Mode1 : SectorMode::Mode2;
    const Bytes& original = Raw(mode);
    Bytes raw = original;
    const std::set<std::uint32_t> touched = Spoil(data, size, raw);
    if (Forged(raw, original, touched, mode)) return -1; // kept out of the corpus

    const fs::path scratch = quarrow::fuzz::ScratchFolder("quarrow-import-fuzz");
    const std::string image = (scratch / "GAME.GOG").string();
    WriteFile(image, raw);
    const fs::path destination = scratch / "dest";
    std::error_code error;
    fs::remove_all(destination, error);
    fs::create_directories(destination / "DATA");
    WriteFile(destination / "DATA/B", Sentinel());

    const ImportSeen seen = Import(image, destination.string());
    CheckDestination(destination, seen);

    VerifyOptions options;
    options.imports = IsWantedPath;
    const VerifyResult verified = VerifyImage(image, options);
    if (const char* keep = std::getenv("QUARROW_FUZZ_KEEP")) {
        // For a look at one input: the image, and what verify made of it.
        fs::copy_file(image, keep, fs::copy_options::overwrite_existing);
        std::fprintf(stderr, "layout %u/%u, volume %s, intact %llu repairable %llu damaged %llu unprotected %llu\n",
                     verified.layout.sectorSize, verified.layout.dataOffset, verified.volumeSectors ? "known" : "unknown",
                     static_cast<unsigned long long>(verified.counts.intact),
                     static_cast<unsigned long long>(verified.counts.repairable),
                     static_cast<unsigned long long>(verified.counts.damaged),
                     static_cast<unsigned long long>(verified.counts.unprotected));
    }
    // Spoilt into what reads as another kind of file (sector 0 beginning
    // with a container's magic, say): neither may take it for the image.
    if (verified.status == VerifyStatus::CannotOpen) {
        if (seen.result == ExtractOk || seen.result == ExtractSectorDamaged) Fail("verify cannot read what the import read");
        return 0;
    }
    if (verified.status != VerifyStatus::Done) Fail("verify did not finish");
    bool changed = false;
    for (const std::uint32_t index : touched) {
        const Bytes sector(raw.begin() + std::size_t{index} * kRawSectorSize,
                           raw.begin() + std::size_t{index + 1} * kRawSectorSize);
        changed |= UserDataChanged(sector, original, index, mode);
    }
    const bool sound = verified.sectorCodes && verified.volumeSectors &&
                       verified.counts.repairable + verified.counts.damaged == 0;
    if (sound && changed) Fail("verify finds the image sound, yet user data changed");
    if (!verified.sectorCodes && !touched.empty()) {
        // Taken for a plain image: it must not import as one either.
        if (seen.result == ExtractOk) Fail("a raw image taken as plain imported");
    }

    // Both walks trust the same records; a damaged descriptor leaves verify
    // without owners and the import without files.
    if (verified.ownersKnown && !seen.descriptorDamaged && seen.result != ExtractNoRoom) {
        const std::set<std::string> judged = DamagedFiles(verified);
        if (judged != seen.refusedForData) {
            std::string text = "verify and the import disagree on damaged files: verify";
            for (const std::string& f : judged) text += " " + f;
            text += "; import";
            for (const std::string& f : seen.refusedForData) text += " " + f;
            Fail(text);
        }
    }
    return 0;
}
