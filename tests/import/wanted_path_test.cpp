#include <gtest/gtest.h>

#include "wanted_path.h"

namespace quarrow {
namespace {

struct FilterCase {
    const char* path;
    bool wanted;
};

// Paths as the image walk gives them: ".\" first, backslashes, ";1" on files.
constexpr FilterCase kFilterCases[] = {
    {".\\DATA", true},
    {".\\FMV", true},
    {".\\DATA\\CRED1.PCX;1", true},
    {".\\DATA\\SUB\\LEVEL1.PHD;1", true},
    {".\\FMV\\INTRO.RPL;1", true},
    {".\\DATAX", true},    // nothing after the prefix is looked at
    {".\\FMVX", true},
    {".\\DATA.NO", true},  // shorter than the save-game prefix
    {".\\DATA.NOW", false},
    {".\\DATA.NOWX", false},
    {".\\DATA.NOW\\SAVEGAME.0;1", false},
    {".\\data", false},
    {".\\Fmv", false},
    {".\\", false},
    {".", false},
    {"", false},
    {".\\X\\FMV", false},
    {".\\X\\DATA\\CRED1.PCX;1", false},
    {".\\PIX", false},
    {"DATA", false},
    {"\\FMV", false},
    {"./DATA", false},
};

TEST(IsWantedPath, AcceptsDataAndFmvTreesOnly) {
    for (const FilterCase& c : kFilterCases) {
        EXPECT_EQ(IsWantedPath(c.path), c.wanted) << '"' << c.path << '"';
    }
}

struct DiscFolderCase {
    const char* rootName;
    const char* imported;
    bool wanted;
};

// Root folder names as a mounted disc or a copied folder shows them: the
// whole name counts, its letter case does not.
constexpr DiscFolderCase kDiscFolderCases[] = {
    {"DATA", "DATA", true},
    {"data", "DATA", true},
    {"Data", "DATA", true},
    {"fmv", "FMV", true},
    {"FmV", "FMV", true},
    {"DATAX", "DATA", false}, // unlike the image's prefix rule
    {"FMVX", "FMV", false},
    {"DATA.NOW", "DATA", false},
    {"DAT", "DATA", false},
    {"FMV", "DATA", false},
    {"", "DATA", false},
    {"DATA ", "DATA", false},
};

TEST(IsWantedDiscFolder, TakesTheWholeNameInAnyCase) {
    for (const DiscFolderCase& c : kDiscFolderCases) {
        EXPECT_EQ(IsWantedDiscFolder(c.rootName, c.imported), c.wanted) << '"' << c.rootName << "\" vs " << c.imported;
    }
}

} // namespace
} // namespace quarrow
