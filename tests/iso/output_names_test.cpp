// Which records of an image become which files: names that start with a
// byte from 0x80 on, records that give one output name, and files recorded
// in several extents.

#include <gtest/gtest.h>

#include "case_name.h"
#include "extract_fixture.h"
#include "safe_name.h"

namespace quarrow::test {
namespace {

// A name as the file system gives it back: on Windows the bytes become
// UTF-16 on the way in (a Latin-1 byte its character) and UTF-8 on the way
// out; elsewhere they stay as they are.
std::string AsStored(const std::string& name) {
    std::string stored;
    Utf8FromNative(NativePath(name), stored);
    return stored;
}

struct NamedRecord {
    std::string identifier;
    bool directory; // a folder holds one file IN;1 with `data`
    Bytes data;
};

struct SameNameCase {
    const char* name;
    std::vector<NamedRecord> records; // in this order in the root directory
    std::vector<int> written;         // which records are extracted
};

Bytes Data(std::uint32_t seed) {
    return PatternBytes(100 + seed, seed);
}

// The first record that gives an output name wins; later ones are passed
// over, whatever kind they are, and the import still succeeds.
const SameNameCase kSameNameCases[] = {
    {"HighFirstByteIsKept", {{"\xC9" "CRAN.PCX;1", false, Data(1)}, {"\x80;1", false, Data(2)}}, {0, 1}},
    {"VersionAndEmptyExtension", {{"A;1", false, Data(1)}, {"A.;1", false, Data(2)}}, {0}},
    {"EmptyExtensionFirst", {{"A.;1", false, Data(1)}, {"A;1", false, Data(2)}}, {0}},
    {"LetterCase", {{"README.TXT;1", false, Data(1)}, {"readme.txt;1", false, Data(2)}, {"ReadMe.Txt", false, Data(3)}}, {0}},
    {"Latin1ByteAndItsUtf8", {{"A\xE9;1", false, Data(1)}, {"A\xC3\xA9;1", false, Data(2)}, {"a\xC3\x89;1", false, Data(3)}}, {0}},
    {"FileThenFolder", {{"D;1", false, Data(1)}, {"D", true, Data(2)}}, {0}},
    {"FolderThenFile", {{"D", true, Data(1)}, {"d;1", false, Data(2)}}, {0}},
    {"FolderThenFolder", {{"SUB", true, Data(1)}, {"sub", true, Data(2)}}, {0}},
    // Several versions, the highest first as on a mastered disc: ";1" alone
    // loses its suffix, so they do not meet.
    {"SeveralVersions", {{"A;3", false, Data(1)}, {"A;2", false, Data(2)}, {"A;1", false, Data(3)}}, {0, 1, 2}},
    {"SameNameInTwoForms", {{"B;2", false, Data(1)}, {"B;1", false, Data(2)}, {"b.;1", false, Data(3)}}, {0, 1}},
};

class SameOutputName : public ::testing::TestWithParam<SameNameCase> {};

TEST_P(SameOutputName, FirstRecordWinsAndNothingIsWrittenOverIt) {
    const SameNameCase& c = GetParam();
    HandImage image;
    std::vector<RecordSpec> root;
    for (const NamedRecord& record : c.records) {
        if (!record.directory) {
            root.push_back(image.File(record.identifier, record.data));
            continue;
        }
        const std::uint32_t folder = image.Allocate();
        image.Directory(folder, HandImage::kRoot, {image.File("IN;1", record.data)});
        root.push_back(HandImage::Dir(record.identifier, folder));
    }
    image.Directory(HandImage::kRoot, HandImage::kRoot, root);

    Tree expected;
    for (const int index : c.written) {
        const NamedRecord& record = c.records[static_cast<std::size_t>(index)];
        const std::string name = AsStored(*OutputNameFor(record.identifier, record.directory));
        if (record.directory) {
            expected[name + "/"] = {};
            expected[name + "/IN"] = record.data;
        } else {
            expected[name] = record.data;
        }
    }
    WatchedDestination dest;
    EXPECT_EQ(dest.Extract(image.Finish()), ExtractOk);
    EXPECT_EQ(dest.Contents(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameOutputName, ::testing::ValuesIn(kSameNameCases), CaseName());

// Files in several extents: every record but the last carries flag 0x80.
struct Part {
    std::string identifier;
    int extent;    // which piece of kPieces this record points at; -1: beyond the image
    bool more;     // flag 0x80
};

const Bytes kPieces[] = {PatternBytes(2 * kSector, 1), PatternBytes(kSector, 2), PatternBytes(777, 3),
                         PatternBytes(4 * kSector, 4)};

struct ExtentCase {
    const char* name;
    std::vector<Part> parts;
    Tree expected; // beside the file OK, which comes last
    ExtractResult result;
};

Bytes Joined(std::initializer_list<int> pieces) {
    Bytes joined;
    for (const int piece : pieces) {
        joined.insert(joined.end(), kPieces[piece].begin(), kPieces[piece].end());
    }
    return joined;
}

const ExtentCase kExtentCases[] = {
    {"ThreeExtentsInRecordOrder", {{"BIG;1", 3, true}, {"BIG;1", 0, true}, {"BIG;1", 2, false}}, {{"BIG", Joined({3, 0, 2})}}, ExtractOk},
    {"OneRecordWithoutTheFlag", {{"ONE;1", 1, false}}, {{"ONE", Joined({1})}}, ExtractOk},
    {"TwoFilesOneAfterTheOther",
     {{"A;1", 0, true}, {"A;1", 1, false}, {"B;1", 2, true}, {"B;1", 3, false}},
     {{"A", Joined({0, 1})}, {"B", Joined({2, 3})}},
     ExtractOk},
    // Never a part of a file under its name and success.
    {"LastRecordMissing", {{"CUT;1", 0, true}, {"CUT;1", 1, true}}, {}, ExtractBadDirectory},
    {"AnotherFileInterrupts", {{"CUT;1", 0, true}, {"OTHER;1", 2, false}, {"CUT;1", 1, false}},
     {{"OTHER", Joined({2})}}, ExtractBadDirectory},
    {"AFolderInterrupts", {{"CUT;1", 0, true}, {"CUT", 1, false}}, {}, ExtractBadDirectory},
    {"AnExtentBeyondTheImage", {{"FAR;1", 0, true}, {"FAR;1", -1, true}, {"FAR;1", 1, false}}, {}, ExtractImageTruncated},
};

class SeveralExtents : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(SeveralExtents, MakeOneWholeFileOrNone) {
    const ExtentCase& c = GetParam();
    HandImage image;
    std::vector<RecordSpec> pieces;
    for (const Bytes& piece : kPieces) pieces.push_back(image.File("", piece));
    const Bytes ok = PatternBytes(50, 9);
    std::vector<RecordSpec> root;
    for (const Part& part : c.parts) {
        RecordSpec record = part.extent < 0 ? RecordSpec{"", 500000, kSector, false, {}, {}}
                                            : pieces[static_cast<std::size_t>(part.extent)];
        record.identifier = part.identifier;
        record.moreExtents = part.more;
        record.directory = part.identifier.find(';') == std::string::npos;
        root.push_back(record);
    }
    root.push_back(image.File("OK;1", ok));
    image.Directory(HandImage::kRoot, HandImage::kRoot, root);

    Tree expected = c.expected;
    expected["OK"] = ok;
    std::vector<Progress> reports;
    ExtractOptions options;
    options.progress = [&reports](const Progress& progress) { reports.push_back(progress); };
    WatchedDestination dest;
    EXPECT_EQ(dest.Extract(image.Finish(), AcceptAll, options), c.result);
    EXPECT_EQ(dest.Contents(), expected);
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.back().done, reports.back().total);
    if (c.result == ExtractOk) {
        std::uint64_t total = 0;
        for (const auto& [path, bytes] : expected) total += bytes.size();
        EXPECT_EQ(reports.back().total, total);
        EXPECT_EQ(reports.back().done, total);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SeveralExtents, ::testing::ValuesIn(kExtentCases), CaseName());

} // namespace
} // namespace quarrow::test
