// The progress bar's line as a function of the progress, the terminal's
// width and the time since the start: it never fills the last column (a
// redraw would scroll), drops what does not fit in a set order, and shows
// the file's name escaped and cut at its start.

#include <gtest/gtest.h>

#include "progress_display.h"
#include "text_columns.h"

namespace quarrow::cli {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

Progress Import(std::uint64_t doneMiB, std::uint64_t totalMiB, std::string name) {
    Progress progress;
    progress.done = doneMiB * kMiB;
    progress.total = totalMiB * kMiB;
    progress.currentName = std::move(name);
    return progress;
}

bool HasControlCharacters(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

TEST(BarLine, FitsEveryWidthAndDropsWhatDoesNotFit) {
    // 150 of 400 MiB in 10 s: 15 MiB/s, 250 MiB left take 17 s.
    const Progress progress = Import(150, 400, "DATA/SUB/\x1b" "LONGNAME_OF_A_FILE.DAT");
    struct Case {
        int width;
        std::vector<std::string> holds;
        std::vector<std::string> lacks;
    };
    const Case cases[] = {
        {0, {}, {"%"}},
        {1, {}, {"%"}},
        {4, {}, {"%"}},
        {5, {" 37%"}, {"["}},
        {20, {"[####", " 37%"}, {"left", "MiB"}},
        {45, {"[", " 37%", "0:17 left"}, {"MiB", "DAT"}},
        {60, {" 37%", "150.0/400.0 MiB", "15.0 MiB/s", "0:17 left"}, {"DAT"}},
        {80, {" 37%", "150.0/400.0 MiB", "15.0 MiB/s", "0:17 left", "...ME_OF_A_FILE.DAT"}, {"DATA/SUB"}},
        {120, {"[###########-------------------]   37%  150.0/400.0 MiB  15.0 MiB/s  0:17 left  "
               "DATA/SUB/\\x1BLONGNAME_OF_A_FILE.DAT"},
         {}},
        {250, {"DATA/SUB/\\x1BLONGNAME_OF_A_FILE.DAT"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string line = BarLine(progress, c.width, 10.0);
        EXPECT_LE(Columns(line), static_cast<std::size_t>(std::max(c.width - 1, 0))) << line;
        EXPECT_FALSE(HasControlCharacters(line)) << line;
        for (const std::string& part : c.holds) EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
        for (const std::string& part : c.lacks) EXPECT_EQ(line.find(part), std::string::npos) << part << " in " << line;
    }
    // At 45 columns the whole line, as a player sees it.
    EXPECT_EQ(BarLine(progress, 45, 10.0), "[#########----------------]   37%  0:17 left");
}

TEST(BarLine, TellsSpeedAndTimeLeftOnceThereAreAny) {
    struct Case {
        const char* name;
        Progress progress;
        double elapsed;
        std::string expected;
    };
    Progress sectors;
    sectors.unit = ProgressUnit::Sectors;
    sectors.done = 1000;
    sectors.total = 4000;
    const Case cases[] = {
        {"AtTheStart", Import(0, 400, "DATA/A"), 0.0,
         "[------------------------------]    0%  0.0/400.0 MiB  --.- MiB/s  -:-- left  DATA/A"},
        {"BeforeASecond", Import(10, 400, "DATA/A"), 0.5,
         "[------------------------------]    2%  10.0/400.0 MiB  --.- MiB/s  -:-- left  DATA/A"},
        {"Done", Import(400, 400, ""), 20.0,
         "[##############################]  100%  400.0/400.0 MiB  20.0 MiB/s  0:00 left"},
        {"AnHourLeft", Import(1, 3601, ""), 1.0,
         "[------------------------------]    0%  1.0/3601.0 MiB  1.0 MiB/s  1:00:00 left"},
        {"Sectors", sectors, 2.0, "[#######-----------------------]   25%  1000/4000 sectors  500 sectors/s  0:06 left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BarLine(c.progress, 100, c.elapsed), c.expected);
    }
}

TEST(BarLine, CutsANameBetweenCharacters) {
    // Each "Ä" is two bytes and one column.
    std::string name = "DATA/";
    for (int i = 0; i < 60; ++i) name += "\xC3\x84";
    const std::string line = BarLine(Import(1, 2, name + ".DAT"), 80, 1.0);
    EXPECT_LE(Columns(line), 79u) << line;
    const std::size_t cut = line.find("...");
    ASSERT_NE(cut, std::string::npos) << line;
    EXPECT_EQ(line.substr(cut + 3, 2), "\xC3\x84") << "a character cut in half: " << line;
    EXPECT_EQ(line.substr(line.size() - 4), ".DAT") << line;
}

} // namespace
} // namespace quarrow::cli
