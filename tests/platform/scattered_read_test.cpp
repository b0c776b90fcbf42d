// A scattered read: each kept piece gets the file's bytes at its place in
// the run, passed-over bytes go nowhere, and a file that ends inside the
// run fills the pieces before its end and touches none behind it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "case_name.h"
#include "image_writer.h"
#include "native_file.h"
#include "scattered_read.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

constexpr std::uint8_t kUntouched = 0xA5;

// A run of `pieces` pairs, each `kept` bytes to keep then `skipped` to pass
// over, read from `position` in a file of `fileSize` pattern bytes.
struct ScatterCase {
    const char* name;
    std::size_t fileSize;
    std::uint64_t position;
    std::size_t pieces;
    std::size_t kept;
    std::size_t skipped;
};

const ScatterCase kScatterCases[] = {
    // More pieces than one system call takes.
    {"ManyPiecesInSeveralCalls", 10000, 0, 3000, 2, 1},
    {"FromAPositionInsideTheFile", 10000, 777, 100, 20, 7},
    // 66 pairs of 15 bytes end at 990: the file ends 5 bytes into a kept piece.
    {"FileEndingInsideAKeptPiece", 995, 0, 100, 10, 5},
    // ... and 3 bytes into the piece passed over behind the 67th kept one.
    {"FileEndingInsideASkippedPiece", 1008, 0, 100, 10, 5},
    {"FileEndingAtAPieceBoundary", 990, 0, 100, 10, 5},
    {"StartingAtTheEnd", 1000, 1000, 10, 10, 5},
    {"StartingPastTheEnd", 1000, 5000, 10, 10, 5},
    {"NothingPassedOver", 5000, 3, 400, 10, 0},
};

class ScatteredReadCases : public ::testing::TestWithParam<ScatterCase> {};

TEST_P(ScatteredReadCases, KeptPiecesGetTheirBytesAndNothingElseIsWritten) {
    const ScatterCase& c = GetParam();
    ScratchDir dir("quarrow-scatter");
    const Bytes file = PatternBytes(c.fileSize, 3);
    WriteBytes(dir / "image", file);

    // The kept pieces lie one after another in out, with room behind them
    // that must stay untouched.
    Bytes out(c.pieces * c.kept + 64, kUntouched);
    ScatteredRead read;
    for (std::size_t i = 0; i < c.pieces; ++i) {
        read.Keep(out.data() + i * c.kept, c.kept);
        read.Skip(c.skipped);
    }

    // What the file holds at each kept place, up to the first kept piece it
    // does not fill.
    Bytes expected;
    for (std::size_t i = 0; i < c.pieces; ++i) {
        const std::uint64_t at = c.position + i * (c.kept + c.skipped);
        std::size_t present = 0;
        while (present < c.kept && at + present < c.fileSize) {
            expected.push_back(file[static_cast<std::size_t>(at + present)]);
            ++present;
        }
        if (present < c.kept) break;
    }

    std::FILE* image = OpenFile(dir / "image", "rb");
    ASSERT_NE(image, nullptr);
    const std::size_t got = read.ReadFrom(image, c.position);
    std::fclose(image);
    ASSERT_EQ(got, expected.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got)), expected);
    for (std::size_t i = got; i < out.size(); ++i) {
        if (out[i] != kUntouched) {
            ADD_FAILURE() << "byte " << i << " past the " << got << " read was written";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ScatteredReadCases, ::testing::ValuesIn(kScatterCases), CaseName());

TEST(ScatteredRead, ForgetsItsPiecesAfterARead) {
    ScratchDir dir("quarrow-scatter");
    const Bytes file = PatternBytes(100, 5);
    WriteBytes(dir / "image", file);
    std::FILE* image = OpenFile(dir / "image", "rb");
    ASSERT_NE(image, nullptr);
    ScatteredRead read;
    Bytes first(10, kUntouched);
    read.Keep(first.data(), first.size());
    EXPECT_EQ(read.ReadFrom(image, 0), 10u);

    Bytes second(4, kUntouched);
    read.Skip(2);
    read.Keep(second.data(), second.size());
    first.assign(first.size(), kUntouched);
    EXPECT_EQ(read.ReadFrom(image, 50), 4u);
    std::fclose(image);
    EXPECT_EQ(second, Bytes(file.begin() + 52, file.begin() + 56));
    EXPECT_EQ(first, Bytes(10, kUntouched));
}

} // namespace
} // namespace quarrow::test
