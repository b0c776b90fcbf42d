// What the extraction does when the image or the destination is not as it
// should be: long and damaged directories, folders and files that cannot be
// written, data missing from the image, stop requests, and two extractions
// at once. The image-side hostile cases are in hostile_image_test.cpp.

#include <gtest/gtest.h>

#include "case_name.h"
#include "extract_fixture.h"
#include "output_file.h"
#include "small_file_system.h"

namespace quarrow::test {
namespace {

// A 33-byte identifier: its record takes 66 bytes.
std::string LongName(int index) {
    std::string name = "FILE" + std::to_string(1000 + index) + "_";
    name.resize(33, 'X');
    return name;
}

TEST(DirectoryWalk, ReadsEverySectorUpToTheDataLength) {
    // "." and ".." take 68 bytes, so 30 records of 66 bytes end exactly at
    // the end of sector 0. Sector 1 takes 30 more and keeps 68 bytes of zero
    // padding, because the last record (100 bytes) does not fit; it opens
    // sector 2.
    HandImage image;
    const std::uint32_t data = image.Allocate(3);
    std::vector<RecordSpec> records;
    Tree expected{{"DATA/", {}}};
    for (int i = 0; i < 60; ++i) {
        const Bytes bytes = PatternBytes(10 + static_cast<std::size_t>(i), static_cast<std::uint32_t>(i));
        records.push_back(image.File(LongName(i), bytes));
        expected["DATA/" + LongName(i)] = bytes;
    }
    const std::string last(67, 'L');
    records.push_back(image.File(last, PatternBytes(3000)));
    expected["DATA/" + last] = PatternBytes(3000);
    ASSERT_EQ(image.Directory(data, HandImage::kRoot, records), 3u);
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data, 3)});

    WatchedDestination dest;
    EXPECT_EQ(dest.Extract(image.Finish()), ExtractOk);
    EXPECT_EQ(dest.Contents(), expected);
}

TEST(DirectoryWalk, SectorsClaimedByTwoDirectoriesAreReadOnce) {
    // 200 directories side by side, each claiming every sector from its own
    // to the end of the image. Directory extents never overlap on a sound
    // disc; walked naively, these would read 200 times over the same sectors.
    constexpr std::uint32_t kCount = 200;
    HandImage image;
    image.Allocate(4); // room for the root's records
    const std::uint32_t first = image.Allocate(kCount);
    const std::uint32_t end = first + kCount + 100;
    image.Writer().Reserve(end);
    std::vector<RecordSpec> root;
    Tree expected;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        const std::uint32_t location = first + i;
        image.Directory(location, HandImage::kRoot, {});
        const std::string name = std::string("D").append(std::to_string(1000 + i));
        root.push_back(HandImage::Dir(name, location, end - location));
        expected[name + "/"] = {};
    }
    const std::uint32_t rootSectors = image.Directory(HandImage::kRoot, HandImage::kRoot, root);
    ASSERT_LE(rootSectors, 5u); // sector 18 and the four behind it

    MemoryReader reader(image.Finish(rootSectors));
    WatchedDestination dest;
    EXPECT_EQ(dest.Extract(reader), ExtractBadDirectory);
    EXPECT_LT(reader.reads, static_cast<int>(2 * end));
    EXPECT_EQ(dest.Contents(), expected);
}

struct MalformedCase {
    const char* name;
    int fillers; // 66-byte records between BEFORE;1 and the bad record
    RecordSpec bad;
};

const MalformedCase kMalformedCases[] = {
    {"LengthBelow34", 0, {"BAD;1", 0, 0, false, 33, {}}},
    {"LengthBelowItsIdentifier", 0, {"LONGERNAME.DAT;1", 0, 0, false, 40, {}}},
    {"IdentifierLengthZero", 0, {"BAD;1", 0, 0, false, {}, 0}},
    {"IdentifierLongerThanTheRecord", 0, {"BAD;1", 0, 0, false, {}, 200}},
    // 33 + 6 bytes in a record of 38: one byte past its end.
    {"IdentifierOneBytePastTheRecord", 0, {"BAD;1", 0, 0, false, {}, 6}},
    // 68 + 42 + 28 * 66 = 1958: the record claims 100 of the 90 bytes left.
    {"RunsPastTheSectorEnd", 28, {"BAD;1", 0, 0, false, 100, {}}},
};

class MalformedRecord : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRecord, EndsItsDirectoryAndTheRestOfTheTreeIsExtracted) {
    HandImage image;
    const std::uint32_t data = image.Allocate(2);
    const std::uint32_t fmv = image.Allocate();
    Tree expected{{"DATA/", {}}, {"DATA/BEFORE", PatternBytes(10, 1)}, {"FMV/", {}}, {"FMV/X", PatternBytes(20, 2)}};
    std::vector<RecordSpec> records{image.File("BEFORE;1", expected["DATA/BEFORE"])};
    for (int i = 0; i < GetParam().fillers; ++i) {
        records.push_back(image.File(LongName(i), PatternBytes(5)));
        expected["DATA/" + LongName(i)] = PatternBytes(5);
    }
    records.push_back(GetParam().bad);
    records.push_back(image.File("AFTER;1", PatternBytes(30)));
    ASSERT_EQ(image.Directory(data, HandImage::kRoot, records), 1u);
    // The directory ends at the bad record, not merely its sector.
    image.Writer().PutRecord((data + 1) * kSector, image.File("NEXT;1", PatternBytes(40)));
    image.Directory(fmv, HandImage::kRoot, {image.File("X;1", expected["FMV/X"])});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data, 2), HandImage::Dir("FMV", fmv)});

    WatchedDestination dest;
    EXPECT_EQ(dest.Extract(image.Finish()), ExtractBadDirectory);
    EXPECT_EQ(dest.Contents(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedRecord, ::testing::ValuesIn(kMalformedCases), CaseName());

// The tree every failure case starts from:
//   DATA/A;1, DATA/SUB/S;1, DATA/B;1, FMV/X;1
// with FMV's directory sector last in the image.
enum class Damage {
    None,
    FileDataPastTheEnd,      // A's data lies behind the end of the image
    DirectoryPastTheEnd,     // SUB's records lie behind the end of the image
    DirectoryRunsPastTheEnd, // FMV claims three sectors; the image ends after one
};

const Tree kFullTree{
    {"DATA/", {}},
    {"DATA/A", PatternBytes(3000, 1)},
    {"DATA/SUB/", {}},
    {"DATA/SUB/S", PatternBytes(4000, 2)},
    {"DATA/B", PatternBytes(5000, 3)},
    {"FMV/", {}},
    {"FMV/X", PatternBytes(6000, 4)},
};

Bytes FailureImage(Damage damage) {
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const std::uint32_t sub = image.Allocate();
    RecordSpec a = image.File("A;1", kFullTree.at("DATA/A"));
    const RecordSpec s = image.File("S;1", kFullTree.at("DATA/SUB/S"));
    const RecordSpec b = image.File("B;1", kFullTree.at("DATA/B"));
    const RecordSpec x = image.File("X;1", kFullTree.at("FMV/X"));
    const std::uint32_t fmv = image.Allocate();
    if (damage == Damage::FileDataPastTheEnd) a.location = fmv + 1;
    const std::uint32_t subLocation = damage == Damage::DirectoryPastTheEnd ? fmv + 10 : sub;

    image.Directory(sub, data, {s});
    image.Directory(data, HandImage::kRoot, {a, HandImage::Dir("SUB", subLocation), b});
    image.Directory(fmv, HandImage::kRoot, {x});
    image.Directory(HandImage::kRoot, HandImage::kRoot,
                    {HandImage::Dir("DATA", data),
                     HandImage::Dir("FMV", fmv, damage == Damage::DirectoryRunsPastTheEnd ? 3 : 1)});
    return image.Finish();
}

struct FailureCase {
    const char* name;
    Tree obstacles; // put into the destination first; must stay as they are
    Damage damage;
    ExtractResult expected;
    std::vector<std::string> notWritten;
};

const FailureCase kFailureCases[] = {
    {"FileWhereAFolderGoes",
     {{"DATA", PatternBytes(7, 9)}},
     Damage::None,
     ExtractFolderFailed,
     {"DATA/", "DATA/A", "DATA/SUB/", "DATA/SUB/S", "DATA/B"}},
    {"FolderWhereAFileGoes",
     {{"DATA/", {}}, {"DATA/A/", {}}, {"DATA/A/K", PatternBytes(7, 9)}},
     Damage::None,
     ExtractFolderInTheWay,
     {"DATA/A"}},
    {"FileDataPastTheEnd", {}, Damage::FileDataPastTheEnd, ExtractImageTruncated, {"DATA/A"}},
    {"DirectoryPastTheEnd", {}, Damage::DirectoryPastTheEnd, ExtractImageTruncated, {"DATA/SUB/S"}},
    {"DirectoryRunsPastTheEnd", {}, Damage::DirectoryRunsPastTheEnd, ExtractImageTruncated, {}},
};

class ReportedFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReportedFailure, IsReportedAndEverythingElseIsExtracted) {
    const FailureCase& c = GetParam();
    WatchedDestination dest;
    dest.Plant(c.obstacles);

    Tree expected = kFullTree;
    for (const std::string& path : c.notWritten) expected.erase(path);
    for (const auto& [path, bytes] : c.obstacles) expected[path] = bytes;

    EXPECT_EQ(dest.Extract(FailureImage(c.damage)), c.expected);
    EXPECT_EQ(dest.Contents(), expected); // no temporary files either
    EXPECT_TRUE(dest.OutsideUnchanged());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportedFailure, ::testing::ValuesIn(kFailureCases), CaseName());

TEST(ReportedFailure, WholeImageExtractsWithoutDamage) {
    WatchedDestination dest;
    EXPECT_EQ(dest.Extract(FailureImage(Damage::None)), ExtractOk);
    EXPECT_EQ(dest.Contents(), kFullTree);
}

TEST(ReportedFailure, TheFirstFailureMetIsTheOneReported) {
    // One damaged directory and one file that cannot be written, met in
    // either order: DATA is walked before FMV.
    struct Case {
        const char* damaged;
        const char* blocked; // a folder where this file goes
        ExtractResult expected;
    };
    for (const Case c : {Case{"DATA", "FMV/X", ExtractBadDirectory}, Case{"FMV", "DATA/A", ExtractFolderInTheWay}}) {
        SCOPED_TRACE(c.damaged);
        HandImage image;
        const std::uint32_t data = image.Allocate();
        const std::uint32_t fmv = image.Allocate();
        const RecordSpec bad{"BAD;1", 0, 0, false, 20, {}};
        std::vector<RecordSpec> dataRecords{image.File("A;1", PatternBytes(10))};
        std::vector<RecordSpec> fmvRecords{image.File("X;1", PatternBytes(10))};
        (std::string(c.damaged) == "DATA" ? dataRecords : fmvRecords).push_back(bad);
        image.Directory(data, HandImage::kRoot, dataRecords);
        image.Directory(fmv, HandImage::kRoot, fmvRecords);
        image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data), HandImage::Dir("FMV", fmv)});

        WatchedDestination dest;
        const std::string blocked = c.blocked;
        dest.Plant({{blocked.substr(0, blocked.find('/') + 1), {}}, {blocked + "/", {}}, {blocked + "/K", PatternBytes(3)}});
        EXPECT_EQ(dest.Extract(image.Finish()), c.expected);
    }
}

TEST(ReportedFailure, AWriteThatFailsPartWayThroughAFileGivesWriteFailed) {
    SmallFileSystem small;
    if (!small.Mounted()) GTEST_SKIP() << small.WhyNot();
    // BIG fills the file system part way through; A and C fit beside each other.
    const Tree files{{"DATA/A", PatternBytes(100 * 1024, 1)},
                     {"DATA/BIG", PatternBytes(3 * 1024 * 1024, 2)},
                     {"DATA/C", PatternBytes(100 * 1024, 3)}};
    std::vector<FileSpec> specs;
    for (const auto& [path, bytes] : files) specs.push_back({path + ";1", bytes});
    MemoryReader reader(BuildImage(specs));
    ExtractOptions options;
    options.destination = small.Path();

    EXPECT_EQ(ExtractTree(reader, AcceptAll, options), ExtractWriteFailed);
    EXPECT_EQ(SnapshotTree(small.Path()),
              (Tree{{"DATA/", {}}, {"DATA/A", files.at("DATA/A")}, {"DATA/C", files.at("DATA/C")}}));
}

// DATA holds A;1, BIG;1 and C;1 in this order; BIG's data comes last in the
// image and spans several copy chunks.
struct Interrupted {
    Bytes raw;
    std::uint32_t bigOffset = 0;
    std::uint32_t bigSize = 0;
};

Interrupted InterruptedImage() {
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const RecordSpec a = image.File("A;1", PatternBytes(3000, 1));
    const RecordSpec c = image.File("C;1", PatternBytes(3000, 3));
    const RecordSpec big = image.File("BIG;1", PatternBytes(2560 * 1024 + 100, 2));
    image.Directory(data, HandImage::kRoot, {a, big, c});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data)});
    return {WrapRawMode1(image.Finish()), big.location * kSector, big.dataLength};
}

struct InterruptCase {
    const char* name;
    bool cutImage; // else: a stop request while BIG is copied
    ExtractResult expected;
    Tree written;
};

const InterruptCase kInterruptCases[] = {
    {"ImageCutOffInsideAFile",
     true,
     ExtractImageTruncated,
     {{"DATA/A", PatternBytes(3000, 1)}, {"DATA/C", PatternBytes(3000, 3)}}},
    {"StopRequestedInsideAFile", false, ExtractStopped, {{"DATA/A", PatternBytes(3000, 1)}}},
};

class InterruptedCopy : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedCopy, LeavesTheOldFileAndNoTemporaryFile) {
    const InterruptCase& c = GetParam();
    Interrupted image = InterruptedImage();
    if (c.cutImage) {
        // Keep the first 1.25 MiB of BIG's data.
        const std::uint32_t keep = image.bigOffset + 1280 * 1024;
        image.raw.resize(std::size_t{keep / kSector} * 2352 + 16 + keep % kSector);
    }
    const Bytes old = PatternBytes(100, 8);
    WatchedDestination dest;
    dest.Plant({{"DATA/", {}}, {"DATA/BIG", old}});
    WriteBytes(dest.Beside("GAME.GOG"), image.raw);
    dest.Rebase();

    const std::unique_ptr<FileReader> file = OpenImageReader(dest.Beside("GAME.GOG"));
    ASSERT_NE(file, nullptr);
    bool stop = false;
    WatchingReader reader(*file, image.bigOffset, [&stop] { stop = true; });
    ExtractOptions options;
    if (!c.cutImage) options.stopRequested = [&stop] { return stop; };

    Tree expected = c.written;
    expected["DATA/"] = {};
    expected["DATA/BIG"] = old;
    EXPECT_EQ(dest.Extract(reader, AcceptAll, options), c.expected);
    EXPECT_TRUE(stop) << "BIG's data was never read";
    EXPECT_EQ(dest.Contents(), expected);
    EXPECT_TRUE(dest.OutsideUnchanged());
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedCopy, ::testing::ValuesIn(kInterruptCases), CaseName());

TEST(StopRequest, BeforeTheFirstFileWritesNothingEvenWhileTotalling) {
    // With progress on, a first walk totals the sizes; a stop must end it too.
    for (const bool withProgress : {false, true}) {
        SCOPED_TRACE(withProgress ? "with progress" : "without progress");
        WatchedDestination dest;
        int walkedEntries = 0;
        ExtractOptions options;
        options.stopRequested = [] { return true; };
        if (withProgress) options.progress = [](const Progress&) {};
        const auto counting = [&walkedEntries](std::string) {
            ++walkedEntries;
            return true;
        };
        EXPECT_EQ(dest.Extract(BuildImage({{"DATA/A;1", PatternBytes(10)}}), counting, options), ExtractStopped);
        EXPECT_EQ(walkedEntries, 0);
        EXPECT_EQ(dest.Contents(), Tree{});
    }
}

TEST(SideBySide, AnExtractionRunningInsideAnotherDoesNotDisturbIt) {
    // The second extraction runs to its end between the first one's read of
    // a chunk and its write, so any buffer or state they shared would show
    // as wrong bytes in the first one's files.
    const Tree first{{"DATA/", {}}, {"DATA/BIG", PatternBytes(1536 * 1024, 1)}, {"DATA/SMALL", PatternBytes(900, 2)}};
    const Tree second{{"FMV/", {}}, {"FMV/INTRO", PatternBytes(1200 * 1024, 3)}, {"FMV/END", PatternBytes(5000, 4)}};
    const auto imageOf = [](const Tree& tree) {
        std::vector<FileSpec> files;
        for (const auto& [path, bytes] : tree) {
            if (path.back() != '/') files.push_back({path + ";1", bytes});
        }
        return BuildImage(files);
    };
    const Bytes firstImage = imageOf(first);
    const Bytes secondImage = imageOf(second);

    WatchedDestination firstDest;
    WatchedDestination secondDest;
    ExtractResult secondResult = ExtractCannotOpen;
    MemoryReader firstFile(firstImage);
    // File data begins behind the directories, at sector 20 of BuildImage's images.
    WatchingReader reader(firstFile, 20 * kSector, [&] { secondResult = secondDest.Extract(secondImage); });

    EXPECT_EQ(firstDest.Extract(reader), ExtractOk);
    EXPECT_EQ(secondResult, ExtractOk);
    EXPECT_EQ(firstDest.Contents(), first);
    EXPECT_EQ(secondDest.Contents(), second);
}

} // namespace
} // namespace quarrow::test
