// Reading one settings file of a host: judged by what was opened, refused
// by its size before a byte is read, and missing told apart from unreadable.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "case_name.h"
#include "fake_host.h"
#include "host_places.h"

namespace quarrow::test {
namespace {

constexpr std::size_t kLimit = 1000;

struct ReadCase {
    const char* name;
    std::function<bool(FakeHost&)> plant; // lays out /home/deck/f; false when this system cannot
    PlaceOutcome outcome;
    std::size_t bytes; // read when Found
};

const ReadCase kReadCases[] = {
    {"ExactlyTheLimit", [](FakeHost& host) { return host.PlantText("/home/deck/f", std::string(kLimit, 'x')), true; },
     PlaceOutcome::Found, kLimit},
    {"OneByteOverTheLimit",
     [](FakeHost& host) { return host.PlantText("/home/deck/f", std::string(kLimit + 1, 'x')), true; },
     PlaceOutcome::PassedOver, 0},
    {"Empty", [](FakeHost& host) { return host.PlantText("/home/deck/f", ""), true; }, PlaceOutcome::Found, 0},
    {"Folder", [](FakeHost& host) { return host.Plant({{"home/deck/f/", {}}}), true; }, PlaceOutcome::Missing, 0},
    {"Fifo", [](FakeHost& host) { return host.Fifo("/home/deck/f"); }, PlaceOutcome::Unreadable, 0},
    {"NothingThere", [](FakeHost& host) { return host.Plant({{"home/deck/", {}}}), true; }, PlaceOutcome::Missing, 0},
    {"DanglingLink", [](FakeHost& host) { return host.Link("/home/deck/f", "gone"); }, PlaceOutcome::Missing, 0},
    // ~/.local/share/... below a file named ~/.local: not there, not unreadable.
    {"PathThroughAFile", [](FakeHost& host) { return host.PlantText("/home/deck", "a file"), true; },
     PlaceOutcome::Missing, 0},
};

class ReadHostFileCase : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadHostFileCase, ReadsWhatAFileHoldsUpToTheLimit) {
    const ReadCase& c = GetParam();
    FakeHost host;
    if (!c.plant(host)) GTEST_SKIP() << "this system cannot make the fixture";
    std::string text = "left over";
    const PlaceCheck check = ReadHostFile(host, "/home/deck/f", kLimit, text);
    EXPECT_EQ(check.outcome, c.outcome) << check.detail;
    EXPECT_EQ(text.size(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadHostFileCase, ::testing::ValuesIn(kReadCases), CaseName());

TEST(CheckHostFolder, APathThroughAFileIsMissing) {
    FakeHost host;
    host.PlantText("/home/deck/.local", "a file");
    EXPECT_EQ(CheckHostFolder(host, "/home/deck/.local/share/Steam").outcome, PlaceOutcome::Missing);
    EXPECT_EQ(CheckHostFile(host, "/home/deck/.local/share/x").outcome, PlaceOutcome::Missing);
}

} // namespace
} // namespace quarrow::test
