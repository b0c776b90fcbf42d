// Crafted images, extracted from raw image files as an import does: every
// one must end, write nothing outside the destination, leave no temporary
// files, extract what is sound and say truthfully what was not.

#include <gtest/gtest.h>

#include <set>

#include "case_name.h"
#include "extract_fixture.h"
#include "tree_walker.h"

namespace quarrow::test {
namespace {

struct Hostile {
    Bytes raw;
    Tree expected;
    ExtractResult result;
    std::set<std::string> offered; // when not empty: exactly the paths the filter sees
};

const Bytes kA = PatternBytes(3000, 1);
const Bytes kX = PatternBytes(5000, 2);

// root: DATA { A;1, <extra records> }, FMV { X;1 }
Hostile WithExtras(const std::function<std::vector<RecordSpec>(HandImage&, std::uint32_t data)>& extras,
                   ExtractResult result, Tree extraExpected = {}) {
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const std::uint32_t fmv = image.Allocate();
    std::vector<RecordSpec> records{image.File("A;1", kA)};
    const RecordSpec x = image.File("X;1", kX);
    // The extras come last in the image.
    for (const RecordSpec& record : extras(image, data)) records.push_back(record);
    image.Directory(data, HandImage::kRoot, records);
    image.Directory(fmv, HandImage::kRoot, {x});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data), HandImage::Dir("FMV", fmv)});
    Tree expected{{"DATA/", {}}, {"DATA/A", kA}, {"FMV/", {}}, {"FMV/X", kX}};
    expected.insert(extraExpected.begin(), extraExpected.end());
    return {WrapRawMode1(image.Finish()), expected, result, {}};
}

Hostile LoopToRoot() {
    return WithExtras([](HandImage&, std::uint32_t) { return std::vector<RecordSpec>{HandImage::Dir("LOOP", HandImage::kRoot)}; },
                      ExtractBadDirectory);
}

Hostile LoopToItself() {
    return WithExtras([](HandImage&, std::uint32_t data) { return std::vector<RecordSpec>{HandImage::Dir("SELF", data)}; },
                      ExtractBadDirectory);
}

Hostile LoopToAnAncestor() {
    return WithExtras(
        [](HandImage& image, std::uint32_t data) {
            const std::uint32_t sub = image.Allocate();
            image.Directory(sub, data, {HandImage::Dir("UP", data), image.File("S;1", PatternBytes(10, 5))});
            return std::vector<RecordSpec>{HandImage::Dir("SUB", sub)};
        },
        ExtractBadDirectory, {{"DATA/SUB/", {}}, {"DATA/SUB/S", PatternBytes(10, 5)}});
}

Hostile DirectoryMetTwice() {
    return WithExtras(
        [](HandImage& image, std::uint32_t data) {
            const std::uint32_t shared = image.Allocate();
            image.Directory(shared, data, {image.File("S;1", PatternBytes(10, 5))});
            return std::vector<RecordSpec>{HandImage::Dir("ONE", shared), HandImage::Dir("TWO", shared)};
        },
        ExtractBadDirectory, {{"DATA/ONE/", {}}, {"DATA/ONE/S", PatternBytes(10, 5)}});
}

// A chain D/D/.../D of `levels` directories with a file F in each.
Hostile Nested(int levels) {
    HandImage image;
    std::vector<std::uint32_t> locations;
    for (int i = 0; i < levels; ++i) locations.push_back(image.Allocate());
    Tree expected;
    std::string path;
    for (int i = 0; i < levels; ++i) {
        const Bytes data = PatternBytes(50, static_cast<std::uint32_t>(i));
        std::vector<RecordSpec> records{image.File("F;1", data)};
        if (i + 1 < levels) records.push_back(HandImage::Dir("D", locations[static_cast<std::size_t>(i) + 1]));
        image.Directory(locations[static_cast<std::size_t>(i)], i == 0 ? HandImage::kRoot : locations[static_cast<std::size_t>(i) - 1], records);
        path += "D/";
        if (i < 64) {
            expected[path] = {};
            expected[path + "F"] = data;
        }
    }
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("D", locations[0])});
    return {WrapRawMode1(image.Finish()), expected, levels > 64 ? ExtractBadDirectory : ExtractOk, {}};
}

Hostile Nested64() {
    return Nested(64);
}
Hostile Nested65() {
    return Nested(65);
}

Hostile EveryUnsafeName() {
    const std::string files[] = {
        std::string("A\0B;1", 5), "A\x01;1", "\x1F" "ABC;1", "TAB\tX;1", "A/B;1", "../ESCAPE;1", "..\\ESCAPE;1",
        "A\\B;1", "C:ESCAPE;1", ".", "..", "...", "..;1", ".. ;1", ". ;1", " ..;1", "CON", "con;1", "Con.txt;1",
        "PRN.;1", "aux.dat;1", "NUL;1", "nul.tar.gz;1", "CON .TXT;1", "COM1;1", "com9.log;1", "LPT1;1", "lpt9;1",
        "COM\xB9;1", "com\xC2\xB2.TXT;1", "LPT\xB3;1", "A<B;1", "A>B;1", "\"Q\";1", "A|B;1", "WHY?;1", "*.*;1",
    };
    const std::string folders[] = {".", "..", "...", ".. ", "A/B", "/", "\\", "C:", "CON", "lpt1.x", "\x01X", "LPT\xC2\xB9",
                                   "A?", "<>"};
    HandImage image;
    image.Allocate(); // the root's records take two sectors
    const std::uint32_t evil = image.Allocate();
    image.Directory(evil, HandImage::kRoot, {image.File("ESCAPE;1", PatternBytes(9, 9))});
    std::vector<RecordSpec> root;
    for (const std::string& name : files) root.push_back(image.File(name, PatternBytes(20, 3)));
    for (const std::string& name : folders) root.push_back(HandImage::Dir(name, evil));
    const Bytes ok = PatternBytes(40, 4);
    root.push_back(image.File("OK;1", ok));
    const std::uint32_t rootSectors = image.Directory(HandImage::kRoot, HandImage::kRoot, root);
    EXPECT_EQ(rootSectors, 2u);
    return {WrapRawMode1(image.Finish(rootSectors)), {{"OK", ok}}, ExtractOk, {".\\OK;1"}};
}

Hostile FileClaiming4GiB() {
    return WithExtras(
        [](HandImage& image, std::uint32_t) {
            RecordSpec huge = image.File("HUGE;1", PatternBytes(4096, 6));
            huge.dataLength = 0xFFFFFFFF;
            return std::vector<RecordSpec>{huge};
        },
        ExtractImageTruncated);
}

Hostile FileClaiming4GiBFromSector0() {
    return WithExtras(
        [](HandImage&, std::uint32_t) { return std::vector<RecordSpec>{{"HUGE;1", 0, 0xFFFFFFFF, false, {}, {}}}; },
        ExtractImageTruncated);
}

Hostile FileExtentBeyond4GiB() {
    // 2,097,152 * 2048 is 2^32: the first Location that no 32-bit offset reaches.
    return WithExtras(
        [](HandImage&, std::uint32_t) { return std::vector<RecordSpec>{{"FAR;1", 2097152, 10, false, {}, {}}}; },
        ExtractImageTruncated);
}

Hostile DirectoryExtentBeyond4GiB() {
    return WithExtras(
        [](HandImage&, std::uint32_t) { return std::vector<RecordSpec>{HandImage::Dir("FAR", 0xFFFFFFFF)}; },
        ExtractImageTruncated);
}

Hostile FileExtentBeyondTheEnd() {
    return WithExtras(
        [](HandImage&, std::uint32_t) { return std::vector<RecordSpec>{{"GONE;1", 2000000, 5000, false, {}, {}}}; },
        ExtractImageTruncated);
}

Hostile DirectoryLongerThanTheImage() {
    // The directory is the last sector of the image and claims nearly 4 GiB.
    return WithExtras(
        [](HandImage& image, std::uint32_t data) {
            const RecordSpec v = image.File("V;1", PatternBytes(60, 7));
            const std::uint32_t vast = image.Allocate();
            image.Directory(vast, data, {v});
            return std::vector<RecordSpec>{{"VAST", vast, 0xFFFFF800, true, {}, {}}};
        },
        ExtractImageTruncated, {{"DATA/VAST/", {}}, {"DATA/VAST/V", PatternBytes(60, 7)}});
}

Hostile RootBeyond4GiB() {
    Bytes plain = BuildImage({{"DATA/A;1", kA}});
    plain[16 * kSector + 156 + 2 + 2] = 0x20; // root Location 0x00200000 + 18
    return {WrapRawMode1(plain), {}, ExtractImageTruncated, {}};
}

Hostile CutOffInsideAFile() {
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const RecordSpec a = image.File("A;1", kA);
    const RecordSpec cut = image.File("CUT;1", PatternBytes(20000, 8));
    image.Directory(data, HandImage::kRoot, {a, cut});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data)});
    Bytes raw = WrapRawMode1(image.Finish());
    raw.resize(std::size_t{cut.location + 4} * 2352 + 1000);
    return {raw, {{"DATA/", {}}, {"DATA/A", kA}}, ExtractImageTruncated, {}};
}

// What a long fuzzing run found, in small: nested directories D, the
// innermost parent holding a file D and a directory D side by side and
// claiming many sectors past the end of the image, so that it reads on into
// the sectors of that directory D and of the strays behind it. The file
// data comes first, so those sectors hold nothing but directory records.
struct SideBySide {
    Bytes plain;
    Bytes fileD;
    Bytes inside; // the file in the directory D at the bottom
    Bytes late;   // the file in the stray sector behind it
};

SideBySide SideBySideImage(bool withFileD) {
    SideBySide built{{}, PatternBytes(700, 21), PatternBytes(3000, 22), PatternBytes(5000, 23)};
    HandImage image;
    const RecordSpec fileD = image.File("D;1", built.fileD);
    const RecordSpec inside = image.File("IN;1", built.inside);
    const RecordSpec late = image.File("LATE;1", built.late);
    const std::uint32_t outer = image.Allocate();
    const std::uint32_t parent = image.Allocate();
    const std::uint32_t bottom = image.Allocate();
    const std::uint32_t stray = image.Allocate();
    std::vector<RecordSpec> side{HandImage::Dir("D", bottom)};
    if (withFileD) side.insert(side.begin(), fileD);
    image.Directory(parent, outer, side);
    image.Directory(bottom, parent, {inside});
    image.Directory(stray, parent, {late});
    image.Directory(outer, HandImage::kRoot, {HandImage::Dir("D", parent, 64)});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("D", outer)});
    built.plain = image.Finish();
    return built;
}

Hostile FileAndFolderSideBySidePastTheEnd() {
    // The folder D comes second and gives the file's name: it is passed
    // over, so the parent reads on through its sectors and the stray one.
    const SideBySide built = SideBySideImage(true);
    EXPECT_LT(built.plain.size(), std::size_t{30} * kSector);
    return {WrapRawMode1(built.plain),
            {{"D/", {}}, {"D/D/", {}}, {"D/D/D", built.fileD}, {"D/D/IN", built.inside}, {"D/D/LATE", built.late}},
            ExtractImageTruncated,
            {".\\D", ".\\D\\D", ".\\D\\D\\D;1", ".\\D\\D\\IN;1", ".\\D\\D\\LATE;1"}};
}

struct HostileCase {
    const char* name;
    Hostile (*build)();
};

const HostileCase kHostileCases[] = {
    {"DirectoryLoopToRoot", LoopToRoot},
    {"DirectoryLoopToItself", LoopToItself},
    {"DirectoryLoopToAnAncestor", LoopToAnAncestor},
    {"DirectoryMetTwice", DirectoryMetTwice},
    {"Nesting64Deep", Nested64},
    {"Nesting65Deep", Nested65},
    {"EveryUnsafeName", EveryUnsafeName},
    {"FileClaiming4GiB", FileClaiming4GiB},
    {"FileClaiming4GiBFromSector0", FileClaiming4GiBFromSector0},
    {"FileExtentBeyond4GiB", FileExtentBeyond4GiB},
    {"DirectoryExtentBeyond4GiB", DirectoryExtentBeyond4GiB},
    {"FileExtentBeyondTheEnd", FileExtentBeyondTheEnd},
    {"DirectoryLongerThanTheImage", DirectoryLongerThanTheImage},
    {"RootBeyond4GiB", RootBeyond4GiB},
    {"CutOffInsideAFile", CutOffInsideAFile},
    {"FileAndFolderSideBySidePastTheEnd", FileAndFolderSideBySidePastTheEnd},
};

class HostileImage : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileImage, EndsTellsTheTruthAndStaysInsideTheDestination) {
    const Hostile hostile = GetParam().build();
    WatchedDestination dest;
    WriteBytes(dest.Beside("GAME.GOG"), hostile.raw);
    dest.Rebase();

    std::set<std::string> offered;
    ExtractOptions options;
    options.destination = dest.Path();
    // With progress on, the tree is walked twice; both walks must end, and
    // agree on what there is to do.
    Progress last;
    options.progress = [&last](const Progress& progress) {
        EXPECT_LE(progress.done, progress.total);
        last = progress;
    };
    const ExtractResult result = ExtractImage(
        dest.Beside("GAME.GOG"),
        [&offered](std::string path) {
            offered.insert(path);
            return true;
        },
        options);

    EXPECT_EQ(result, hostile.result);
    if (result == ExtractOk) {
        EXPECT_EQ(last.done, last.total);
    }
    EXPECT_EQ(dest.Contents(), hostile.expected);
    EXPECT_TRUE(dest.OutsideUnchanged());
    if (!hostile.offered.empty()) {
        EXPECT_EQ(offered, hostile.offered);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileImage, ::testing::ValuesIn(kHostileCases), CaseName());

// The paths a walk offers when its visitor skips the directories in `skip`.
std::vector<std::string> OfferedPaths(const Bytes& plain, const std::set<std::string>& skip) {
    MemoryReader reader(plain);
    std::vector<std::string> offered;
    WalkTree(reader, [&](const TreeEntry& entry) {
        offered.push_back(entry.path);
        return skip.count(entry.path) != 0 ? WalkStep::Skip : WalkStep::Take;
    });
    return offered;
}

TEST(HostileImage, AWalkThatSkipsAFolderMeetsTheSameRecords) {
    // Without the file D, the walk takes the directory D at the bottom. A
    // walk that skips it, as the extraction does when its folder cannot be
    // made, must not read on into its sectors as the parent's records.
    const Bytes plain = SideBySideImage(false).plain;
    const std::vector<std::string> all = OfferedPaths(plain, {});
    ASSERT_EQ(all, (std::vector<std::string>{".\\D", ".\\D\\D", ".\\D\\D\\D", ".\\D\\D\\D\\IN;1"}));
    EXPECT_EQ(OfferedPaths(plain, {".\\D\\D\\D"}), (std::vector<std::string>{".\\D", ".\\D\\D", ".\\D\\D\\D"}));

    // The same through an extraction whose folder D/D/D cannot be made.
    WatchedDestination dest;
    dest.Plant({{"D/D/D", PatternBytes(9, 24)}});
    ExtractOptions options;
    std::vector<Progress> reports;
    options.progress = [&reports](const Progress& progress) { reports.push_back(progress); };
    EXPECT_EQ(dest.Extract(plain, AcceptAll, options), ExtractFolderFailed);
    ASSERT_FALSE(reports.empty());
    for (const Progress& report : reports) EXPECT_LE(report.done, report.total);
    EXPECT_EQ(reports.back().done, 0u);
    EXPECT_EQ(dest.Contents(), (Tree{{"D/", {}}, {"D/D/", {}}, {"D/D/D", PatternBytes(9, 24)}}));
}

} // namespace
} // namespace quarrow::test
