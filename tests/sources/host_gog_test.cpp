// The GOG locator against fake homes: Heroic's list of installed games and
// the GOG client's registry entry inside Wine prefixes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "fake_host.h"
#include "host_sources.h"
#include "wine_prefixes.h"

namespace quarrow::test {
namespace {

// Runs the GOG locator over a table of made-up homes and compares its report with what the row
// expects. A row's files, links and variables go into a fresh FakeHost, FindHostGogImage searches
// it, and the test checks the path given, the last place searched and the outcomes the row lists.
// The helpers above the table write Heroic's JSON and Wine's registry text, so that a row spells
// out little more than what differs. A second test feeds Windows paths to HostPathInPrefix, the
// mapping into a prefix that the registry rows expect in their results, and needs no fake home.
struct GogCase {
    const char* name;
    Entries files;
    // Link first, then its target. The targets are relative, so they resolve from the link's own
    // folder and stay inside the fake home's tree wherever that lies on disk.
    Entries links;
    Entries variables;
    // A path as the host would name it, not where the fake keeps it; empty when the search must
    // come back with nothing.
    std::string found;
    // A selection, not the whole report: places searched but not listed here do not fail the row.
    std::vector<Expect> noted;
};

// These strings are built at run time, in the order they are defined in this file. kCases copies
// them while it is built, so they have to stay above it.
const std::string kHeroic = "/home/deck/.config/heroic/gog_store/installed.json";
const std::string kHeroicFlatpak =
    "/home/deck/.var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json";
const std::string kGameFolder = "/home/deck/Games/Heroic/Tomb Raider";

// Takes entries already joined by commas and does not check them, which lets a row pass one that
// lacks install_path.
std::string Installed(const std::string& entries) {
    return "{\"installed\": [" + entries + "]}";
}

// appName goes in as raw JSON, so the caller brings the quotes: "\"1207663463\"" gives a string
// and "1207663463" a number, and the rows cover both. installPath is quoted here but not escaped,
// so it must hold no quote or backslash.
std::string Entry(const std::string& appName, const std::string& installPath) {
    return "{\"platform\": \"windows\", \"appName\": " + appName + ", \"install_path\": \"" + installPath +
           "\", \"version\": \"1.0\"}";
}

// A system.reg as Wine writes it, with one key and its values.
std::string SystemReg(const std::string& key, const std::string& values) {
    // The closing newline matters: a row can append a second section, "[" + key + "] 1\n" and its
    // values, straight to the result.
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n[" + key +
           "] 1700000000\n#time=1da1b2c3d4e5f60\n" + values + "\n";
}

// Backslashes are escaped twice, once for C++ and once for the registry file. Four in the source
// are two in the text, which stand for one in the key's name.
const std::string kGameKey = "Software\\\\GOG.com\\\\Games\\\\1207663463";
// Wow6432Node is where 64-bit Windows keeps the Software keys of 32-bit programs, so the same game
// may be entered under either key.
const std::string kGameKey32 = "Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1207663463";
const std::string kUninstallKey32 =
    "Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\1207663463_is1";

// Results run through dosdevices/c: although the image is planted below drive_c, as the locator
// keeps the link in the path it gives. In PrefixWithEscapedCharacters the file's text reads
// \x00dcber na\xefve. The first escape needs all four digits, because the b after it is a hex
// digit too, while the v after \xef ends the second: Über naïve. In
// DefaultPrefix32BitKeyAfterAnEmptyValue the d: link climbs four folders from dosdevices, through
// .wine, deck and home to the root, and then enters mnt/games.
const GogCase kCases[] = {
    {"HeroicListsTheGame",
     {{kHeroic, Installed(Entry("\"1\"", "/elsewhere") + ", " + Entry("\"1207663463\"", kGameFolder))},
      {kGameFolder + "/GAME.GOG", "image"}},
     {},
     {},
     kGameFolder + "/GAME.GOG",
     {{kHeroic, PlaceOutcome::Followed}}},
    {"HeroicNumberAppName",
     {{kHeroic, Installed(Entry("1207663463", kGameFolder))}, {kGameFolder + "/GAME.GOG", "image"}},
     {},
     {},
     kGameFolder + "/GAME.GOG",
     {}},
    {"HeroicFlatpak",
     {{kHeroicFlatpak, Installed(Entry("\"1207663463\"", kGameFolder))}, {kGameFolder + "/GAME.GOG", "image"}},
     {},
     {},
     kGameFolder + "/GAME.GOG",
     {{kHeroic, PlaceOutcome::Missing}}},
    {"HeroicOnMacOs",
     {{"/home/deck/Library/Application Support/heroic/gog_store/installed.json",
       Installed(Entry("\"1207663463\"", kGameFolder))},
      {kGameFolder + "/GAME.GOG", "image"}},
     {},
     {},
     kGameFolder + "/GAME.GOG",
     {}},
    {"HeroicInXdgConfigHome",
     {{"/cfg/heroic/gog_store/installed.json", Installed(Entry("\"1207663463\"", kGameFolder))},
      {kGameFolder + "/GAME.GOG", "image"}},
     {},
     {{"XDG_CONFIG_HOME", "/cfg"}},
     kGameFolder + "/GAME.GOG",
     {}},
    {"HeroicWithoutTheGame",
     {{kHeroic, Installed(Entry("\"1207663464\"", kGameFolder))}, {kGameFolder + "/GAME.GOG", "image"}},
     {},
     {},
     "",
     {{kHeroic, PlaceOutcome::ImageAbsent}}},
    {"HeroicListsTheGameButTheImageIsGone",
     {{kHeroic, Installed(Entry("\"1207663463\"", kGameFolder))}},
     {},
     {},
     "",
     {{kHeroic, PlaceOutcome::Followed}, {kGameFolder + "/GAME.GOG", PlaceOutcome::ImageAbsent}}},
    {"MalformedHeroicListDoesNotStopTheSearch",
     {{kHeroic, "{\"installed\": [{\"appName\": \"1207663463\", "},
      {kHeroicFlatpak, Installed(Entry("\"1207663463\"", kGameFolder))},
      {kGameFolder + "/GAME.GOG", "image"}},
     {},
     {},
     kGameFolder + "/GAME.GOG",
     {{kHeroic, PlaceOutcome::Malformed}}},
    {"HeroicListOfAnotherShape",
     {{kHeroic, "[\"1207663463\"]"}, {"/home/deck/.config/heroic/GamesConfig/x.json", "not json"}},
     {},
     {},
     "",
     {{kHeroic, PlaceOutcome::Malformed}, {"/home/deck/.config/heroic/GamesConfig/x.json", PlaceOutcome::Malformed}}},
    {"HeroicEntryWithoutInstallPath",
     {{kHeroic, Installed("{\"appName\": \"1207663463\"}")}},
     {},
     {},
     "",
     {{kHeroic, PlaceOutcome::Malformed}}},
    {"PrefixWithEscapedCharacters",
     {{"/home/deck/prefix/system.reg", SystemReg(kGameKey, "\"path\"=\"C:\\\\GOG Games\\\\\\x00dcber na\\xefve\"")},
      {"/home/deck/prefix/drive_c/GOG Games/Über naïve/GAME.GOG", "image"}},
     {{"/home/deck/prefix/dosdevices/c:", "../drive_c"}},
     {{"WINEPREFIX", "/home/deck/prefix"}},
     "/home/deck/prefix/dosdevices/c:/GOG Games/Über naïve/GAME.GOG",
     {{"/home/deck/prefix/system.reg", PlaceOutcome::Followed}}},
    // GOG's installer run without the GOG client: only its uninstaller's key.
    {"PrefixWithOnlyTheUninstallKey",
     {{"/home/deck/.wine/system.reg",
       SystemReg(kUninstallKey32, "\"InstallLocation\"=\"C:\\\\GOG Games\\\\Tomb Raider\\\\\"")},
      {"/home/deck/.wine/drive_c/GOG Games/Tomb Raider/GAME.GOG", "image"}},
     {{"/home/deck/.wine/dosdevices/c:", "../drive_c"}},
     {},
     "/home/deck/.wine/dosdevices/c:/GOG Games/Tomb Raider/GAME.GOG",
     {{"/home/deck/.wine/system.reg", PlaceOutcome::Followed}}},
    // The GOG client's key wins over the uninstaller's.
    {"GogKeyBeforeTheUninstallKey",
     {{"/home/deck/.wine/system.reg",
       SystemReg(kUninstallKey32, "\"InstallLocation\"=\"C:\\\\Old\\\\\"") + "[" + kGameKey32 +
           "] 1\n\"path\"=\"C:\\\\New\"\n"},
      {"/home/deck/.wine/drive_c/Old/GAME.GOG", "image"},
      {"/home/deck/.wine/drive_c/New/GAME.GOG", "image"}},
     {{"/home/deck/.wine/dosdevices/c:", "../drive_c"}},
     {},
     "/home/deck/.wine/dosdevices/c:/New/GAME.GOG",
     {}},
    {"DefaultPrefix32BitKeyAfterAnEmptyValue",
     {{"/home/deck/.wine/system.reg",
       SystemReg(kGameKey, "\"path\"=\"\"") + "[" + kGameKey32 + "] 1\n\"path\"=\"D:\\\\Games\\\\TR\"\n"},
      {"/mnt/games/Games/TR/GAME.GOG", "image"}},
     {{"/home/deck/.wine/dosdevices/d:", "../../../../mnt/games"}},
     {},
     "/home/deck/.wine/dosdevices/d:/Games/TR/GAME.GOG",
     {}},
    {"BrokenRegistryDoesNotStopTheSearch",
     {{"/home/deck/prefix/system.reg", "WINE REGISTRY Version 2\n[" + kGameKey + "] 1\n\"path\"=\"C:\\\\TR"},
      {"/home/deck/.wine/system.reg", SystemReg(kGameKey, "\"path\"=\"C:\\\\TR\"")},
      {"/home/deck/.wine/drive_c/TR/GAME.GOG", "image"}},
     {{"/home/deck/.wine/dosdevices/c:", "../drive_c"}},
     {{"WINEPREFIX", "/home/deck/prefix"}},
     "/home/deck/.wine/dosdevices/c:/TR/GAME.GOG",
     {{"/home/deck/prefix/system.reg", PlaceOutcome::Malformed}}},
    {"PrefixWithoutTheGame",
     {{"/home/deck/.wine/system.reg", SystemReg("Software\\\\Valve\\\\Steam", "\"path\"=\"C:\\\\TR\"")}},
     {},
     {},
     "",
     {{"/home/deck/.wine/system.reg", PlaceOutcome::ImageAbsent}}},
    {"PathNotOnADrive",
     {{"/home/deck/.wine/system.reg", SystemReg(kGameKey, "\"path\"=\"\\\\\\\\server\\\\TR\"")}},
     {},
     {},
     "",
     {{"/home/deck/.wine/system.reg", PlaceOutcome::Malformed}}},
    {"HeroicGamePrefix",
     {{"/home/deck/.config/heroic/GamesConfig/1207663463.json",
       "{\"1207663463\": {\"winePrefix\": \"/home/deck/Prefixes/TR\", \"wineVersion\": {}}}"},
      {"/home/deck/Prefixes/TR/system.reg", SystemReg(kGameKey32, "\"path\"=\"C:\\\\TR\"")},
      {"/home/deck/Prefixes/TR/drive_c/TR/GAME.GOG", "image"}},
     {{"/home/deck/Prefixes/TR/dosdevices/c:", "../drive_c"}},
     {},
     "/home/deck/Prefixes/TR/dosdevices/c:/TR/GAME.GOG",
     {}},
    {"HeroicDefaultPrefixFolder",
     {{"/home/deck/Games/Heroic/Prefixes/default/GOG Galaxy/system.reg", SystemReg(kGameKey, "\"path\"=\"C:\\\\TR\"")},
      {"/home/deck/Games/Heroic/Prefixes/default/GOG Galaxy/drive_c/TR/GAME.GOG", "image"}},
     {{"/home/deck/Games/Heroic/Prefixes/default/GOG Galaxy/dosdevices/c:", "../drive_c"}},
     {},
     "/home/deck/Games/Heroic/Prefixes/default/GOG Galaxy/dosdevices/c:/TR/GAME.GOG",
     {}},
    {"LutrisGamePrefix",
     {{"/home/deck/.local/share/lutris/games/gog-galaxy-1700.yml",
       "game:\n  exe: drive_c/GOG Galaxy/GalaxyClient.exe\n  prefix: '/srv/wine/galaxy'\nwine:\n  version: lutris\n"},
      {"/srv/wine/galaxy/system.reg", SystemReg(kGameKey, "\"path\"=\"C:\\\\TR\"")},
      {"/srv/wine/galaxy/drive_c/TR/GAME.GOG", "image"}},
     {{"/srv/wine/galaxy/dosdevices/c:", "../drive_c"}},
     {},
     "/srv/wine/galaxy/dosdevices/c:/TR/GAME.GOG",
     {}},
    {"OnePrefixReachedTwiceIsReadOnce",
     {{"/home/deck/.wine/system.reg", SystemReg(kGameKey, "\"path\"=\"C:\\\\TR\"")}},
     {},
     {{"WINEPREFIX", "/home/deck/.wine/"}},
     "",
     {{"/home/deck/.wine", PlaceOutcome::SameAsEarlier}}},
};

class HostGog : public ::testing::TestWithParam<GogCase> {};

// One run per row, with a FakeHost of its own, so nothing planted for one row can reach another.
TEST_P(HostGog, FindsTheImageAndTellsWhereItLooked) {
    const GogCase& c = GetParam();
    FakeHost host;
    for (const auto& [path, text] : c.files) host.PlantText(path, text);
    for (const auto& [link, target] : c.links) {
        // GTEST_SKIP leaves the test body at once, so a system that refuses symbolic links skips
        // the row instead of failing it.
        if (!host.Link(link, target)) GTEST_SKIP() << "no symbolic links here";
    }
    for (const auto& [name, value] : c.variables) host.SetVariable(name, value);

    const SourceReport report = FindHostGogImage(host);
    EXPECT_EQ(report.source, SourceId::Gog);
    // The report gives a path on the real disk, so the expected host path goes through Local
    // first. An empty one is compared as it is, since it stands for no result and not for a place.
    EXPECT_EQ(report.path, c.found.empty() ? "" : host.Local(c.found)) << Describe(report);
    // back() on an empty vector is undefined, hence the second condition. The last place noted has
    // to be the image itself, which shows that the search stopped there.
    if (!c.found.empty() && !report.searched.empty()) {
        EXPECT_EQ(report.searched.back().place, c.found);
        EXPECT_EQ(report.searched.back().outcome, PlaceOutcome::Found);
    }
    for (const Expect& expect : c.noted) {
        const Noted noted = NotedFor(report, expect.place);
        // Checked apart from the outcome, so that a place missing from the report is told from one
        // noted with another outcome.
        EXPECT_TRUE(noted.lookedAt) << expect.place << "\n" << Describe(report);
        EXPECT_EQ(noted.outcome, expect.outcome) << expect.place << "\n" << Describe(report);
    }
}

// GoogleTest needs the names it gets from CaseName() to be unique in the suite and free of spaces
// and punctuation, which a new row's name should respect.
INSTANTIATE_TEST_SUITE_P(Layouts, HostGog, ::testing::ValuesIn(kCases), CaseName());

TEST(HostPathInPrefix, MapsTheDriveLetterThroughDosdevices) {
    // Both sides are plain text: "/p" is not planted anywhere, and the expected paths keep the
    // drive's link unresolved.
    struct Case {
        const char* windows;
        const char* host;
    };
    // For "d:/Games//TR\\" both kinds of slash separate, and the doubled and the trailing one add
    // nothing: /p/dosdevices/d:/Games/TR. A capital drive letter becomes small, as Wine names its
    // links. The empty results are for paths with no full place on a drive: C:TR depends on the
    // drive's current folder, a share has no letter, and 1: is no drive.
    const Case cases[] = {
        {"C:\\GOG Games\\TR", "/p/dosdevices/c:/GOG Games/TR"},
        {"d:/Games//TR\\", "/p/dosdevices/d:/Games/TR"},
        {"Z:\\", "/p/dosdevices/z:"},
        {"C:", "/p/dosdevices/c:"},
        {"C:TR", ""},
        {"\\\\server\\share", ""},
        {"1:\\x", ""},
        {"", ""},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the Windows path printed with it tells
    // which row failed.
    for (const Case& c : cases) EXPECT_EQ(HostPathInPrefix("/p", c.windows), c.host) << c.windows;
}

} // namespace
} // namespace quarrow::test
