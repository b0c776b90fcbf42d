// The write pipeline: blocks reach the sink whole and in the order handed
// over, a failed write stops every later one and is reported, and a block
// still being written is never handed out to be filled.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "case_name.h"
#include "write_behind.h"

namespace quarrow::test {
namespace {

constexpr std::size_t kBlock = 64;

struct Mode {
    const char* name;
    bool threaded;
};

const Mode kModes[] = {{"OnAThreadOfItsOwn", true}, {"OnTheCallersThread", false}};

class WriteBehindModes : public ::testing::TestWithParam<Mode> {};

// Fills a block with size bytes of value and hands it over.
bool Hand(WriteBehind& writes, std::size_t size, unsigned char value) {
    unsigned char* const block = writes.Block();
    for (std::size_t i = 0; i < size; ++i) block[i] = value;
    return writes.Write(size);
}

TEST_P(WriteBehindModes, BlocksReachTheSinkWholeAndInOrder) {
    WriteBehind writes(kBlock, GetParam().threaded);
    std::string written;
    writes.Begin([&written](const unsigned char* data, std::size_t size) {
        written.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    const std::size_t sizes[] = {kBlock, 1, kBlock, 0, 17, kBlock, 3};
    std::string expected;
    unsigned char value = 'a';
    for (const std::size_t size : sizes) {
        EXPECT_TRUE(Hand(writes, size, value));
        expected.append(size, static_cast<char>(value++));
    }
    EXPECT_TRUE(writes.Finish());
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(writes.Finish()); // again: nothing left, nothing failed
}

TEST_P(WriteBehindModes, AFailedWriteStopsTheLaterOnesUntilTheNextBegin) {
    WriteBehind writes(kBlock, GetParam().threaded);
    std::vector<unsigned char> reached;
    writes.Begin([&reached](const unsigned char* data, std::size_t) {
        reached.push_back(data[0]);
        return data[0] != 'b';
    });
    bool refused = false;
    for (unsigned char value = 'a'; value <= 'f'; ++value) refused = !Hand(writes, 5, value) || refused;
    // Told by a later Write (the thread may be a block behind) or by Finish.
    EXPECT_FALSE(writes.Finish());
    EXPECT_EQ(reached, (std::vector<unsigned char>{'a', 'b'}));
    if (!GetParam().threaded) {
        EXPECT_TRUE(refused);
    }

    // The next file starts afresh.
    std::string written;
    writes.Begin([&written](const unsigned char* data, std::size_t size) {
        written.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    EXPECT_TRUE(Hand(writes, 2, 'x'));
    EXPECT_TRUE(writes.Finish());
    EXPECT_EQ(written, "xx");
}

TEST_P(WriteBehindModes, WritesHandedOverEndBeforeItGoes) {
    std::string written;
    {
        WriteBehind writes(kBlock, GetParam().threaded);
        writes.Begin([&written](const unsigned char* data, std::size_t size) {
            written.append(reinterpret_cast<const char*>(data), size);
            return true;
        });
        for (unsigned char value = 'a'; value <= 'e'; ++value) Hand(writes, kBlock, value);
    }
    EXPECT_EQ(written.size(), 5 * kBlock);
    EXPECT_EQ(written.back(), 'e');
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteBehindModes, ::testing::ValuesIn(kModes), CaseName());

TEST(WriteBehind, TheNextBlockIsFilledWhileTheLastIsWrittenAndIsAnotherOne) {
    WriteBehind writes(kBlock, true);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::string written;
    writes.Begin([&](const unsigned char* data, std::size_t size) {
        released.wait(); // the first write holds its block until the test lets it go
        written.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    unsigned char* const first = writes.Block();
    first[0] = 'a';
    ASSERT_TRUE(writes.Write(1));
    // The first block is still being written: the caller is given the other.
    unsigned char* const second = writes.Block();
    EXPECT_NE(second, first);
    second[0] = 'b';
    ASSERT_TRUE(writes.Write(1));
    release.set_value();
    EXPECT_TRUE(writes.Finish());
    EXPECT_EQ(written, "ab");
}

} // namespace
} // namespace quarrow::test
