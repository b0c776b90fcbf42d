// A range of a file copied by the kernel into an output file: exactly the
// bytes asked for, from where they were asked, and where the kernel cannot
// go on it stops short and says how far it came, so that the caller's copy
// through memory carries on at the right byte of the output.

#include <gtest/gtest.h>

#include <cstdio>

#include "case_name.h"
#include "image_writer.h"
#include "kernel_copy.h"
#include "native_file.h"
#include "output_file.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

constexpr std::size_t kChunk = 4096;

struct RangeCase {
    const char* name;
    std::uint64_t position;
    std::uint64_t length;
    std::uint64_t held; // what the input holds of it
};

const RangeCase kRanges[] = {
    {"FromTheMiddleOverSeveralChunks", 1000, 3 * kChunk + 5, 3 * kChunk + 5},
    {"ToTheEnd", 10000, 6000, 6000},
    {"PastTheEnd", 10000, 9000, 6000},
    {"FromTheEnd", 16000, 100, 0},
};

class CopyRangeInKernelCases : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CopyRangeInKernelCases, CopiesTheRangeOrSaysHowFarItCame) {
    const RangeCase& c = GetParam();
    ScratchDir scratch;
    const Bytes input = PatternBytes(16000, 3);
    WriteBytes(scratch / "in", input);
    std::FILE* in = OpenFile(scratch / "in", "rb");
    ASSERT_NE(in, nullptr);

    OutputFile output;
    ASSERT_TRUE(output.Open(scratch / "out"));
    const unsigned char before[] = {'a', 'b'};
    ASSERT_TRUE(output.Write(before, sizeof before));
    std::uint64_t told = 0;
    const KernelRangeCopy copied = CopyRangeInKernel(
        in, c.position, c.length, output.Descriptor(), kChunk, [] { return false; },
        [&told](std::uint64_t bytes) { told += bytes; });
    std::fclose(in);
    // Where the system has no such copy nothing is copied, and the caller's
    // own copy does it all.
    EXPECT_TRUE(copied.copied == c.held || copied.copied == 0) << copied.copied;
    EXPECT_FALSE(copied.stopped);
    EXPECT_EQ(told, copied.copied);
    // Written on after the kernel's bytes, not over them.
    const unsigned char after[] = {'y', 'z'};
    ASSERT_TRUE(output.Write(after, sizeof after));
    ASSERT_TRUE(output.Commit());

    Bytes expected(before, before + sizeof before);
    expected.insert(expected.end(), input.begin() + static_cast<std::ptrdiff_t>(c.position),
                    input.begin() + static_cast<std::ptrdiff_t>(c.position + copied.copied));
    expected.insert(expected.end(), after, after + sizeof after);
    EXPECT_EQ(ReadBytes(scratch / "out"), expected);
}

INSTANTIATE_TEST_SUITE_P(Ranges, CopyRangeInKernelCases, ::testing::ValuesIn(kRanges),
                         CaseName());

TEST(CopyRangeInKernel, AStopRequestEndsItBetweenChunks) {
    ScratchDir scratch;
    WriteBytes(scratch / "in", PatternBytes(4 * kChunk, 5));
    std::FILE* in = OpenFile(scratch / "in", "rb");
    ASSERT_NE(in, nullptr);
    OutputFile output;
    ASSERT_TRUE(output.Open(scratch / "out"));
    int asked = 0;
    const KernelRangeCopy copied = CopyRangeInKernel(
        in, 0, 4 * kChunk, output.Descriptor(), kChunk, [&asked] { return ++asked > 2; }, [](std::uint64_t) {});
    std::fclose(in);
#ifdef __linux__
    EXPECT_TRUE(copied.stopped);
    EXPECT_LE(copied.copied, 2 * kChunk);
#else
    EXPECT_EQ(copied.copied, 0u);
#endif
}

} // namespace
} // namespace quarrow::test
