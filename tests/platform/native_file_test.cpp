// Reading an image file by position: a raw image of a full disc reaches
// past 4 GiB, and a cut-short one ends inside a read. And opening it: only
// what ends is opened for reading.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "case_name.h"
#include "native_file.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

constexpr std::uint64_t kBeyond4GiB = (std::uint64_t{1} << 32) + 10;
constexpr std::uint64_t kFileSize = kBeyond4GiB + 100; // sparse: only the marks take room

struct ReadAtCase {
    const char* name;
    std::uint64_t position;
    std::size_t count;
    std::string expected; // what lands in the buffer
};

const ReadAtCase kReadAtCases[] = {
    {"AtTheStart", 0, 5, "first"},
    {"Beyond4GiB", kBeyond4GiB, 6, "beyond"},
    {"RunningPastTheEnd", kFileSize - 4, 10, std::string("end") + '\0'},
    {"AtTheEnd", kFileSize, 10, ""},
    {"PastTheEnd", kFileSize + 4096, 10, ""},
};

class ReadFileAtCases : public ::testing::TestWithParam<ReadAtCase> {};

TEST_P(ReadFileAtCases, GivesTheBytesThereAndNoMore) {
    ScratchDir dir("quarrow-read-at");
    const std::string path = dir / "image.bin";
    {
        std::FILE* out = OpenFile(path, "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite("first", 1, 5, out), 5u);
        ASSERT_TRUE(SeekFile(out, kBeyond4GiB));
        ASSERT_EQ(std::fwrite("beyond", 1, 6, out), 6u);
        ASSERT_TRUE(SeekFile(out, kFileSize - 4));
        ASSERT_EQ(std::fwrite("end", 1, 4, out), 4u); // with its terminating zero
        ASSERT_EQ(std::fclose(out), 0);
    }
    std::FILE* file = OpenFile(path, "rb");
    ASSERT_NE(file, nullptr);
    // A stream read first: the positional read goes by its own position.
    char first[2];
    ASSERT_EQ(std::fread(first, 1, sizeof first, file), sizeof first);

    const ReadAtCase& c = GetParam();
    std::vector<char> buffer(c.count, '#');
    const std::size_t got = ReadFileAt(file, c.position, buffer.data(), c.count);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer.data(), got), c.expected);
    // Bytes beyond what was read are left as they were.
    for (std::size_t i = got; i < c.count; ++i) EXPECT_EQ(buffer[i], '#') << i;
}

INSTANTIATE_TEST_SUITE_P(Positions, ReadFileAtCases, ::testing::ValuesIn(kReadAtCases), CaseName());

// OpenFile's own guard: a FIFO would keep the reader waiting for a writer,
// and a character device never ends. Its callers look at the path first, so
// only a direct open reaches the guard.
#ifndef _WIN32
struct OpenCase {
    const char* name;
    std::string (*place)(const ScratchDir& dir); // what to open
    bool opens;
};

std::string RegularFile(const ScratchDir& dir) {
    WriteBytes(dir / "image.bin", PatternBytes(100));
    return dir / "image.bin";
}

std::string Fifo(const ScratchDir& dir) {
    const std::string path = dir / "image.fifo";
    if (mkfifo(path.c_str(), 0644) != 0) ADD_FAILURE() << "cannot make " << path;
    return path;
}

std::string CharacterDevice(const ScratchDir&) {
    return "/dev/zero";
}

const OpenCase kOpenCases[] = {
    {"RegularFile", RegularFile, true},
    {"Fifo", Fifo, false},
    {"CharacterDevice", CharacterDevice, false},
};

class OpenFileForReading : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFileForReading, OpensOnlyARegularFile) {
    ScratchDir dir("quarrow-open");
    const std::string path = GetParam().place(dir);
    std::FILE* file = OpenFile(path, "rb");
    EXPECT_EQ(file != nullptr, GetParam().opens) << path;
    if (file != nullptr) std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenFileForReading, ::testing::ValuesIn(kOpenCases), CaseName());
#else
TEST(OpenFileForReading, OpensOnlyARegularFile) {
    GTEST_SKIP() << "Windows has no FIFO or /dev/zero to open by name";
}
#endif

} // namespace
} // namespace quarrow::test
