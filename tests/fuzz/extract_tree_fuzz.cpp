// extract_tree_fuzz: libFuzzer target over ExtractTree. Each input is a plain
// image of 2048-byte logical sectors, read through an in-memory FileReader
// and extracted into a scratch folder (in memory-backed /dev/shm where there
// is one) that is emptied after every input.
// Besides what AddressSanitizer and UBSan catch, every input must keep these:
//   - the result is one of the codes ExtractTree can give;
//   - nothing outside the destination appears, vanishes or changes: the
//     destination sits three folders deep in a per-process sandbox, and every
//     folder above it must still hold exactly its sentinel file (unchanged)
//     and the next folder down;
//   - the destination holds only plain files and folders, no deeper than the
//     walk's depth bound allows;
//   - a bad volume descriptor creates nothing and asks the filter nothing;
//   - the progress never reports more bytes done than its total, and a
//     result of 0 means every byte counted was done;
//   - the walk meets the same records whatever its visitor answers: a walk
//     that skips some directories is offered exactly what a walk that takes
//     everything is offered, less what lies below the skipped directories.
// Seeds carry Rock Ridge entries too (CL, PL, RE, SL, PN, CE, ZF), so that
// the links the walk follows are fuzzed under the same guards.
//
//   extract_tree_fuzz --write-seeds DIR    writes seed images made with the
//                                          test image writer, then exits
//   extract_tree_fuzz [libFuzzer flags] [CORPUS...]

#include <stdlib.h> // mkdtemp
#include <unistd.h> // access

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "image_writer.h"
#include "iso_extract.h"
#include "tree_walker.h"
#include "write_seeds_flag.h"
#include "zisofs_writer.h"

namespace {

namespace fs = std::filesystem;
using quarrow::test::Bytes;
using quarrow::test::ImageWriter;
using quarrow::test::Join;
using quarrow::test::kSector;
using quarrow::test::PatternBytes;
using quarrow::test::RecordSpec;
using quarrow::test::WithSystemUse;

// An input ends after this many stop polls (one for every record taken and
// one for every chunk copied) or once this many bytes were read, so that an
// image whose thousand records share one large extent stays fast.
constexpr int kMaxPolls = 256;
constexpr std::uint64_t kMaxBytesRead = 4 * 1024 * 1024;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "extract_tree_fuzz: %s\n", what.c_str());
    std::abort();
}

// An in-memory reader over the input itself, as the tests' MemoryReader but
// without a copy, counting the bytes it delivers.
class BudgetReader final : public quarrow::FileReader {
public:
    BudgetReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) override {
        if (offset >= m_size) return 0;
        const auto got = static_cast<std::uint32_t>(std::min<std::size_t>(count, m_size - offset));
        std::memcpy(buffer, m_data + offset, got);
        bytesRead += got;
        return got;
    }

    std::uint64_t bytesRead = 0;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// Where the sandbox goes: memory-backed /dev/shm when there is one, since
// every input creates and removes files; the temporary folder otherwise.
fs::path SandboxParent() {
    std::error_code error;
    const fs::path shm = "/dev/shm";
    if (fs::is_directory(shm, error) && access(shm.c_str(), W_OK | X_OK) == 0) return shm;
    return fs::temp_directory_path(error);
}

// sandbox/outer/inner/dest, each folder above dest with a sentinel file.
class Sandbox {
public:
    Sandbox() {
        std::error_code error;
        std::string pattern = (SandboxParent() / "quarrow-fuzz.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the sandbox folder in " + pattern);
        fs::path folder = pattern;
        m_root = folder;
        for (const char* child : {"outer", "inner", "dest"}) {
            const std::string sentinel = "sentinel of " + folder.filename().string() + "\n";
            std::ofstream(folder / kSentinel, std::ios::binary) << sentinel;
            if (!fs::create_directory(folder / child, error)) Fail("cannot make " + (folder / child).string());
            m_guarded.push_back({folder, child, sentinel});
            folder /= child;
        }
        m_dest = folder;
    }
    ~Sandbox() {
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& Dest() const { return m_dest; }

    // Everything outside dest is as it was made.
    void CheckOutside() const {
        for (const Guarded& guarded : m_guarded) {
            std::vector<std::string> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(guarded.folder)) {
                names.push_back(entry.path().filename().string());
            }
            std::sort(names.begin(), names.end());
            const std::vector<std::string> expected = {guarded.child, kSentinel};
            if (names != expected) Fail("something was written outside the destination, in " + guarded.folder.string());
            if (!fs::is_directory(fs::symlink_status(guarded.folder / guarded.child))) {
                Fail(guarded.child + " is no longer a folder");
            }
            const fs::path sentinel = guarded.folder / kSentinel;
            if (!fs::is_regular_file(fs::symlink_status(sentinel))) Fail(sentinel.string() + " was replaced");
            std::ifstream in(sentinel, std::ios::binary);
            const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (contents != guarded.sentinel) Fail(sentinel.string() + " was changed");
        }
    }

    // Only files and folders below dest, none deeper than the walk allows;
    // returns how many entries there are.
    std::size_t CheckDestination() const {
        std::size_t entries = 0;
        const fs::recursive_directory_iterator end;
        for (fs::recursive_directory_iterator it(m_dest); it != end; ++it) {
            ++entries;
            const fs::file_status status = it->symlink_status();
            if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
                Fail("the extraction made something that is neither file nor folder: " + it->path().string());
            }
            // Depth 0 below dest is depth 1 of the walk; folders stop at the
            // bound, files may sit one level below the deepest folder.
            if (it.depth() >= quarrow::kMaxDirectoryDepth + (fs::is_directory(status) ? 0 : 1)) {
                Fail("an entry lies deeper than the walk's bound: " + it->path().string());
            }
        }
        return entries;
    }

    void EmptyDestination() const {
        std::error_code error;
        fs::remove_all(m_dest, error);
        if (error || !fs::create_directory(m_dest, error)) Fail("cannot empty " + m_dest.string());
    }

private:
    static constexpr const char* kSentinel = "sentinel";
    struct Guarded {
        fs::path folder;
        std::string child;
        std::string sentinel;
    };

    fs::path m_root;
    fs::path m_dest;
    std::vector<Guarded> m_guarded;
};

// The paths a walk offers when its visitor skips every directory whose name
// starts with skipInitial (0: skips nothing).
std::vector<std::string> OfferedPaths(quarrow::FileReader& reader, char skipInitial) {
    std::vector<std::string> offered;
    quarrow::WalkTree(reader, [&](const quarrow::TreeEntry& entry) {
        offered.push_back(entry.path);
        const bool skip = entry.isDirectory && entry.path[entry.path.rfind('\\') + 1] == skipInitial;
        return skip ? quarrow::WalkStep::Skip : quarrow::WalkStep::Take;
    });
    return offered;
}

void CheckWalksAgree(quarrow::FileReader& reader) {
    const std::vector<std::string> all = OfferedPaths(reader, 0);
    const std::vector<std::string> skipping = OfferedPaths(reader, 'D');
    std::vector<std::string> expected;
    std::vector<std::string> skipped; // prefixes of skipped directories, with a backslash
    for (const std::string& path : all) {
        const bool below = std::any_of(skipped.begin(), skipped.end(),
                                       [&path](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
        if (below) continue;
        expected.push_back(path);
        if (path[path.rfind('\\') + 1] == 'D') skipped.push_back(path + '\\');
    }
    if (skipping != expected) Fail("a walk that skips directories meets other records than one that takes them");
}

bool IsKnownTreeResult(quarrow::ExtractResult result) {
    using namespace quarrow;
    switch (result) {
    case ExtractOk:
    case ExtractNotPrimaryVolume:
    case ExtractBadIdentifier:
    case ExtractDescriptorCut:
    case ExtractFolderFailed:
    case ExtractWriteFailed:
    case ExtractFolderInTheWay:
    case ExtractImageTruncated:
    case ExtractBadDirectory:
    case ExtractCompressedFileBad:
    case ExtractStopped:
        return true;
    case ExtractCannotOpen: // only when opening an image file
    case ExtractReadFailed: // only in a folder copy
    case ExtractNoRoom:     // the rest only from the imports, before they write
    case ExtractNothingToImport:
    case ExtractDestinationInSource:
    case ExtractDestinationLink:
    case ExtractPackedDamaged:
    case ExtractSectorDamaged: // only where a raw image's sectors are checked
        return false;
    }
    return false;
}

// --- Seeds -----------------------------------------------------------------

RecordSpec Dir(const std::string& name, std::uint32_t location, std::uint32_t length = kSector) {
    return {name, location, length, true, {}, {}};
}

RecordSpec File(const std::string& name, std::uint32_t location, std::uint32_t length) {
    return {name, location, length, false, {}, {}};
}

// The shape of the game's disc, in small.
Bytes TreeSeed() {
    return quarrow::test::BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
                                      {"DATA/SUB/A;1", PatternBytes(100, 2)},
                                      {"DATA/EMPTY.DAT;1", {}},
                                      {"FMV/INTRO.FMV;1", PatternBytes(20000, 3)},
                                      {"DATA.NOW/SAVE0;1", PatternBytes(300, 4)},
                                      {"README.TXT;1", PatternBytes(700, 5)},
                                      {"NAME.;1", PatternBytes(10, 6)},
                                      {"OLD.TXT;2", PatternBytes(10, 7)}},
                                     {"EMPTYDIR", "XSKIPPED"});
}

// A directory whose records fill three sectors.
Bytes MultiSectorSeed() {
    std::vector<quarrow::test::FileSpec> files;
    for (int i = 0; i < 70; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "DATA/A_RATHER_LONG_FILE_NAME_%02d.DAT;1", i);
        files.push_back({name, i % 10 == 0 ? PatternBytes(100 + static_cast<std::size_t>(i), 10) : Bytes{}});
    }
    return quarrow::test::BuildImage(files);
}

// Directories that point back at themselves, at their parent and twice at
// the same subtree.
Bytes LoopSeed() {
    ImageWriter writer;
    writer.PutDirectory(18, 18, {Dir("DATA", 19), Dir("SELF", 18), Dir("TWIN", 19)});
    writer.PutDirectory(19, 18, {Dir("BACK", 19), File("FILE;1", 20, 5), Dir("UP", 18)});
    writer.PutBytes(20 * kSector, PatternBytes(5, 9));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// Names that could reach outside their folder or name a device, beside
// harmless ones.
Bytes UnsafeNameSeed() {
    ImageWriter writer;
    writer.PutDirectory(18, 18,
                        {Dir("..", 19), Dir(". .", 19), Dir("DATA ", 20), File("..;1", 21, 3), File("...", 21, 3),
                         File("A/B;1", 21, 3), File("A\\B;1", 21, 3), File("C:X;1", 21, 3), File("CON", 21, 3),
                         File("con.txt;1", 21, 3), File("LPT1.;1", 21, 3), File("COM0;1", 21, 3),
                         File("\x80NAME;1", 21, 3), File("\x05" "CTRL;1", 21, 3), File("TRAIL. ;1", 21, 3),
                         File("GOOD;1", 21, 3)});
    writer.PutDirectory(19, 18, {File("ESCAPE;1", 21, 3)});
    writer.PutDirectory(20, 18, {Dir("..", 18), File("..;1", 21, 3), File("INSIDE;1", 21, 3)});
    writer.PutBytes(21 * kSector, PatternBytes(3, 11));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// One damaged record in each of several directories, each followed by a
// good file that the walk must not reach.
Bytes MalformedSeed() {
    ImageWriter writer;
    RecordSpec tooShort = File("SHORT;1", 24, 4);
    tooShort.lengthOverride = 20;
    RecordSpec longName = File("LONGNAME;1", 24, 4);
    longName.identifierLengthOverride = 200;
    RecordSpec noName = File("NONAME;1", 24, 4);
    noName.identifierLengthOverride = 0;
    writer.PutDirectory(18, 18,
                        {Dir("M1", 19), Dir("M2", 20), Dir("M3", 21), Dir("M4", 22), Dir("EMPTY", 23, 0),
                         Dir("HALF", 23, 100), File("OK;1", 24, 4)});
    writer.PutDirectory(19, 18, {tooShort, File("AFTER;1", 24, 4)});
    writer.PutDirectory(20, 18, {longName, File("AFTER;1", 24, 4)});
    writer.PutDirectory(21, 18, {noName, File("AFTER;1", 24, 4)});
    // M4: records of 255 bytes until one would run past the sector's end.
    writer.PutDirectory(22, 18, {});
    std::uint32_t offset = 22 * kSector + 68;
    for (int i = 0; offset + 255 <= 23 * kSector; ++i) {
        RecordSpec pad = File("PAD" + std::to_string(i) + ";1", 24, 4);
        pad.lengthOverride = 255;
        writer.PutRecord(offset, pad);
        offset += 255;
    }
    RecordSpec crossing = File("CROSS;1", 24, 4);
    crossing.lengthOverride = 255;
    writer.PutRecord(offset, crossing);
    writer.PutDirectory(23, 18, {File("HALFWAY;1", 24, 4)});
    writer.PutBytes(24 * kSector, PatternBytes(4, 12));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// Directories nested past the walk's depth bound.
Bytes DeepSeed() {
    std::string path;
    for (int i = 0; i < quarrow::kMaxDirectoryDepth + 2; ++i) path += "D/";
    return quarrow::test::BuildImage({{path + "F;1", PatternBytes(10, 13)}, {"TOP;1", PatternBytes(10, 14)}});
}

// Extents beyond the image, beyond 4 GiB, or running past either.
Bytes FarExtentSeed() {
    ImageWriter writer;
    writer.PutDirectory(18, 18,
                        {File("BEYOND4G;1", 0x00300000, 10), File("ENDS4G;1", 0x001FFFFF, 4096),
                         File("HUGE;1", 19, 0xFFFFFFFF), File("PAST;1", 500, 10), Dir("GONE", 0x00300000),
                         Dir("AWAY", 500), Dir("LONGDIR", 19, 0xFFFFF800), File("OK;1", 19, 10)});
    writer.PutBytes(19 * kSector, PatternBytes(10, 15));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// Files of several extents: whole, broken off, and interleaved with others.
Bytes MultiExtentSeed() {
    ImageWriter writer;
    auto part = [](const std::string& name, std::uint32_t location, std::uint32_t length, bool more) {
        RecordSpec record{name, location, length, false, {}, {}};
        record.moreExtents = more;
        return record;
    };
    writer.PutDirectory(18, 18,
                        {part("WHOLE;1", 20, 2048, true), part("WHOLE;1", 22, 2048, true),
                         part("WHOLE;1", 21, 100, false), part("BROKEN;1", 20, 2048, true),
                         part("OTHER;1", 21, 10, false), part("LAST;1", 20, 4096, true)});
    writer.PutBytes(20 * kSector, PatternBytes(3 * kSector, 18));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// Nested directories D whose innermost parent holds a file D and a
// directory D side by side and claims sectors past the end of the image.
Bytes SideBySideSeed() {
    ImageWriter writer;
    writer.PutBytes(19 * kSector, PatternBytes(3 * kSector, 19));
    writer.PutDirectory(18, 18, {Dir("D", 22)});
    writer.PutDirectory(22, 18, {Dir("D", 23, 40 * kSector)});
    writer.PutDirectory(23, 22, {File("D;1", 19, 100), Dir("D", 24), Dir("E", 24)});
    writer.PutDirectory(24, 23, {File("IN;1", 20, 2000)});
    writer.PutDirectory(25, 23, {File("LATE;1", 19, 3 * kSector)});
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// Names that are one name on Windows: letter case, a trailing full stop,
// a Latin-1 byte and its UTF-8 form; forbidden characters; superscript
// device digits.
Bytes SameNameSeed() {
    ImageWriter writer;
    writer.PutDirectory(18, 18,
                        {File("A;1", 20, 10), File("A.;1", 20, 5), File("a;1", 20, 7), File("A\xE9;1", 20, 3),
                         File("A\xC3\xA9;1", 20, 4), File("B;2", 20, 6), File("B;1", 20, 8), Dir("a", 19),
                         File("Q?;1", 20, 2), File("COM\xB9;1", 20, 2), File("LPT\xC2\xB3;1", 20, 2),
                         File("\xC9" "CRAN.PCX;1", 20, 9)});
    writer.PutDirectory(19, 18, {File("IN;1", 20, 10)});
    writer.PutBytes(20 * kSector, PatternBytes(10, 20));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// A file and a folder that want the same output name, both ways round.
Bytes ClashSeed() {
    ImageWriter writer;
    writer.PutDirectory(18, 18,
                        {File("CLASH;1", 21, 10), Dir("CLASH", 19), Dir("BOTH", 20), File("BOTH;1", 21, 10),
                         File("X.;1", 21, 10), File("X;1", 21, 5)});
    writer.PutDirectory(19, 18, {File("IN;1", 21, 10)});
    writer.PutDirectory(20, 18, {File("IN;1", 21, 10)});
    writer.PutBytes(21 * kSector, PatternBytes(10, 16));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// --- Rock Ridge: System Use entries on the records ---------------------------

Bytes Entry(const std::string& signature, const Bytes& data = {}) {
    return ImageWriter::SystemUseEntry(signature, data);
}

// As genisoimage -R lays it out: a folder moved under RR_MOVED (RE, its
// ".." a PL) with a CL placeholder at its true place, a link, a device, an
// empty file with a far extent, a zisofs file, and entries that go on in a
// continuation area.
Bytes RockRidgeSeed(std::uint8_t skip) {
    ImageWriter writer;
    const Bytes pad(skip, 0);
    const Bytes zisofs = Entry("ZF", {'p', 'z', 4, 15, 0, 0x40, 0, 0, 0, 0, 0x40, 0});
    writer.PutDirectory(18, 18, {Dir("DATA", 19), Dir("FMV", 20), WithSystemUse(Dir("RR_MOVED", 21), Join({pad, Entry("NM", {'r', 'r'})}))},
                        Join({ImageWriter::SharingProtocolEntry(skip), Entry("RR", {0x89})}));
    writer.PutDirectory(19, 18,
                        {WithSystemUse(File("DEEP", 0, 0), Join({pad, ImageWriter::LinkEntry("CL", 22)})),
                         WithSystemUse(File("LINK.;1", 0xFFFFFFF0, 0), Join({pad, Entry("SL", {0, 4, 0, 2, 'A', ';'})})),
                         WithSystemUse(File("TTY;1", 0xFFFFFFEE, 0), Join({pad, Entry("PN", Bytes(16, 0))})),
                         WithSystemUse(File("EMPTY;1", 0xFFFFFFF0, 0), Join({pad, Entry("PX", Bytes(32, 0))})),
                         WithSystemUse(File("Z;1", 24, 100), Join({pad, zisofs})),
                         WithSystemUse(File("CONT;1", 24, 10), Join({pad, Entry("TF", {0}), ImageWriter::ContinuationEntry(25, 100, 40)}))});
    writer.PutDirectory(20, 18, {WithSystemUse(File("F;1", 24, 30), Join({pad, Entry("NM", {0, 'f'})}))});
    writer.PutDirectory(21, 18, {WithSystemUse(Dir("DEEP", 22), Join({pad, Entry("RE")}))});
    writer.PutDirectory(22, 21, {File("IN;1", 24, 50)}, {}, Join({pad, ImageWriter::LinkEntry("PL", 19)}));
    writer.PutBytes(24 * kSector, PatternBytes(100, 21));
    writer.PutBytes(25 * kSector + 100, Join({Entry("NM", {0, 'l', 'o', 'n', 'g'}), zisofs, Entry("ST")}));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// Links that loop, point past the image or at file data; continuation
// areas that loop or lie past the end; entries that break off.
Bytes RockRidgeHostileSeed() {
    ImageWriter writer;
    writer.PutDirectory(18, 18, {Dir("DATA", 19), WithSystemUse(File("ROOT", 0, 0), ImageWriter::LinkEntry("CL", 18))},
                        ImageWriter::SharingProtocolEntry());
    writer.PutDirectory(19, 18,
                        {WithSystemUse(File("SELF", 0, 0), ImageWriter::LinkEntry("CL", 19)),
                         WithSystemUse(File("GONE", 0, 0), ImageWriter::LinkEntry("CL", 5000)),
                         WithSystemUse(File("FAR", 0, 0), ImageWriter::LinkEntry("CL", 0x00300000)),
                         WithSystemUse(File("DATA", 0, 0), ImageWriter::LinkEntry("CL", 21)),
                         WithSystemUse(File("SHORT", 0, 0), Entry("CL", {1, 2})),
                         WithSystemUse(File("LOOP;1", 21, 10), ImageWriter::ContinuationEntry(20, 0, 28)),
                         WithSystemUse(File("PAST;1", 21, 10), ImageWriter::ContinuationEntry(5000, 0, 28)),
                         WithSystemUse(File("SPILL;1", 21, 10), ImageWriter::ContinuationEntry(20, 2040, 28)),
                         WithSystemUse(File("BROKEN;1", 21, 10), Bytes{'Z', 'F', 2, 1, 0, 0}),
                         WithSystemUse(File("Z;1", 21, 10), Entry("ZF", {'p', 'z', 4, 15, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))});
    writer.PutBytes(20 * kSector, ImageWriter::ContinuationEntry(20, 0, 28));
    writer.PutBytes(21 * kSector, PatternBytes(10, 22));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

// Files stored as zisofs (Rock Ridge ZF entries): sound, with zero blocks,
// a ZF that claims a size its blocks cannot inflate to, block pointers past
// the end of the file and of the image, another algorithm, and no magic.
Bytes ZisofsSeed() {
    ImageWriter writer;
    Bytes content = PatternBytes(40000, 21);
    std::fill(content.begin(), content.begin() + 20000, std::uint8_t{'A'});
    const Bytes stored = quarrow::test::ZisofsStored(content, 15);
    const Bytes zeros = quarrow::test::ZisofsStored(Bytes(70000), 15);
    // One block of 10000 bytes, whose header and ZF both claim 20000.
    Bytes claimsMore = quarrow::test::ZisofsStored(PatternBytes(10000, 22), 15);
    claimsMore[8] = 20000 & 0xFF;
    claimsMore[9] = 20000 >> 8;
    Bytes pastTheEnd = stored;
    for (std::size_t i = 20; i < 24; ++i) pastTheEnd[i] = 0xF0;
    const auto file = [](const std::string& name, std::uint32_t location, const Bytes& data, const Bytes& zf) {
        RecordSpec record{name, location, static_cast<std::uint32_t>(data.size()), false, {}, {}};
        record.systemUse = ImageWriter::SystemUseEntry("ZF", zf);
        return record;
    };
    using quarrow::test::ZisofsEntryData;
    writer.PutDirectory(18, 18,
                        {file("GOOD;1", 20, stored, ZisofsEntryData(40000, 15)),
                         file("ZEROS;1", 40, zeros, ZisofsEntryData(70000, 15)),
                         file("MORE;1", 41, claimsMore, ZisofsEntryData(20000, 15)),
                         file("PAST;1", 60, pastTheEnd, ZisofsEntryData(40000, 15)),
                         file("OTHER;1", 20, stored, ZisofsEntryData(40000, 15, "xz")),
                         file("PLAIN;1", 80, PatternBytes(100, 23), ZisofsEntryData(100, 15))},
                        ImageWriter::SharingProtocolEntry());
    writer.PutBytes(20 * kSector, stored);
    writer.PutBytes(40 * kSector, zeros);
    writer.PutBytes(41 * kSector, claimsMore);
    writer.PutBytes(60 * kSector, pastTheEnd);
    writer.PutBytes(80 * kSector, PatternBytes(100, 23));
    writer.PutPrimaryVolume(18, kSector);
    return writer.Plain();
}

Bytes DescriptorSeed(std::uint8_t type, const std::string& identifier, std::uint32_t rootLocation) {
    ImageWriter writer;
    writer.PutDirectory(18, 18, {File("A;1", 19, 10)});
    writer.PutBytes(19 * kSector, PatternBytes(10, 17));
    writer.PutPrimaryVolume(rootLocation, kSector, type, identifier);
    return writer.Plain();
}

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(std::min(bytes.size(), size));
    return bytes;
}

bool WriteSeeds(const std::string& folder) {
    const Bytes tree = TreeSeed();
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"tree", tree},
        {"multi-sector-directory", MultiSectorSeed()},
        {"loop", LoopSeed()},
        {"unsafe-names", UnsafeNameSeed()},
        {"malformed-records", MalformedSeed()},
        {"deep", DeepSeed()},
        {"far-extents", FarExtentSeed()},
        {"file-folder-clash", ClashSeed()},
        {"multi-extent", MultiExtentSeed()},
        {"side-by-side-past-the-end", SideBySideSeed()},
        {"same-name", SameNameSeed()},
        {"rock-ridge", RockRidgeSeed(0)},
        {"rock-ridge-skip", RockRidgeSeed(3)},
        {"rock-ridge-hostile", RockRidgeHostileSeed()},
        {"zisofs", ZisofsSeed()},
        {"truncated-in-root", Cut(tree, 18 * kSector + 100)},
        {"truncated-in-subdirectory", Cut(tree, 19 * kSector + 700)},
        {"truncated-in-file-data", Cut(tree, tree.size() - 3000)},
        {"no-descriptor", Cut(tree, 16 * kSector + 1)},
        {"descriptor-type-2", DescriptorSeed(2, "CD001", 18)},
        {"descriptor-not-cd001", DescriptorSeed(1, "CDROM", 18)},
        {"root-beyond-image", DescriptorSeed(1, "CD001", 5000)},
        {"root-beyond-4g", DescriptorSeed(1, "CD001", 0x00200000)},
    };
    std::error_code error;
    fs::create_directories(folder, error);
    for (const auto& [name, bytes] : seeds) {
        try {
            quarrow::test::WriteBytes((fs::path(folder) / (name + ".iso")).string(), bytes);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "extract_tree_fuzz: %s\n", e.what());
            return false;
        }
    }
    std::printf("extract_tree_fuzz: wrote %zu seed images to %s\n", seeds.size(), folder.c_str());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    quarrow::fuzz::HandleWriteSeedsFlag(*argc, *argv, "extract_tree_fuzz", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Sandbox sandbox;

    BudgetReader reader(data, size);
    int polls = 0;
    int filterCalls = 0;
    quarrow::ExtractOptions options;
    options.destination = sandbox.Dest().string();
    options.stopRequested = [&] { return ++polls > kMaxPolls || reader.bytesRead > kMaxBytesRead; };
    quarrow::Progress last;
    options.progress = [&last](const quarrow::Progress& progress) {
        if (progress.done > progress.total) Fail("progress counts more bytes done than its total");
        last = progress;
    };
    const auto filter = [&filterCalls](std::string path) {
        ++filterCalls;
        if (path.rfind(".\\", 0) != 0) Fail("a path does not start at the root: " + path);
        // Passes over names starting with X, so skipping is fuzzed too.
        return path[path.rfind('\\') + 1] != 'X';
    };

    const quarrow::ExtractResult result = quarrow::ExtractTree(reader, filter, options);
    if (!IsKnownTreeResult(result)) Fail("unknown result " + std::to_string(static_cast<int>(result)));
    if (result == quarrow::ExtractOk && last.done != last.total) {
        Fail("a successful extraction did fewer bytes than it counted");
    }
    sandbox.CheckOutside();
    const std::size_t entries = sandbox.CheckDestination();
    if (quarrow::NoVolumeToWalk(result)) {
        if (entries != 0 || filterCalls != 0) Fail("a bad volume descriptor still created or offered entries");
    }
    sandbox.EmptyDestination();
    if (reader.bytesRead <= kMaxBytesRead) CheckWalksAgree(reader);
    return 0;
}
