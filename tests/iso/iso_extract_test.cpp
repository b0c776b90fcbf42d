// Opening an image, checking its volume descriptor, what the filter is
// offered and in which order, the names files get, and progress reports.

#include <gtest/gtest.h>

#include "case_name.h"
#include "extract_fixture.h"
#include "native_file.h"
#include "wanted_path.h"
#include "zisofs_writer.h"

namespace quarrow::test {
namespace {

// A filter that takes everything but what `rejected` names, and records
// every path it is offered.
struct Offered {
    std::vector<std::string> paths;
    std::string rejected;

    PathFilter Filter() {
        return [this](std::string path) {
            paths.push_back(path);
            return path != rejected;
        };
    }
};

std::string Native(std::string path) {
    for (char& c : path) {
        if (c == '/') c = kPathSeparator;
    }
    return path;
}

TEST(ExtractImage, MissingImageGivesCannotOpenAndCreatesNothing) {
    WatchedDestination dest;
    Offered offered;
    ExtractOptions options;
    options.destination = dest.Path();
    EXPECT_EQ(ExtractImage(dest.Beside("GAME.GOG"), offered.Filter(), options), ExtractCannotOpen);
    EXPECT_TRUE(offered.paths.empty());
    EXPECT_TRUE(dest.Contents().empty());
    EXPECT_TRUE(dest.OutsideUnchanged());
}

struct DescriptorCase {
    const char* name;
    std::uint8_t type;
    const char* identifier;
    std::size_t rawSize; // the raw image is cut to this many bytes
    ExtractResult expected;
};

constexpr std::size_t kWhole = SIZE_MAX;

// Behind every descriptor lies a good tree, so a check that lets a bad
// descriptor through shows as extracted files.
const DescriptorCase kDescriptorCases[] = {
    {"Type2WithCD001", 2, "CD001", kWhole, ExtractNotPrimaryVolume},
    {"Type1OtherIdentifier", 1, "CD002", kWhole, ExtractBadIdentifier},
    {"TypeAndIdentifierBothWrongGivesType", 0, "BEA01", kWhole, ExtractNotPrimaryVolume},
    // An image that ends before the descriptor's last byte is called cut,
    // not one of another kind.
    {"ImageOf37648BytesHasNoSector16", 1, "CD001", 37648, ExtractDescriptorCut},
    {"ImageCutInsideTheDescriptor", 1, "CD001", 16 * 2352 + 1000, ExtractDescriptorCut},
    {"EmptyImage", 1, "CD001", 0, ExtractDescriptorCut},
};

class VolumeDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(VolumeDescriptor, BadDescriptorEndsBeforeAnythingIsOffered) {
    const DescriptorCase& c = GetParam();
    Bytes plain = BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(5000)}});
    plain[16 * kSector] = c.type;
    std::copy(c.identifier, c.identifier + 5, plain.begin() + 16 * kSector + 1);
    Bytes raw = WrapRawMode1(plain);
    raw.resize(std::min(raw.size(), c.rawSize));

    WatchedDestination dest;
    WriteBytes(dest.Beside("GAME.GOG"), raw);
    Offered offered;
    ExtractOptions options;
    options.destination = dest.Path();
    EXPECT_EQ(ExtractImage(dest.Beside("GAME.GOG"), offered.Filter(), options), c.expected);
    EXPECT_TRUE(offered.paths.empty());
    EXPECT_TRUE(dest.Contents().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, VolumeDescriptor, ::testing::ValuesIn(kDescriptorCases), CaseName());

TEST(ExtractImage, ExtractsARawImageAndOffersPathsWithTheirVersion) {
    const Bytes data = PatternBytes(5000);
    WatchedDestination dest;
    WriteBytes(dest.Beside("GAME.GOG"), WrapRawMode1(BuildImage({{"DATA/CRED1.PCX;1", data}})));
    dest.Rebase();
    Offered offered;
    ExtractOptions options;
    options.destination = dest.Path();

    EXPECT_EQ(ExtractImage(dest.Beside("GAME.GOG"), offered.Filter(), options), ExtractOk);
    EXPECT_EQ(offered.paths, (std::vector<std::string>{".\\DATA", ".\\DATA\\CRED1.PCX;1"}));
    EXPECT_EQ(dest.Contents(), (Tree{{"DATA/", {}}, {"DATA/CRED1.PCX", data}}));
    EXPECT_TRUE(dest.OutsideUnchanged());
}

// A plain image's files are copied by the kernel where it can; an image
// cut inside a file's data leaves that file out however far the kernel got.
struct PlainCase {
    const char* name;
    std::size_t cut; // bytes taken off the image's end, inside FMV/C's data
    ExtractResult expected;
};

const PlainCase kPlainCases[] = {
    {"Whole", 0, ExtractOk},
    {"CutInsideTheLastFile", 100000, ExtractImageTruncated},
};

class PlainImage : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainImage, FilesAreCopiedWholeOrNotAtAll) {
    const PlainCase& c = GetParam();
    const Bytes a = PatternBytes(5000, 1);
    const Bytes b = PatternBytes(1024 * 1024 + 77, 2);
    const Bytes last = PatternBytes(300000, 3);
    Bytes image = BuildImage({{"DATA/A;1", a}, {"DATA/B;1", b}, {"FMV/C;1", last}});
    image.resize(image.size() - c.cut);
    WatchedDestination dest;
    WriteBytes(dest.Beside("GAME.ISO"), image);
    dest.Rebase();
    ExtractOptions options;
    options.destination = dest.Path();

    EXPECT_EQ(ExtractImage(dest.Beside("GAME.ISO"), AcceptAll, options), c.expected);
    Tree expected{{"DATA/", {}}, {"DATA/A", a}, {"DATA/B", b}, {"FMV/", {}}};
    if (c.expected == ExtractOk) expected["FMV/C"] = last;
    EXPECT_EQ(dest.Contents(), expected);
    EXPECT_TRUE(dest.OutsideUnchanged());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainImage, ::testing::ValuesIn(kPlainCases), CaseName());

TEST(ExtractTree, WalksDepthFirstInDiscOrder) {
    // DATA holds SUB (with A;1) and then B;1: not in name order, so the walk
    // must follow the records rather than sort them.
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const std::uint32_t sub = image.Allocate();
    const Bytes a = PatternBytes(100, 1);
    const Bytes b = PatternBytes(200, 2);
    image.Directory(sub, data, {image.File("A;1", a)});
    image.Directory(data, HandImage::kRoot, {HandImage::Dir("SUB", sub), image.File("B;1", b)});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data)});

    WatchedDestination dest;
    Offered offered;
    EXPECT_EQ(dest.Extract(image.Finish(), offered.Filter()), ExtractOk);
    EXPECT_EQ(offered.paths,
              (std::vector<std::string>{".\\DATA", ".\\DATA\\SUB", ".\\DATA\\SUB\\A;1", ".\\DATA\\B;1"}));
    EXPECT_EQ(dest.Contents(), (Tree{{"DATA/", {}}, {"DATA/SUB/", {}}, {"DATA/SUB/A", a}, {"DATA/B", b}}));
}

TEST(ExtractTree, RejectedDirectoryIsNeitherCreatedNorWalked) {
    const Bytes intro = PatternBytes(3000);
    const Bytes plain = BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(10)},
                                    {"DATA/SUB/X;1", PatternBytes(10)},
                                    {"FMV/INTRO.AVI;1", intro}});
    WatchedDestination dest;
    Offered offered{{}, ".\\DATA"};
    EXPECT_EQ(dest.Extract(plain, offered.Filter()), ExtractOk);
    EXPECT_EQ(offered.paths, (std::vector<std::string>{".\\DATA", ".\\FMV", ".\\FMV\\INTRO.AVI;1"}));
    EXPECT_EQ(dest.Contents(), (Tree{{"FMV/", {}}, {"FMV/INTRO.AVI", intro}}));
}

TEST(ExtractTree, OutputNamesDropOnlyTheFirstVersionAndTrailingStops) {
    struct Case {
        const char* identifier;
        std::size_t size;
        const char* written; // "/"-separated, below the destination
    };
    const Case cases[] = {
        {"CRED1.PCX;1", 5000, "CRED1.PCX"},
        {"CRED1.PCX;2", 5000, "CRED1.PCX;2"}, // another version stays
        {"README.;1", 40, "README"},          // the full stop of an empty extension goes too
        {"NOVERSION", 40, "NOVERSION"},
        {"EMPTY.DAT;1", 0, "EMPTY.DAT"},
        {"SPACED .;1", 40, "SPACED"},
    };
    HandImage image;
    const std::uint32_t versioned = image.Allocate();
    std::vector<RecordSpec> root;
    Tree expected;
    std::vector<std::string> expectedOffers;
    for (const Case& c : cases) {
        const Bytes data = PatternBytes(c.size, static_cast<std::uint32_t>(root.size()));
        root.push_back(image.File(c.identifier, data));
        expected[c.written] = data;
        expectedOffers.push_back(std::string(".\\") + c.identifier);
    }
    // Directory identifiers are never changed, ";1" included.
    const Bytes inside = PatternBytes(70);
    image.Directory(versioned, HandImage::kRoot, {image.File("X;1", inside)});
    root.push_back(HandImage::Dir("DIR;1", versioned));
    expected["DIR;1/"] = {};
    expected["DIR;1/X"] = inside;
    expectedOffers.insert(expectedOffers.end(), {".\\DIR;1", ".\\DIR;1\\X;1"});
    image.Directory(HandImage::kRoot, HandImage::kRoot, root);

    WatchedDestination dest;
    Offered offered;
    EXPECT_EQ(dest.Extract(image.Finish(), offered.Filter()), ExtractOk);
    EXPECT_EQ(dest.Contents(), expected);
    EXPECT_EQ(offered.paths, expectedOffers);
}

TEST(ExtractTree, ReusesExistingFoldersAndReplacesExistingFiles) {
    const Bytes fresh = PatternBytes(5000, 1);
    const Bytes stale = PatternBytes(9000, 2); // longer, so a file not emptied first shows
    const Bytes keep = PatternBytes(10, 3);
    WatchedDestination dest;
    ASSERT_EQ(MakeFolder(dest / "DATA"), FolderStatus::Created);
    WriteBytes(dest / "DATA/CRED1.PCX", stale);
    WriteBytes(dest / "DATA/KEEP.TXT", keep);

    EXPECT_EQ(dest.Extract(BuildImage({{"DATA/CRED1.PCX;1", fresh}})), ExtractOk);
    EXPECT_EQ(dest.Contents(), (Tree{{"DATA/", {}}, {"DATA/CRED1.PCX", fresh}, {"DATA/KEEP.TXT", keep}}));
}

TEST(ExtractProgress, ReportsEveryAcceptedFileAndReachesTheTotal) {
    struct File {
        const char* path;
        std::size_t size;
        bool wanted;
    };
    const File files[] = {
        {"DATA/A;1", 3000, true},
        {"DATA/B;1", 1536 * 1024 + 5, true}, // several copy chunks
        {"DATA/EMPTY;1", 0, true},
        {"DATA.NOW/SAVE;1", 700, false},
        {"FMV/C;1", 7000, true},
        {"README;1", 100, false},
    };
    std::vector<FileSpec> specs;
    std::uint64_t total = 0;
    for (const File& f : files) {
        specs.push_back({f.path, PatternBytes(f.size)});
        if (f.wanted) total += f.size;
    }

    std::vector<Progress> reports;
    ExtractOptions options;
    options.progress = [&reports](const Progress& progress) { reports.push_back(progress); };
    WatchedDestination dest;
    ASSERT_EQ(dest.Extract(BuildImage(specs), IsWantedPath, options), ExtractOk);

    ASSERT_FALSE(reports.empty());
    std::vector<std::string> started;
    std::vector<std::uint64_t> doneAtStart;
    std::uint64_t lastDone = 0;
    for (const Progress& report : reports) {
        EXPECT_EQ(report.total, total);
        EXPECT_TRUE(report.unit == ProgressUnit::Bytes);
        EXPECT_GE(report.done, lastDone);
        EXPECT_LE(report.done, total);
        lastDone = report.done;
        if (!report.currentName.empty() && (started.empty() || started.back() != report.currentName)) {
            started.push_back(report.currentName);
            doneAtStart.push_back(report.done);
        }
    }
    EXPECT_EQ(started, (std::vector<std::string>{Native("DATA/A"), Native("DATA/B"), Native("DATA/EMPTY"),
                                                 Native("FMV/C")}));
    // Each file is announced before any of its bytes are counted.
    EXPECT_EQ(doneAtStart, (std::vector<std::uint64_t>{0, 3000, 3000 + 1536 * 1024 + 5, 3000 + 1536 * 1024 + 5}));
    EXPECT_EQ(reports.back().done, total);
    EXPECT_TRUE(reports.back().currentName.empty());
}

// Files stored as zisofs in a volume with System Use entries (SP in the
// root's "."): inflated where sound, refused by name where not, and what
// stood in the destination before is left as it was.
TEST(ExtractTree, InflatesZisofsFilesAndRefusesTheOnesItCannot) {
    Bytes content = PatternBytes(50000, 3);
    std::fill(content.begin() + 33000, content.end(), std::uint8_t{'Z'});
    const Bytes stored = ZisofsStored(content, 15);
    const Bytes spoilt = ZisofsStored(content, 15, [](std::size_t block, Bytes& stream) {
        if (block == 1) stream.push_back(0); // a byte after the stream's end
    });
    HandImage image;
    const auto zisofs = [&image](const std::string& name, const Bytes& data, const Bytes& zf) {
        RecordSpec record = image.File(name, data);
        record.systemUse = ImageWriter::SystemUseEntry("ZF", zf);
        return record;
    };
    // A file recorded in two extents, the first one sector long.
    RecordSpec first = zisofs("SPLIT;1", Bytes(stored.begin(), stored.begin() + kSector), ZisofsEntryData(50000, 15));
    first.moreExtents = true;
    const RecordSpec second = image.File("SPLIT;1", Bytes(stored.begin() + kSector, stored.end()));
    image.Directory(HandImage::kRoot, HandImage::kRoot,
                    {zisofs("GOOD;1", stored, ZisofsEntryData(50000, 15)),
                     zisofs("OTHER;1", stored, ZisofsEntryData(50000, 15, "xz")),
                     zisofs("SPOILT;1", spoilt, ZisofsEntryData(50000, 15)),
                     zisofs("WRONGZF;1", stored, ZisofsEntryData(50001, 15)), first, second,
                     image.File("PLAIN;1", PatternBytes(10, 4))},
                    ImageWriter::SharingProtocolEntry());
    WatchedDestination dest;
    dest.Plant({{"SPOILT", PatternBytes(7, 5)}});
    std::vector<std::string> refused;
    std::uint64_t total = 0;
    ExtractOptions options;
    options.refusedFiles = [&refused](const std::string& path, const std::string& why) {
        refused.push_back(path + ": " + why);
    };
    options.progress = [&total](const Progress& progress) { total = progress.total; };
    EXPECT_EQ(dest.Extract(image.Finish(), AcceptAll, options), ExtractCompressedFileBad);
    EXPECT_EQ(dest.Contents(), (Tree{{"GOOD", content},
                                     {"SPLIT", content},
                                     {"PLAIN", PatternBytes(10, 4)},
                                     {"SPOILT", PatternBytes(7, 5)}}));
    EXPECT_EQ(refused, (std::vector<std::string>{"OTHER: its ZF entry is not zisofs",
                                                 "SPOILT: a block does not inflate to exactly its size",
                                                 "WRONGZF: its zisofs header is missing or disagrees with its ZF entry"}));
    // The progress counts inflated sizes, as ZF gives them, of every file
    // it sets out to write (OTHER's ZF gives none).
    EXPECT_EQ(total, 3 * 50000u + 50001 + 10);
}

} // namespace
} // namespace quarrow::test
