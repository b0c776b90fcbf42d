// Rock Ridge entries as the walk meets them in hand-laid images: a folder
// relocated under RR_MOVED is found through its CL at its true place with
// the guards of any folder, links and devices are passed over and named,
// and System Use fields that break off or loop are refused, never guessed.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "byte_order.h"
#include "case_name.h"
#include "extract_fixture.h"
#include "tree_walker.h"

namespace quarrow::test {
namespace {

// Puts the parts back to back with nothing between them, so a System Use field can be laid out
// byte by byte.
Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A sector number in both byte orders, as ISO 9660 stores it: bytes 0 to 3 little-endian, 4 to 7
// big-endian. Sector 0x12345678 becomes 78 56 34 12 12 34 56 78.
Bytes Location(std::uint32_t sector) {
    Bytes both(8, 0);
    for (int i = 0; i < 4; ++i) {
        both[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sector >> (8 * i));
        both[static_cast<std::size_t>(7 - i)] = static_cast<std::uint8_t>(sector >> (8 * i));
    }
    return both;
}

// Eight bytes of location after a four-byte header make this entry 12 bytes long, the length
// ChildLinkInAContinuation gives its area.
Bytes ChildLink(std::uint32_t sector) {
    return ImageWriter::SystemUseEntry("CL", Location(sector));
}

// Replaces the whole field and does not append, so skip bytes and entries must come joined in one
// call.
RecordSpec WithSystemUse(RecordSpec record, Bytes systemUse) {
    record.systemUse = std::move(systemUse);
    return record;
}

// The placeholder genisoimage leaves where it moved a folder away: a file
// of size 0 with a CL entry.
RecordSpec Placeholder(const std::string& name, std::uint32_t target, std::uint8_t skip = 0) {
    // The skip bytes are 0xEE, not zero, so that ignoring them shows: with a skip of 5, a walk
    // from byte 0 would read a length of 238 in a field of 17 bytes.
    return WithSystemUse({name, 0, 0, false, {}, {}}, Join({Bytes(skip, 0xEE), ChildLink(target)}));
}

// Both files are longer than one sector and end inside their second, and their seeds differ, so a
// cut or swapped file shows.
const Bytes kA = PatternBytes(3000, 1);
const Bytes kIn = PatternBytes(2500, 2);

// One image and what its extraction must give. The extras run while BuildImage lays out the image,
// once the sectors they may link to are known.
struct RockRidgeCase {
    const char* name;
    // Adds records to DATA (at sector data) beside A;1; may add folders.
    // moved: the sector of the relocated folder.
    std::function<std::vector<RecordSpec>(HandImage&, std::uint32_t data, std::uint32_t moved)> extras;
    // Added to what the test expects of every image: DATA with A, and RR_MOVED.
    Tree extraExpected;
    ExtractResult result;
    std::vector<std::string> notAFile; // as the extraction names them
    // BuildImage applies this to SP and to the record of MOVED only; extras must put the same
    // number of bytes before their own entries.
    std::uint8_t skip = 0;             // SP's skip count
    bool sharingProtocol = true;       // the root's "." begins with SP
};

// root: DATA { A;1, extras }, RR_MOVED { MOVED (RE) { IN;1 } }
Bytes BuildImage(const RockRidgeCase& c) {
    HandImage image;
    // All three sectors are taken before any folder is written, because the records refer to
    // folders that are laid down later.
    const std::uint32_t data = image.Allocate();
    const std::uint32_t rrMoved = image.Allocate();
    const std::uint32_t moved = image.Allocate();
    std::vector<RecordSpec> records{image.File("A;1", kA)};
    // Extras may allocate and write areas of their own, so they run before DATA, whose records
    // they supply, is written.
    for (const RecordSpec& record : c.extras(image, data, moved)) records.push_back(record);
    image.Directory(moved, rrMoved, {image.File("IN;1", kIn)});
    // RE marks MOVED as relocated: the walk passes it over here and reaches it through a CL.
    // Without SP the mark does not count and MOVED is extracted in place.
    image.Directory(rrMoved, HandImage::kRoot,
                    {WithSystemUse(HandImage::Dir("MOVED", moved),
                                   Join({Bytes(c.skip, 0xEE), ImageWriter::SystemUseEntry("RE", {})}))});
    image.Directory(data, HandImage::kRoot, records);
    // SP goes into the root's own record and speaks for the whole image; with an empty field
    // there, the CL and RE entries elsewhere are ignored.
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data), HandImage::Dir("RR_MOVED", rrMoved)},
                    c.sharingProtocol ? ImageWriter::SharingProtocolEntry(c.skip) : Bytes{});
    return image.Finish();
}

std::vector<RockRidgeCase> Cases() {
    const Bytes empty;
    // A record of size 0 whose extent lies far past the end of the image. The lambdas below
    // capture this helper by value, since they run after Cases() has returned.
    const auto far = [](const std::string& name, Bytes systemUse) {
        return WithSystemUse({name, 0xFFFFFFF0, 0, false, {}, {}}, std::move(systemUse));
    };
    // The relocated folder appears under the placeholder's name, DEEP, and not as RR_MOVED/MOVED.
    const Tree followed{{"DATA/DEEP/", {}}, {"DATA/DEEP/IN", kIn}};
    // A location outside the image gives ExtractImageTruncated; a loop, a second link to one
    // folder or a malformed entry gives ExtractBadDirectory. Sector 0x200000 times 2048 is exactly
    // 4 GiB, which would wrap to offset 0 in 32 bits.
    return {
        {"ChildLinkFollowed", [](HandImage&, std::uint32_t, std::uint32_t moved) { return std::vector<RecordSpec>{Placeholder("DEEP", moved)}; },
         followed, ExtractOk, {}},
        {"ChildLinkAfterTheSkip",
         [](HandImage&, std::uint32_t, std::uint32_t moved) { return std::vector<RecordSpec>{Placeholder("DEEP", moved, 5)}; }, followed,
         ExtractOk, {}, 5},
        // Without SP the bytes are nobody's entries: the record is the empty file it says.
        {"NoEntriesWithoutSharingProtocol",
         [](HandImage&, std::uint32_t, std::uint32_t moved) { return std::vector<RecordSpec>{Placeholder("DEEP", moved)}; },
         {{"DATA/DEEP", {}}, {"RR_MOVED/MOVED/", {}}, {"RR_MOVED/MOVED/IN", kIn}}, ExtractOk, {}, 0, false},
        {"ChildLinkTwiceToOneFolder",
         [](HandImage&, std::uint32_t, std::uint32_t moved) {
             // The first link wins: DEEP is extracted in full, AGAIN is refused, and the result
             // reports the refusal.
             return std::vector<RecordSpec>{Placeholder("DEEP", moved), Placeholder("AGAIN", moved)};
         },
         followed, ExtractBadDirectory, {}},
        {"ChildLinkLoopToItsParent",
         [](HandImage&, std::uint32_t data, std::uint32_t) { return std::vector<RecordSpec>{Placeholder("LOOP", data)}; }, {},
         ExtractBadDirectory, {}},
        {"ChildLinkLoopToTheRoot",
         [](HandImage&, std::uint32_t, std::uint32_t) { return std::vector<RecordSpec>{Placeholder("LOOP", HandImage::kRoot)}; }, {},
         ExtractBadDirectory, {}},
        {"ChildLinkPastTheImage",
         [](HandImage&, std::uint32_t, std::uint32_t) { return std::vector<RecordSpec>{Placeholder("GONE", 100000)}; }, {},
         ExtractImageTruncated, {}},
        {"ChildLinkBeyond4GiB",
         [](HandImage&, std::uint32_t, std::uint32_t) { return std::vector<RecordSpec>{Placeholder("FAR", 0x200000)}; }, {},
         ExtractImageTruncated, {}},
        {"ChildLinkToFileData",
         [](HandImage& image, std::uint32_t, std::uint32_t) {
             // Only the location of B;1 is used. Its record never enters DATA, so no file B is
             // expected, and the link leads to pattern bytes instead of a directory.
             return std::vector<RecordSpec>{Placeholder("NOTDIR", image.File("B;1", PatternBytes(4000, 3)).location)};
         },
         {}, ExtractBadDirectory, {}},
        {"ChildLinkTooShort",
         [](HandImage&, std::uint32_t, std::uint32_t) {
             // Three bytes of data cannot hold the eight-byte location.
             return std::vector<RecordSpec>{
                 WithSystemUse({"SHORT", 0, 0, false, {}, {}}, ImageWriter::SystemUseEntry("CL", {1, 2, 3}))};
         },
         {}, ExtractBadDirectory, {}},
        {"ContinuationPastTheImage",
         [](HandImage& image, std::uint32_t, std::uint32_t) {
             // The data of B;1 is sound, yet B is not extracted, because its entries cannot be
             // read to the end.
             return std::vector<RecordSpec>{
                 WithSystemUse(image.File("B;1", PatternBytes(10, 4)), ImageWriter::ContinuationEntry(100000, 0, 40))};
         },
         {}, ExtractImageTruncated, {}},
        {"ContinuationLoop",
         [](HandImage& image, std::uint32_t, std::uint32_t) {
             const std::uint32_t area = image.Allocate();
             // The area holds nothing but a 28-byte CE entry that points back at the area itself,
             // so following it never reaches an end.
             image.Writer().PutBytes(area * kSector, ImageWriter::ContinuationEntry(area, 0, 28));
             return std::vector<RecordSpec>{
                 WithSystemUse(image.File("B;1", PatternBytes(10, 4)), ImageWriter::ContinuationEntry(area, 0, 28))};
         },
         {}, ExtractBadDirectory, {}},
        {"ChildLinkInAContinuation",
         [](HandImage& image, std::uint32_t, std::uint32_t moved) {
             const std::uint32_t area = image.Allocate();
             // The link starts at byte 300 of the area, so the offset in the CE entry has to be
             // honoured, not just its sector.
             image.Writer().PutBytes(area * kSector + 300, ChildLink(moved));
             return std::vector<RecordSpec>{
                 WithSystemUse({"DEEP", 0, 0, false, {}, {}}, ImageWriter::ContinuationEntry(area, 300, 12))};
         },
         followed, ExtractOk, {}},
        {"EntryBreaksOff",
         [](HandImage& image, std::uint32_t, std::uint32_t) {
             // The third byte is the entry's length; 2 is less than the four bytes of the header
             // itself.
             return std::vector<RecordSpec>{WithSystemUse(image.File("B;1", PatternBytes(10, 4)), Bytes{'P', 'X', 2, 1})};
         },
         {}, ExtractBadDirectory, {}},
        // bsdtar writes these: no data, an extent past the end.
        {"LinkAndDevicePassedOver",
         [far](HandImage&, std::uint32_t, std::uint32_t) {
             // Both are reported by their raw identifiers, with full stop and version, and the
             // import still succeeds.
             return std::vector<RecordSpec>{far("LINK.;1", ImageWriter::SystemUseEntry("SL", {0, 2, 0, 1, 'A'})),
                                            far("TTY;1", ImageWriter::SystemUseEntry("PN", Join({Location(0), Location(4)})))};
         },
         {}, ExtractOk, {"DATA/LINK.;1", "DATA/TTY;1"}},
        {"EmptyFilesWithExtentsPastTheEnd",
         [far, empty](HandImage&, std::uint32_t, std::uint32_t) {
             // Neither record has entries that make it a link or device, so size 0 makes it an
             // empty file and its extent does not matter.
             return std::vector<RecordSpec>{far("EMPTY;1", empty), {"ZERO;1", 0x200000, 0, false, {}, {}}};
         },
         {{"DATA/EMPTY", {}}, {"DATA/ZERO", {}}}, ExtractOk, {}},
        {"EmptyFilesWithoutRockRidge",
         [far, empty](HandImage&, std::uint32_t, std::uint32_t) { return std::vector<RecordSpec>{far("EMPTY;1", empty)}; },
         {{"DATA/EMPTY", {}}, {"RR_MOVED/MOVED/", {}}, {"RR_MOVED/MOVED/IN", kIn}}, ExtractOk, {}, 0, false},
    };
}

class RockRidgeImage : public ::testing::TestWithParam<RockRidgeCase> {};

// Builds the image of one case, extracts it with both callbacks set, and compares result, files
// and reported names.
TEST_P(RockRidgeImage, WalksTheTrueTreeOrRefusesWhatBreaks) {
    const RockRidgeCase& c = GetParam();
    const Bytes plain = BuildImage(c);

    WatchedDestination dest;
    std::vector<std::string> notAFile;
    ExtractOptions options;
    // Although the tree is walked twice, a passed-over record must be reported once; a report from
    // each walk would double the list.
    options.notAFile = [&notAFile](const std::string& path) { notAFile.push_back(path); };
    // With progress on the tree is walked twice: both walks must agree.
    Progress last;
    options.progress = [&last](const Progress& progress) { last = progress; };
    const ExtractResult result = dest.Extract(plain, AcceptAll, options);
    EXPECT_EQ(result, c.result);
    // This holds for refused images too: what the second walk refuses must not have been counted
    // in the total by the first.
    EXPECT_EQ(last.done, last.total);

    // Expected even when the result is an error: one bad record in DATA costs neither A beside it
    // nor RR_MOVED after it.
    Tree expected{{"DATA/", {}}, {"DATA/A", kA}, {"RR_MOVED/", {}}};
    expected.insert(c.extraExpected.begin(), c.extraExpected.end());
    EXPECT_EQ(dest.Contents(), expected);
    EXPECT_TRUE(dest.OutsideUnchanged());
    EXPECT_EQ(notAFile, c.notAFile);
}

INSTANTIATE_TEST_SUITE_P(Cases, RockRidgeImage, ::testing::ValuesIn(Cases()), CaseName());

} // namespace
} // namespace quarrow::test
