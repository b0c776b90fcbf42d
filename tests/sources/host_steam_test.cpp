// The Steam locator against fake homes: the roots of the distribution package,
// Flatpak, Snap and macOS, links between them, and further libraries.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "fake_host.h"
#include "host_sources.h"

namespace quarrow::test {
namespace {

// Runs the Steam locator over made-up homes and checks both the image it gives and the trail it
// leaves. A row is planted in a fresh FakeHost, FindHostSteamImage searches it, and the report's
// path, last place and listed outcomes are compared with the row. Rows put the image below one
// root or library at a time, or leave it out, so the result shows which place was reached. Two
// tests without a table cover an empty HOME and a home where no root exists.
struct SteamCase {
    const char* name;
    // Path and text. A path that ends in a slash is planted as a folder, and its text is ignored.
    Entries files;
    Entries links; // link, target
    Entries variables;
    std::string found; // host path of the image the locator gives; empty for none
    std::vector<Expect> noted;
};

// Appended to a root or library folder, so it begins with a slash and those paths must not end in
// one.
const std::string kTail = "/steamapps/common/Tomb Raider (I)/GAME.GOG";
const std::string kPackagedSteam = "/home/deck/.local/share/Steam";
const std::string kFlatpak = "/home/deck/.var/app/com.valvesoftware.Steam/.local/share/Steam";

// Numbers the libraries from 0 in the order given: two paths become the blocks "0" and "1". Paths
// go in unescaped, so a backslash must come doubled: "D:\\\\SteamLibrary" in the source is
// D:\\SteamLibrary in the file and is noted as D:\SteamLibrary.
std::string Vdf(const std::vector<std::string>& libraries) {
    std::string text = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i] + "\"\n\t}\n";
    }
    return text + "}\n";
}

// The order of the roots shows in the results. With .steam/steam and .steam/root both linked to
// the packaged folder, the image is reported below .steam/steam, the first way in. The later ways
// are noted as SameAsEarlier under the root's own path, without kTail, because nothing below them
// is searched again. In the row with the broken list, three bad places come to nothing and the
// Flatpak root still gives the image.
const SteamCase kCases[] = {
    {"NativeRootThroughItsLinks",
     {{kPackagedSteam + kTail, "image"}},
     {{"/home/deck/.steam/steam", "../.local/share/Steam"}, {"/home/deck/.steam/root", "../.local/share/Steam"}},
     {},
     "/home/deck/.steam/steam" + kTail,
     {{"/home/deck/.steam/steam" + kTail, PlaceOutcome::Found}}},
    {"OneRootReachedThreeWaysIsSearchedOnce",
     {{kPackagedSteam + "/steamapps/libraryfolders.vdf", Vdf({kPackagedSteam})}},
     {{"/home/deck/.steam/steam", "../.local/share/Steam"}, {"/home/deck/.steam/root", "../.local/share/Steam"}},
     {},
     "",
     {{"/home/deck/.steam/steam" + kTail, PlaceOutcome::ImageAbsent},
      {"/home/deck/.steam/root", PlaceOutcome::SameAsEarlier},
      {kPackagedSteam, PlaceOutcome::SameAsEarlier},
      {"/home/deck/.steam/steam/steamapps/libraryfolders.vdf", PlaceOutcome::Followed}}},
    {"SecondLibraryOnTheSdCard",
     {{kPackagedSteam + "/steamapps/libraryfolders.vdf", Vdf({kPackagedSteam, "/run/media/mmcblk0p1", "/run/media/deck/Games"})},
      {"/run/media/deck/Games" + kTail, "image"}},
     {},
     {},
     "/run/media/deck/Games" + kTail,
     {{kPackagedSteam + kTail, PlaceOutcome::ImageAbsent},
      {"/run/media/mmcblk0p1", PlaceOutcome::Missing},
      {"/run/media/deck/Games" + kTail, PlaceOutcome::Found}}},
    {"FlatpakLocalShare", {{kFlatpak + kTail, "image"}}, {}, {}, kFlatpak + kTail, {}},
    {"FlatpakData",
     {{"/home/deck/.var/app/com.valvesoftware.Steam/data/Steam" + kTail, "image"}},
     {},
     {},
     "/home/deck/.var/app/com.valvesoftware.Steam/data/Steam" + kTail,
     {}},
    {"Snap",
     {{"/home/deck/snap/steam/common/.local/share/Steam" + kTail, "image"}},
     {},
     {},
     "/home/deck/snap/steam/common/.local/share/Steam" + kTail,
     {}},
    {"MacOs",
     {{"/home/deck/Library/Application Support/Steam" + kTail, "image"}},
     {},
     {},
     "/home/deck/Library/Application Support/Steam" + kTail,
     {}},
    {"XdgDataHome",
     {{"/data/deck/Steam" + kTail, "image"}},
     {},
     {{"XDG_DATA_HOME", "/data/deck"}},
     "/data/deck/Steam" + kTail,
     {}},
    {"RelativeXdgDataHomeIsIgnored",
     {{"/home/deck/data/Steam" + kTail, "image"}},
     {},
     {{"XDG_DATA_HOME", "data"}},
     "",
     {}},
    {"LibraryListedByAFlatpakRoot",
     {{kFlatpak + "/steamapps/libraryfolders.vdf", Vdf({kFlatpak, "/mnt/games"})}, {"/mnt/games" + kTail, "image"}},
     {},
     {},
     "/mnt/games" + kTail,
     {{kFlatpak + "/steamapps/libraryfolders.vdf", PlaceOutcome::Followed}}},
    {"BrokenListDanglingLinkAndAFileForAFolderAreOnlyPassedOver",
     {{kPackagedSteam + "/steamapps/libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/mnt/ga"},
      {"/home/deck/snap/steam/common/.local/share/Steam", "a file, not a folder"},
      {kFlatpak + kTail, "image"}},
     {{"/home/deck/.steam/steam", "../nowhere"}},
     {},
     kFlatpak + kTail,
     {{"/home/deck/.steam/steam", PlaceOutcome::Missing},
      {kPackagedSteam + "/steamapps/libraryfolders.vdf", PlaceOutcome::Malformed}}},
    {"ListedLibraryThatIsNotAFullPath",
     {{kPackagedSteam + "/steamapps/libraryfolders.vdf", Vdf({"D:\\\\SteamLibrary"})}},
     {},
     {},
     "",
     {{"D:\\SteamLibrary", PlaceOutcome::Malformed}}},
    {"ImageThatIsAFolder", {{kPackagedSteam + kTail + "/", ""}}, {}, {}, "", {{kPackagedSteam + kTail, PlaceOutcome::ImageAbsent}}},
};

class HostSteam : public ::testing::TestWithParam<SteamCase> {};

// The fake home has to be complete before the search, since the report is made in one call and
// then only read.
TEST_P(HostSteam, FindsTheImageAndTellsWhereItLooked) {
    const SteamCase& c = GetParam();
    FakeHost host;
    for (const auto& [path, text] : c.files) {
        // back() needs a path that is not empty, which holds for the rows above. Plant takes paths
        // without the leading slash, so substr(1) turns "/home/deck/x/" into "home/deck/x/"; the
        // slash at the end stays and makes it a folder.
        if (path.back() == '/') {
            host.Plant({{path.substr(1), {}}});
        } else {
            host.PlantText(path, text);
        }
    }
    for (const auto& [link, target] : c.links) {
        if (!host.Link(link, target)) GTEST_SKIP() << "no symbolic links here";
    }
    for (const auto& [name, value] : c.variables) host.SetVariable(name, value);

    const SourceReport report = FindHostSteamImage(host);
    EXPECT_EQ(report.source, SourceId::Steam);
    // report.path lies on the real disk and c.found in the fake home, so Local translates before
    // they are compared.
    EXPECT_EQ(report.path, c.found.empty() ? "" : host.Local(c.found)) << Describe(report);
    if (!c.found.empty()) {
        // ASSERT and not EXPECT: the test must stop here if the list is empty, as back() would
        // then be undefined.
        ASSERT_FALSE(report.searched.empty());
        EXPECT_EQ(report.searched.back().place, c.found) << "the search ends where it finds the image";
        EXPECT_EQ(report.searched.back().outcome, PlaceOutcome::Found);
    }
    // Catches a search that goes on after its first hit and notes a second one.
    EXPECT_LE(CountOutcome(report, PlaceOutcome::Found), 1);
    for (const Expect& expect : c.noted) {
        const Noted noted = NotedFor(report, expect.place);
        // Tells a place the report does not mention from one noted with the wrong outcome.
        EXPECT_TRUE(noted.lookedAt) << expect.place << "\n" << Describe(report);
        EXPECT_EQ(noted.outcome, expect.outcome) << expect.place << "\n" << Describe(report);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostSteam, ::testing::ValuesIn(kCases), CaseName());

TEST(HostSteamWithoutHome, SaysSoAndFindsNothing) {
    FakeHost host;
    // An empty home leaves nothing to build the roots from, so the one place noted is the
    // variable's name instead of a path.
    host.SetHome("");
    const SourceReport report = FindHostSteamImage(host);
    EXPECT_FALSE(report.Found());
    // Has to hold before searched[0] is read, and also shows that no root was tried.
    ASSERT_EQ(report.searched.size(), 1u);
    EXPECT_EQ(report.searched[0].place, "HOME");
}

TEST(HostSteamRoots, EveryRootIsLookedAtWhenNoneHoldsTheImage) {
    // Left as it is made, with nothing planted, so the roots below are all missing.
    FakeHost host;
    const SourceReport report = FindHostSteamImage(host);
    EXPECT_FALSE(report.Found());
    // A root added to the locator or dropped from it needs the same change here; an extra one in
    // the locator would not fail this test.
    for (const std::string& root :
         std::vector<std::string>{"/home/deck/.steam/steam", "/home/deck/.steam/root", kPackagedSteam, kFlatpak,
                                  std::string("/home/deck/.var/app/com.valvesoftware.Steam/data/Steam"),
                                  std::string("/home/deck/snap/steam/common/.local/share/Steam"),
                                  std::string("/home/deck/Library/Application Support/Steam")}) {
        EXPECT_EQ(NotedFor(report, root).outcome, PlaceOutcome::Missing) << root;
        // Missing must come from a note in the report, not from a root that was left out of the
        // search.
        EXPECT_TRUE(NotedFor(report, root).lookedAt) << root;
        // A root passed over has no library list to read either.
        EXPECT_FALSE(NotedFor(report, root + "/steamapps/libraryfolders.vdf").lookedAt) << root;
    }
}

} // namespace
} // namespace quarrow::test
