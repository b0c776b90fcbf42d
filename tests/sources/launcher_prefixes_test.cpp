// The GOG locator in the prefixes of Bottles (its package, the Flatpak and a
// folder of the player's choosing), CrossOver, Whisky and Proton, each laid
// out as the launcher writes it.

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "host_sources.h"
#include "launcher_home.h"

namespace quarrow::test {
namespace {

// Checks that FindHostGogImage reaches the game through Wine-style prefixes, by way of their
// registry, their drive links and GOG Galaxy's database. The helpers build the files and the c:
// link of a prefix for the table, and Join adds what a launcher needs besides. SearchHome then
// plants a row in a new FakeHost, runs the locator and compares the path and the noted places. The
// constants come before the table because its initialisers read them.
const std::string kBottles = "/home/deck/.local/share/bottles";
const std::string kBottlesFlatpak = "/home/deck/.var/app/com.usebottles.bottles/data/bottles";
// A bottle here also needs a cxbottle.conf: the Stray case plants a complete prefix without that
// file and expects no image.
const std::string kCrossOver = "/home/deck/Library/Application Support/CrossOver/Bottles";
const std::string kWhisky = "/home/deck/Library/Containers/com.isaacmarovitz.Whisky/Bottles";
// The Proton case also links .steam/steam and .steam/root to the Steam folder above this one. It
// expects the image under the .steam/steam spelling, and this path noted as SameAsEarlier, so one
// folder reached by several names is not searched again.
const std::string kCompatdata = "/home/deck/.local/share/Steam/steamapps/compatdata";
const std::string kGame = "drive_c/GOG Games/Tomb Raider";
const std::string kGalaxyDb = "drive_c/ProgramData/GOG.com/Galaxy/storage/galaxy-2.0.db";


// Four backslashes in the source become two in the file, which the registry format reads as one:
// C:\GOG Games\Tomb Raider. That must name the same folder as kGame below the c: drive.
const std::string kGameReg = GogSystemReg("C:\\\\GOG Games\\\\Tomb Raider");
// Appended to a prefix, so it starts with a slash. It goes through dosdevices/c: although the
// image is planted under drive_c, because the report's path is compared as text and the drive_c
// spelling would not match.
const std::string kFound = "/dosdevices/c:/GOG Games/Tomb Raider/GAME.GOG";

// A prefix at prefix that holds the game where the GOG client put it.
Entries GamePrefixFiles(const std::string& prefix) {
    return {{prefix + "/system.reg", kGameReg}, {prefix + "/" + kGame + "/GAME.GOG", "image"}};
}

// The target is relative to the link's own folder: from dosdevices, ../drive_c leads to drive_c in
// the same prefix. Without this link the c: path in kFound would lead nowhere.
Entries GamePrefixLink(const std::string& prefix) {
    return {{prefix + "/dosdevices/c:", "../drive_c"}};
}

// Takes the first list by value, so the caller's list stays as it was, and keeps the order:
// entries of a, then those of b.
Entries Join(Entries a, const Entries& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Several rows plant a decoy. The indented custom_bottles_path: /nowhere must not override the
// top-level key. Prefix 2000000001 has a registry naming the game but no GOG folder, so it must be
// passed over. The Galaxy database lists another product first, so the row has to be chosen by
// productId 1207663463. Its paths have single backslashes once compiled, as SQL strings do not
// escape them, unlike the doubled ones in system.reg.
const LauncherHome kHomes[] = {
    {"BottlesBottle",
     GamePrefixFiles(kBottles + "/bottles/GOG"),
     GamePrefixLink(kBottles + "/bottles/GOG"),
     {},
     {},
     {},
     kBottles + "/bottles/GOG" + kFound,
     {}},
    {"BottlesFlatpakBottle",
     GamePrefixFiles(kBottlesFlatpak + "/bottles/Games"),
     GamePrefixLink(kBottlesFlatpak + "/bottles/Games"),
     {},
     {},
     {},
     kBottlesFlatpak + "/bottles/Games" + kFound,
     {}},
    {"BottlesCustomPath",
     Join(GamePrefixFiles("/mnt/sd/bottles/GOG"),
          {{kBottles + "/data.yml", "custom_bottles_path: /mnt/sd/bottles\nnotes:\n  custom_bottles_path: /nowhere\n"}}),
     GamePrefixLink("/mnt/sd/bottles/GOG"),
     {},
     {},
     {},
     "/mnt/sd/bottles/GOG" + kFound,
     {{kBottles + "/data.yml", PlaceOutcome::Followed, "/mnt/sd/bottles"}}},
    {"BottlesCustomPathNotFull",
     {{kBottles + "/data.yml", "custom_bottles_path: 'bottles'\n"}},
     {},
     {},
     {},
     {},
     "",
     {{kBottles + "/data.yml", PlaceOutcome::Malformed, "custom_bottles_path"}}},
    {"CrossOverBottle",
     Join(GamePrefixFiles(kCrossOver + "/Steam"), {{kCrossOver + "/Steam/cxbottle.conf", "[Bottle]\n"}}),
     GamePrefixLink(kCrossOver + "/Steam"),
     {},
     {},
     {},
     kCrossOver + "/Steam" + kFound,
     {}},
    // A folder there without CrossOver's settings file is not one of its bottles.
    {"CrossOverFolderWithoutItsSettings",
     GamePrefixFiles(kCrossOver + "/Stray"),
     GamePrefixLink(kCrossOver + "/Stray"),
     {},
     {},
     {},
     "",
     {{kCrossOver + "/Stray", PlaceOutcome::ImageAbsent, "cxbottle.conf"}}},
    {"WhiskyBottle",
     GamePrefixFiles(kWhisky + "/B1A2"),
     GamePrefixLink(kWhisky + "/B1A2"),
     {},
     {},
     {},
     kWhisky + "/B1A2" + kFound,
     {}},
    // Proton: a prefix without GOG's folders is passed over unread; the one
    // where GOG's setup ran is read.
    {"ProtonPrefixWhereGogSetupRan",
     Join(Join(GamePrefixFiles(kCompatdata + "/3000000001/pfx"),
               {{kCompatdata + "/2000000001/pfx/system.reg", kGameReg},
                {kCompatdata + "/2000000001/pfx/drive_c/windows/", ""}}),
          {{"/home/deck/.steam/x", ""}}),
     Join(GamePrefixLink(kCompatdata + "/3000000001/pfx"),
          {{"/home/deck/.steam/steam", "../.local/share/Steam"}, {"/home/deck/.steam/root", "../.local/share/Steam"}}),
     {},
     {},
     {},
     "/home/deck/.steam/steam/steamapps/compatdata/3000000001/pfx" + kFound,
     {{"/home/deck/.steam/steam/steamapps/compatdata/2000000001/pfx", PlaceOutcome::PassedOver, "GOG Games"},
      {kCompatdata, PlaceOutcome::SameAsEarlier}}},
    {"ProtonPrefixOfGogGalaxy",
     {{kCompatdata + "/3000000002/pfx/system.reg",
       GogSystemReg("C:\\\\Program Files (x86)\\\\GOG Galaxy\\\\Games\\\\Tomb Raider")},
      {kCompatdata + "/3000000002/pfx/drive_c/Program Files (x86)/GOG Galaxy/Games/Tomb Raider/GAME.GOG", "image"}},
     GamePrefixLink(kCompatdata + "/3000000002/pfx"),
     {},
     {},
     {},
     kCompatdata + "/3000000002/pfx/dosdevices/c:/Program Files (x86)/GOG Galaxy/Games/Tomb Raider/GAME.GOG",
     {}},
    // GOG Galaxy's database, where no registry key names the game.
    {"GalaxyDatabaseInAPrefix",
     {{kBottles + "/bottles/Galaxy/system.reg", "WINE REGISTRY Version 2\n\n"},
      {kBottles + "/bottles/Galaxy/drive_c/Program Files (x86)/GOG Galaxy/Games/Tomb Raider/GAME.GOG", "image"}},
     GamePrefixLink(kBottles + "/bottles/Galaxy"),
     {},
     {{kBottles + "/bottles/Galaxy/" + kGalaxyDb,
       "CREATE TABLE InstalledBaseProducts (productId INTEGER PRIMARY KEY, installationPath TEXT, "
       "installationDate TEXT);"
       "INSERT INTO InstalledBaseProducts VALUES (1207658930, 'C:\\Program Files (x86)\\GOG Galaxy\\Games\\Other', '');"
       "INSERT INTO InstalledBaseProducts VALUES (1207663463, "
       "'C:\\Program Files (x86)\\GOG Galaxy\\Games\\Tomb Raider', '2024-01-01');"}},
     {},
     kBottles + "/bottles/Galaxy/dosdevices/c:/Program Files (x86)/GOG Galaxy/Games/Tomb Raider/GAME.GOG",
     {{kBottles + "/bottles/Galaxy/system.reg", PlaceOutcome::ImageAbsent},
      {kBottles + "/bottles/Galaxy/" + kGalaxyDb, PlaceOutcome::Followed}}},
    {"GalaxyDatabaseWithoutTheGame",
     {{kBottles + "/bottles/Galaxy/system.reg", "WINE REGISTRY Version 2\n\n"}},
     {},
     {},
     {{kBottles + "/bottles/Galaxy/" + kGalaxyDb,
       "CREATE TABLE InstalledBaseProducts (productId INTEGER PRIMARY KEY, installationPath TEXT);"}},
     {},
     "",
     {{kBottles + "/bottles/Galaxy/" + kGalaxyDb, PlaceOutcome::ImageAbsent}}},
};

class LauncherPrefixes : public ::testing::TestWithParam<LauncherHome> {};

TEST_P(LauncherPrefixes, FindTheImageAndTellWhereTheyLooked) {
    // Rows with links are skipped where the system cannot make them, which here covers nearly the
    // whole table; a pass there says little about prefixes.
    SearchHome(GetParam(), [](const FakeHost& host) { return FindHostGogImage(host); });
}

INSTANTIATE_TEST_SUITE_P(Homes, LauncherPrefixes, ::testing::ValuesIn(kHomes), CaseName());

} // namespace
} // namespace quarrow::test
