// The System Use entries of a record: the SP entry that declares them, the
// skip it sets, and the continuation areas CE entries chain, bounded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "image_writer.h"
#include "iso_records.h"
#include "memory_reader.h"
#include "system_use.h"

namespace quarrow::test {
namespace {

// Takes the data as text, so that a case's entries read like the strings WalkEntries gives back.
Bytes Entry(const std::string& signature, const std::string& data = {}) {
    return ImageWriter::SystemUseEntry(signature, Bytes(data.begin(), data.end()));
}

// Entries offered before a failure stay in the list, so a case can check how far the walk came as
// well as how it ended.
struct Walked {
    SystemUseStatus status;
    std::vector<std::string> entries; // signature, then the data as text
};

// Runs the walk over one field, with the image there only for continuation areas, and flattens
// each entry to a string: NM with ABC becomes NMABC.
Walked WalkEntries(const Bytes& image, const Bytes& field, std::uint8_t skip = 0) {
    MemoryReader reader(image);
    Walked walked;
    walked.status = ForEachSystemUseEntry(reader, field, skip, [&walked](const SystemUseEntry& entry) {
        walked.entries.push_back(std::string(entry.signature) + std::string(entry.data.begin(), entry.data.end()));
    });
    return walked;
}

// Sector 20 of the image holds continuation areas: one at 0 and one at 100.
Bytes ImageWithAreas(const Bytes& atZero, const Bytes& atHundred) {
    // Reserving 21 sectors makes 20 the last one, so a continuation at sector 21 is the first past
    // the image. The area at 0 must stay under 100 bytes, or the second would overwrite its end.
    ImageWriter writer;
    writer.Reserve(21);
    writer.PutBytes(20 * kSector, atZero);
    writer.PutBytes(20 * kSector + 100, atHundred);
    return writer.Plain();
}

// The field is what the record itself holds; the image matters only where a CE entry leads into
// it.
struct AreaCase {
    const char* name;
    Bytes image;
    Bytes field;
    std::uint8_t skip;
    SystemUseStatus status;
    std::vector<std::string> entries;
};

std::vector<AreaCase> AreaCases() {
    const Bytes plain = ImageWithAreas({}, {});
    // Each length must match its area exactly: at 0, PN with three bytes (7) and the CE entry (28)
    // make 35; at 100, NM with four bytes (8) and RE (4) make 12.
    const Bytes chained = ImageWithAreas(Join({Entry("PN", "dev"), ImageWriter::ContinuationEntry(20, 100, 12)}),
                                         Join({Entry("NM", "LONG"), Entry("RE")}));
    // TF with one byte (5) and the CE entry (28) make the 33 bytes that the entry names, so the
    // area leads back to itself whole.
    const Bytes loop = ImageWithAreas(Join({Entry("TF", "t"), ImageWriter::ContinuationEntry(20, 0, 33)}), {});
    // PX with one byte is sound and takes 5 bytes; the SL after it gives its length as 2, less
    // than its four-byte header. Together they fill the 9 bytes the case names.
    const Bytes broken = ImageWithAreas(Join({Entry("PX", "p"), Bytes{'S', 'L', 2, 1}}), {});
    // ST, zero padding or a tail under four bytes ends a field with Ok; CE and ST themselves are
    // never offered. A continuation must end within its sector: 2000 + 48 = 2048 just fits, so
    // sector 0x1FFFFF fails only for lying outside the image, while 2000 + 49 is Malformed. A loop
    // is cut off after kMaxContinuationAreas areas, each having offered its TF once.
    return {
        {"EntriesInOrder", plain, Join({Entry("RR", "x"), Entry("NM", "ABC"), Entry("TF")}), 0, SystemUseStatus::Ok,
         {"RRx", "NMABC", "TF"}},
        {"SkipBytesFirst", plain, Join({Bytes(3, 0xEE), Entry("CL", "c")}), 3, SystemUseStatus::Ok, {"CLc"}},
        {"SkipLongerThanField", plain, Entry("CL"), 200, SystemUseStatus::Ok, {}},
        {"StEndsTheField", plain, Join({Entry("PL"), Entry("ST"), Entry("CL")}), 0, SystemUseStatus::Ok, {"PL"}},
        {"ZeroPaddingEnds", plain, Join({Entry("PL"), Bytes(5, 0)}), 0, SystemUseStatus::Ok, {"PL"}},
        {"ShortTailEnds", plain, Join({Entry("PL"), Bytes{'Z', 'F', 9}}), 0, SystemUseStatus::Ok, {"PL"}},
        {"EntryShorterThanHeader", plain, Join({Entry("PL"), Bytes{'C', 'L', 3, 1}}), 0, SystemUseStatus::Malformed,
         {"PL"}},
        {"EntryPastTheField", plain, Join({Entry("PL"), Bytes{'C', 'L', 40, 1, 0}}), 0, SystemUseStatus::Malformed,
         {"PL"}},
        {"ContinuationsChain", chained, Join({Entry("PX", "p"), ImageWriter::ContinuationEntry(20, 0, 35)}), 0,
         SystemUseStatus::Ok, {"PXp", "PNdev", "NMLONG", "RE"}},
        {"ContinuationLoop", loop, ImageWriter::ContinuationEntry(20, 0, 33), 0, SystemUseStatus::Malformed,
         std::vector<std::string>(kMaxContinuationAreas, "TFt")},
        {"ContinuationPastTheImage", plain, Join({Entry("PL"), ImageWriter::ContinuationEntry(21, 0, 10)}), 0,
         SystemUseStatus::OutsideImage, {"PL"}},
        {"ContinuationPastThe4GiBSpace", plain, ImageWriter::ContinuationEntry(0x1FFFFF, 2000, 48), 0,
         SystemUseStatus::OutsideImage, {}},
        {"ContinuationOutOfItsSector", plain, ImageWriter::ContinuationEntry(20, 2000, 49), 0,
         SystemUseStatus::Malformed, {}},
        {"ContinuationOffsetPastSector", plain, ImageWriter::ContinuationEntry(20, 2048, 0), 0,
         SystemUseStatus::Malformed, {}},
        {"TwoContinuations", plain,
         Join({ImageWriter::ContinuationEntry(20, 0, 4), ImageWriter::ContinuationEntry(20, 0, 4)}), 0,
         SystemUseStatus::Malformed, {}},
        {"ContinuationTooShort", plain, Entry("CE", "12345678"), 0, SystemUseStatus::Malformed, {}},
        {"EmptyContinuation", plain, Join({Entry("PL"), ImageWriter::ContinuationEntry(20, 0, 0)}), 0,
         SystemUseStatus::Ok, {"PL"}},
        {"BrokenEntryInContinuation", broken, ImageWriter::ContinuationEntry(20, 0, 9), 0, SystemUseStatus::Malformed,
         {"PXp"}},
    };
}

class SystemUseAreas : public ::testing::TestWithParam<AreaCase> {};

// The status alone is not enough: sound entries ahead of a broken one must still be offered, in
// order.
TEST_P(SystemUseAreas, OfferWhatIsSoundAndSayWhatIsNot) {
    const AreaCase& c = GetParam();
    const Walked walked = WalkEntries(c.image, c.field, c.skip);
    EXPECT_EQ(walked.status, c.status);
    EXPECT_EQ(walked.entries, c.entries);
}

INSTANTIATE_TEST_SUITE_P(Fields, SystemUseAreas, ::testing::ValuesIn(AreaCases()), CaseName());

// The result is optional because a skip of 0 is a valid declaration, while no value means the
// image declares no entries at all.
TEST(SystemUse, SharingProtocolDeclaresTheEntriesAndTheirSkip) {
    EXPECT_EQ(SharingProtocolSkip(ImageWriter::SharingProtocolEntry()), std::uint8_t{0});
    // Entries after SP do not disturb the result.
    EXPECT_EQ(SharingProtocolSkip(Join({ImageWriter::SharingProtocolEntry(14), Entry("RR")})), std::uint8_t{14});
    EXPECT_EQ(SharingProtocolSkip({}), std::nullopt);
    // A sound entry that is not SP declares nothing.
    EXPECT_EQ(SharingProtocolSkip(Entry("RR", "abc")), std::nullopt);
    EXPECT_EQ(SharingProtocolSkip(Entry("SP", "\xBE\xEE\x00")), std::nullopt);
    // The length says 7 but the field ends after 6 bytes, just where the skip count would be.
    EXPECT_EQ(SharingProtocolSkip(Bytes{'S', 'P', 7, 1, 0xBE, 0xEF}), std::nullopt);
}

TEST(SystemUse, FieldFollowsTheIdentifierAndItsPadding) {
    // One identifier of odd and one of even length. After the 33 fixed bytes, A;1 ends at 36 and
    // needs no padding; AB;1 ends at 37, so a padding byte moves the field to 38.
    for (const std::string identifier : {"A;1", "AB;1"}) {
        RecordSpec spec{identifier, 30, 10, false, {}, {}};
        spec.systemUse = Entry("NM", "name");
        const Bytes bytes = ImageWriter::EncodeRecord(spec);
        DirectoryRecord record;
        ASSERT_EQ(DecodeDirectoryRecord(bytes.data(), static_cast<std::uint32_t>(bytes.size()), record),
                  RecordStatus::Record);
        // A decoder that forgot the padding would start the field of AB;1 one byte early and fail
        // here.
        EXPECT_EQ(Bytes(record.systemUse.begin(), record.systemUse.end()), spec.systemUse) << identifier;
    }
    // Without entries the padding byte after an even-length identifier is all that follows, and it
    // must not count as System Use.
    const Bytes bare = ImageWriter::EncodeRecord({"AB;1", 30, 10, false, {}, {}});
    DirectoryRecord record;
    ASSERT_EQ(DecodeDirectoryRecord(bare.data(), static_cast<std::uint32_t>(bare.size()), record), RecordStatus::Record);
    EXPECT_TRUE(record.systemUse.empty());
}

} // namespace
} // namespace quarrow::test
