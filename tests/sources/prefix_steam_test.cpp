// The Steam locator in the Windows Steam that Lutris, Bottles, CrossOver and
// Whisky players install inside a prefix: its own folder, and the libraries
// its libraryfolders.vdf lists by their Windows paths.

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "host_sources.h"
#include "launcher_home.h"

namespace quarrow::test {
namespace {

const std::string kTail = "/steamapps/common/Tomb Raider (I)/GAME.GOG";
const std::string kCrossOver = "/home/deck/Library/Application Support/CrossOver/Bottles/Steam";
const std::string kBottle = "/home/deck/.local/share/bottles/bottles/Gaming";
const std::string kSteam64 = "/drive_c/Program Files (x86)/Steam";

std::string Vdf(const std::string& windowsPath) {
    return "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n\t}\n"
           "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
           windowsPath + "\"\n\t}\n}\n";
}

const LauncherHome kHomes[] = {
    {"CrossOverSteam",
     {{kCrossOver + "/cxbottle.conf", "[Bottle]\n"}, {kCrossOver + kSteam64 + kTail, "image"}},
     {},
     {},
     {},
     {},
     kCrossOver + kSteam64 + kTail,
     {}},
    {"BottlesSteamOf32BitPrefix",
     {{kBottle + "/drive_c/Program Files/Steam" + kTail, "image"}},
     {},
     {},
     {},
     {},
     kBottle + "/drive_c/Program Files/Steam" + kTail,
     {}},
    // The second library, on drive D: of the prefix, holds the game.
    {"LibraryOnAnotherDriveOfThePrefix",
     {{kBottle + kSteam64 + "/steamapps/libraryfolders.vdf", Vdf("D:\\\\SteamLibrary")},
      {"/mnt/games/SteamLibrary" + kTail, "image"}},
     {{kBottle + "/dosdevices/c:", "../drive_c"}, {kBottle + "/dosdevices/d:", "../../../../../../../../mnt/games"}},
     {},
     {},
     {},
     kBottle + "/dosdevices/d:/SteamLibrary" + kTail,
     {{kBottle + kSteam64 + "/steamapps/libraryfolders.vdf", PlaceOutcome::Followed, "2 libraries"},
      {kBottle + "/dosdevices/c:/Program Files (x86)/Steam", PlaceOutcome::SameAsEarlier}}},
    {"LibraryNotOnADrive",
     {{kBottle + kSteam64 + "/steamapps/libraryfolders.vdf", Vdf("SteamLibrary")}},
     {},
     {},
     {},
     {},
     "",
     {{"SteamLibrary", PlaceOutcome::Malformed, "not on a drive"}}},
    // The prefix Lutris's game file names.
    {"LutrisPrefixSteam",
     {{"/home/deck/.local/share/lutris/games/steam-1.yml", "game:\n  prefix: /srv/lutris/steam\n"},
      {"/srv/lutris/steam" + kSteam64 + kTail, "image"}},
     {},
     {},
     {},
     {},
     "/srv/lutris/steam" + kSteam64 + kTail,
     {}},
    {"PrefixWithoutSteam",
     {{kBottle + "/drive_c/windows/", ""}},
     {},
     {},
     {},
     {},
     "",
     {{kBottle, PlaceOutcome::ImageAbsent, "no Windows Steam"}}},
    // The host's own Steam comes first.
    {"HostSteamBeforeThePrefixes",
     {{"/home/deck/.local/share/Steam" + kTail, "image"}, {kCrossOver + "/cxbottle.conf", "[Bottle]\n"},
      {kCrossOver + kSteam64 + kTail, "image"}},
     {},
     {},
     {},
     {},
     "/home/deck/.local/share/Steam" + kTail,
     {}},
};

class PrefixSteam : public ::testing::TestWithParam<LauncherHome> {};

TEST_P(PrefixSteam, FindsTheImageAndTellsWhereItLooked) {
    SearchHome(GetParam(), [](const FakeHost& host) { return FindHostSteamImage(host); });
}

INSTANTIATE_TEST_SUITE_P(Homes, PrefixSteam, ::testing::ValuesIn(kHomes), CaseName());

} // namespace
} // namespace quarrow::test
