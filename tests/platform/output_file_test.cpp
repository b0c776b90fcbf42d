// Temporary files: each is made new under a name no other import picks, so
// nothing planted at a name is followed or overwritten, imports into one
// folder at once cannot truncate each other's files, and an image cannot
// collide with itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <system_error>
#include <thread>

#include "case_name.h"
#include "extract_fixture.h"
#include "output_file.h"

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFirstToken = 0x0123456789ABCDEF;
constexpr std::uint64_t kSecondToken = 0xFEDCBA9876543210;

// Tokens handed out in this order, the last one for ever.
OutputFile::TokenSource Tokens(std::vector<std::uint64_t> tokens, int* calls = nullptr) {
    return [tokens, calls, next = std::size_t{0}]() mutable {
        if (calls != nullptr) ++*calls;
        const std::uint64_t token = tokens[std::min(next, tokens.size() - 1)];
        ++next;
        return token;
    };
}

enum class Planted { LinkToAFile, DanglingLink, File, Folder };

struct PlantCase {
    const char* name;
    Planted planted;
};

const PlantCase kPlantCases[] = {
    {"LinkToAFileOutside", Planted::LinkToAFile},
    {"LinkToWhereNothingIsYet", Planted::DanglingLink},
    {"FileOfAnotherImport", Planted::File},
    {"Folder", Planted::Folder},
};

// Puts the planted thing at `at`; a link points beside the destination.
// False where the system makes no links (Windows without the right).
bool PlantAt(const WatchedDestination& dest, Planted planted, const std::string& at) {
    std::error_code error;
    switch (planted) {
    case Planted::LinkToAFile:
        WriteBytes(dest.Beside("victim"), PatternBytes(64, 7));
        fs::create_symlink(NativePath(dest.Beside("victim")), NativePath(at), error);
        break;
    case Planted::DanglingLink:
        fs::create_symlink(NativePath(dest.Beside("victim")), NativePath(at), error);
        break;
    case Planted::File:
        WriteBytes(at, PatternBytes(64, 8));
        break;
    case Planted::Folder:
        fs::create_directory(NativePath(at), error);
        break;
    }
    return !error;
}

// What PlantAt left is still there as it was, and a link's target too (or
// still absent). Links are looked at, never followed: a snapshot of the
// tree would follow them.
void ExpectUntouched(const WatchedDestination& dest, Planted planted, const std::string& at) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(NativePath(at), error);
    switch (planted) {
    case Planted::LinkToAFile:
    case Planted::DanglingLink:
        EXPECT_TRUE(fs::is_symlink(status)) << at;
        EXPECT_EQ(fs::read_symlink(NativePath(at), error), NativePath(dest.Beside("victim")));
        if (planted == Planted::LinkToAFile) {
            EXPECT_EQ(ReadBytes(dest.Beside("victim")), PatternBytes(64, 7));
        } else {
            EXPECT_FALSE(fs::exists(NativePath(dest.Beside("victim")), error));
        }
        break;
    case Planted::File:
        EXPECT_TRUE(fs::is_regular_file(status)) << at;
        EXPECT_EQ(ReadBytes(at), PatternBytes(64, 8));
        break;
    case Planted::Folder:
        EXPECT_TRUE(fs::is_directory(status)) << at;
        break;
    }
}

class PlantedAtATemporaryName : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedAtATemporaryName, IsPassedByAndLeftAlone) {
    const Planted planted = GetParam().planted;
    WatchedDestination dest;
    const std::string target = dest / "A";
    const std::string first = OutputFile::TemporaryPathFor(target, kFirstToken);
    if (!PlantAt(dest, planted, first)) GTEST_SKIP() << "this system makes no symbolic links here";

    int calls = 0;
    OutputFile output(Tokens({kFirstToken, kSecondToken}, &calls));
    ASSERT_TRUE(output.Open(target));
    const Bytes data = PatternBytes(5000, 1);
    ASSERT_TRUE(output.Write(data.data(), data.size()));
    ASSERT_TRUE(output.Commit());

    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ReadBytes(target), data);
    EXPECT_FALSE(fs::exists(NativePath(OutputFile::TemporaryPathFor(target, kSecondToken))));
    ExpectUntouched(dest, planted, first);
}

TEST_P(PlantedAtATemporaryName, AtTheOldSchemesNameIsLeftAloneByAnImport) {
    // Temporary files were once ".quarrow-NAME.part" beside NAME, a name
    // anyone could plant something at before an import.
    const Planted planted = GetParam().planted;
    WatchedDestination dest;
    dest.Plant({{"DATA/", {}}});
    const std::string oldName = dest / "DATA/.quarrow-A.part";
    if (!PlantAt(dest, planted, oldName)) GTEST_SKIP() << "this system makes no symbolic links here";

    const Bytes a = PatternBytes(3000, 1);
    EXPECT_EQ(dest.Extract(BuildImage({{"DATA/A;1", a}})), ExtractOk);
    EXPECT_EQ(ReadBytes(dest / "DATA/A"), a);
    ExpectUntouched(dest, planted, oldName);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(NativePath(dest / "DATA"))) ++entries;
    EXPECT_EQ(entries, 2u); // A and what was planted: no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedAtATemporaryName, ::testing::ValuesIn(kPlantCases), CaseName());

TEST(TemporaryName, OpenGivesUpWhenEveryNameIsTakenAndChangesNothing) {
    WatchedDestination dest;
    const std::string target = dest / "A";
    dest.Plant({{".quarrow-0123456789abcdef.part/", {}}});
    int calls = 0;
    OutputFile output(Tokens({kFirstToken}, &calls));
    EXPECT_FALSE(output.Open(target));
    EXPECT_EQ(calls, OutputFile::kAttempts);
    EXPECT_EQ(dest.Contents(), (Tree{{".quarrow-0123456789abcdef.part/", {}}}));
}

TEST(TemporaryName, OpenFailsAtOnceWhereNoNameCanHelp) {
    WatchedDestination dest;
    int calls = 0;
    OutputFile output(Tokens({kFirstToken, kSecondToken}, &calls));
    EXPECT_FALSE(output.Open(dest / "MISSING/A"));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dest.Contents().empty());
}

TEST(TemporaryName, FreshNamesDifferFromFileToFile) {
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        OutputFile output;
        WatchedDestination dest;
        ASSERT_TRUE(output.Open(dest / "A"));
        for (const auto& [path, bytes] : dest.Contents()) names.insert(path);
        EXPECT_EQ(dest.Contents().size(), 1u);
    }
    EXPECT_EQ(names.size(), 100u);
}

TEST(TemporaryName, AnImageHoldingAFileAndItsOldTemporaryName) {
    // Met first, ".quarrow-A.part" was once truncated to make A of it.
    const Bytes decoy = PatternBytes(4000, 1);
    const Bytes a = PatternBytes(3000, 2);
    HandImage image;
    const std::uint32_t data = image.Allocate();
    image.Directory(data, HandImage::kRoot, {image.File(".quarrow-A.part;1", decoy), image.File("A;1", a)});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data)});
    WatchedDestination dest;
    EXPECT_EQ(dest.Extract(image.Finish()), ExtractOk);
    EXPECT_EQ(dest.Contents(), (Tree{{"DATA/", {}}, {"DATA/.quarrow-A.part", decoy}, {"DATA/A", a}}));
}

// Two images with files of the same names and different contents.
const Tree kFirstTree{{"DATA/", {}}, {"DATA/BIG", PatternBytes(1536 * 1024, 1)}, {"DATA/SMALL", PatternBytes(900, 2)}};
const Tree kSecondTree{{"DATA/", {}}, {"DATA/BIG", PatternBytes(1200 * 1024, 3)}, {"DATA/SMALL", PatternBytes(700, 4)}};

Bytes ImageOf(const Tree& tree) {
    std::vector<FileSpec> files;
    for (const auto& [path, bytes] : tree) {
        if (path.back() != '/') files.push_back({path + ";1", bytes});
    }
    return BuildImage(files);
}

TEST(TwoImportsIntoOneFolder, OneRunningInsideTheOtherLeavesWholeFiles) {
    // The second import runs from start to end between the first one's
    // opening of BIG and its first write: with one temporary name for both
    // it truncated the first one's file and moved it into place half done.
    WatchedDestination dest;
    ExtractResult secondResult = ExtractCannotOpen;
    MemoryReader firstImage(ImageOf(kFirstTree));
    // File data begins behind the directories, at sector 20 of BuildImage's images.
    WatchingReader reader(firstImage, 20 * kSector, [&] { secondResult = dest.Extract(ImageOf(kSecondTree)); });

    EXPECT_EQ(dest.Extract(reader), ExtractOk);
    EXPECT_EQ(secondResult, ExtractOk);
    // BIG from the first import (it ended last), SMALL from the first too.
    EXPECT_EQ(dest.Contents(), kFirstTree);
}

TEST(TwoImportsIntoOneFolder, TwoThreadsEachEndWithWholeFiles) {
    const Bytes firstImage = ImageOf(kFirstTree);
    const Bytes secondImage = ImageOf(kSecondTree);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        WatchedDestination dest;
        ExtractResult results[2] = {ExtractCannotOpen, ExtractCannotOpen};
        std::thread first([&] { results[0] = dest.Extract(firstImage); });
        std::thread second([&] { results[1] = dest.Extract(secondImage); });
        first.join();
        second.join();
        EXPECT_EQ(results[0], ExtractOk);
        EXPECT_EQ(results[1], ExtractOk);
        // Each file whole, from one image or the other; no temporary files.
        const Tree contents = dest.Contents();
        ASSERT_EQ(contents.size(), 3u);
        for (const auto& [path, bytes] : contents) {
            EXPECT_TRUE(bytes == kFirstTree.at(path) || bytes == kSecondTree.at(path)) << path;
        }
    }
}

} // namespace
} // namespace quarrow::test
