// The GOG locator in homes where Lutris or minigalaxy unpacked GOG's
// installer, each laid out as the launcher writes it, and GAME.GOG copied
// beside the destination by hand.

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "host_sources.h"
#include "launcher_home.h"

namespace quarrow::test {
namespace {

// Runs FindHostGogImage over a table of made-up homes and compares its report with what the row
// expects. SearchHome plants one row in a new FakeHost, hands that host to the locator, then
// checks the path found and the places noted. The strings and the two row builders feed the table,
// and the strings must stay above it, since objects of one source file are initialised in the
// order they are defined. Rows with databases are skipped in a build without SQLite.
const std::string kPga = "/home/deck/.local/share/lutris/pga.db";
// Its case leaves kPga out and expects it noted as Missing. The game there is in /srv/games/tr,
// outside Games/gog, so looking through that folder cannot stand in for the record.
const std::string kPgaFlatpak = "/home/deck/.var/app/net.lutris.Lutris/data/lutris/pga.db";
// Serves as the directory in database rows and as a folder to be found without a record. Where the
// info file is there too, the path found cannot tell the two routes apart; the outcome noted for
// kPga does.
const std::string kLutrisGame = "/home/deck/Games/gog/tomb-raider-1";
// The number must agree with kInfoText, the default service_id in GameRow and the registry key in
// GogSystemReg. Folders turned down for lack of this file are expected to have its name in their
// note.
const std::string kInfo = "goggame-1207663463.info";
const std::string kInfoText = "{\"gameId\": \"1207663463\", \"name\": \"Tomb Raider 1\"}";
// Applies while XDG_CONFIG_HOME is unset. With the variable at /cfg, the case for it puts the file
// at /cfg/minigalaxy/config.json, so the variable replaces /home/deck/.config.
const std::string kMinigalaxyConfig = "/home/deck/.config/minigalaxy/config.json";
const std::string kGogGames = "/home/deck/GOG Games";

// The game's row as Lutris's GOG service writes it.
std::string GameRow(const std::string& directory, const std::string& serviceId = "'1207663463'",
                    const std::string& installed = "1") {
    // The values follow the column list of the INSERT in LutrisDatabase. The directory gets its
    // SQL quotes here and must hold no single quote; serviceId and installed go in as written, so
    // a text id brings its own quotes. GameRow("/srv/then", "'1207663463'", "0") ends in
    // '/srv/then', 'gog', '1207663463', 0.
    return "'Tomb Raider 1', 'tomb-raider-1', 'dosbox', 'Linux', '" + directory + "', 'gog', " + serviceId + ", " +
           installed;
}

// A row of the same service with another id. Put before the game's row, it shows that the id picks
// the record, not the first gog row; alone, it sends the search on to the folders.
std::string OtherRow(const std::string& directory) {
    return "'Quake', 'quake', 'dosbox', 'Linux', '" + directory + "', 'gog', '1435828198', 1";
}


// Fields are positional, so an unused one still needs its {}: name, files, links, variables,
// databases, destination, found, noted. An empty found means the locator must return no path.
// Where two images are planted, the order matters: the uninstalled /srv/then row is inserted
// before /srv/now, so taking the first match would give the wrong folder. The table with the steam
// row has just four columns, so a query naming another column would fail on it.
const LauncherHome kHomes[] = {
    // Lutris: its record first, the folders below ~/Games/gog when that fails.
    {"LutrisRecordNamesTheFolder",
     {{kLutrisGame + "/" + kInfo, kInfoText}, {kLutrisGame + "/GAME.GOG", "image"}},
     {},
     {},
     {{kPga, LutrisDatabase({OtherRow("/home/deck/Games/gog/quake"), GameRow(kLutrisGame)})}},
     {},
     kLutrisGame + "/GAME.GOG",
     {{kPga, PlaceOutcome::Followed, "the game is in " + kLutrisGame}}},
    {"LutrisDepotInstallOneFolderDeeper",
     {{kLutrisGame + "/game/" + kInfo, kInfoText}, {kLutrisGame + "/game/GAME.GOG", "image"}},
     {},
     {},
     {{kPga, LutrisDatabase({GameRow(kLutrisGame)})}},
     {},
     kLutrisGame + "/game/GAME.GOG",
     {{kPga, PlaceOutcome::Followed}}},
    {"LutrisFlatpakRecord",
     {{"/srv/games/tr/GAME.GOG", "image"}},
     {},
     {},
     {{kPgaFlatpak, LutrisDatabase({GameRow("/srv/games/tr")})}},
     {},
     "/srv/games/tr/GAME.GOG",
     {{kPga, PlaceOutcome::Missing}, {kPgaFlatpak, PlaceOutcome::Followed}}},
    // A database in WAL mode, as a launcher may leave it.
    {"LutrisDatabaseInWalMode",
     {{kLutrisGame + "/GAME.GOG", "image"}},
     {},
     {},
     {{kPga, "PRAGMA journal_mode=WAL;" + LutrisDatabase({GameRow(kLutrisGame)})}},
     {},
     kLutrisGame + "/GAME.GOG",
     {{kPga, PlaceOutcome::Followed}}},
    // An uninstalled record is read after an installed one of the game.
    {"LutrisInstalledRecordFirst",
     {{"/srv/now/GAME.GOG", "image"}, {"/srv/then/GAME.GOG", "image"}},
     {},
     {},
     {{kPga, LutrisDatabase({GameRow("/srv/then", "'1207663463'", "0"), GameRow("/srv/now")})}},
     {},
     "/srv/now/GAME.GOG",
     {}},
    // Another service's id that happens to match is not the game.
    {"LutrisRecordOfAnotherServiceIsNotTheGame",
     {{"/srv/other/GAME.GOG", "image"}},
     {},
     {},
     {{kPga, "CREATE TABLE games (directory TEXT, service TEXT, service_id TEXT, installed INTEGER);"
             "INSERT INTO games VALUES ('/srv/other', 'steam', '1207663463', 1);"}},
     {},
     "",
     {{kPga, PlaceOutcome::ImageAbsent, "no record of the game"}}},
    {"LutrisWithoutTheRecordFindsTheGameFolder",
     {{kLutrisGame + "/" + kInfo, kInfoText},
      {kLutrisGame + "/GAME.GOG", "image"},
      {"/home/deck/Games/gog/quake/goggame-1435828198.info", "{}"}},
     {},
     {},
     {{kPga, LutrisDatabase({OtherRow("/home/deck/Games/gog/quake")})}},
     {},
     kLutrisGame + "/GAME.GOG",
     {{kPga, PlaceOutcome::ImageAbsent}, {"/home/deck/Games/gog/quake", PlaceOutcome::ImageAbsent, kInfo}}},
    {"LutrisGameFoldersWithoutADatabase",
     {{kLutrisGame + "/app/" + kInfo, kInfoText}, {kLutrisGame + "/app/GAME.GOG", "image"}},
     {},
     {},
     {},
     {},
     kLutrisGame + "/app/GAME.GOG",
     {{kPga, PlaceOutcome::Missing}}},
    // GAME.GOG without the game's info file is some other GOG game's image.
    {"AGameFolderWithoutTheInfoFileIsNotTheGame",
     {{"/home/deck/Games/gog/other/GAME.GOG", "image"}},
     {},
     {},
     {},
     {},
     "",
     {{"/home/deck/Games/gog/other", PlaceOutcome::ImageAbsent, kInfo}}},
    {"TheGameFolderWithoutTheImage",
     {{kLutrisGame + "/" + kInfo, kInfoText}},
     {},
     {},
     {},
     {},
     "",
     {{kLutrisGame + "/GAME.GOG", PlaceOutcome::ImageAbsent}}},

    // minigalaxy: ~/GOG Games by default, or its install_dir.
    {"MinigalaxyDefaultFolder",
     {{kGogGames + "/Tomb Raider 1/" + kInfo, kInfoText}, {kGogGames + "/Tomb Raider 1/GAME.GOG", "image"}},
     {},
     {},
     {},
     {},
     kGogGames + "/Tomb Raider 1/GAME.GOG",
     {}},
    {"MinigalaxyInstallDir",
     {{kMinigalaxyConfig, "{\"locale\": \"\", \"install_dir\": \"/mnt/sd/GOG\", \"keep_installers\": false}"},
      {"/mnt/sd/GOG/Tomb Raider 1/" + kInfo, kInfoText},
      {"/mnt/sd/GOG/Tomb Raider 1/GAME.GOG", "image"}},
     {},
     {},
     {},
     {},
     "/mnt/sd/GOG/Tomb Raider 1/GAME.GOG",
     {{kMinigalaxyConfig, PlaceOutcome::Followed, "/mnt/sd/GOG"}}},
    {"MinigalaxyInXdgConfigHome",
     {{"/cfg/minigalaxy/config.json", "{\"install_dir\": \"/games\"}"},
      {"/games/TR/" + kInfo, kInfoText},
      {"/games/TR/GAME.GOG", "image"}},
     {},
     {{"XDG_CONFIG_HOME", "/cfg"}},
     {},
     {},
     "/games/TR/GAME.GOG",
     {}},
    {"MinigalaxyRelativeInstallDir",
     {{kMinigalaxyConfig, "{\"install_dir\": \"GOG\"}"}},
     {},
     {},
     {},
     {},
     "",
     {{kMinigalaxyConfig, PlaceOutcome::Malformed, "install_dir"}}},
    // A Windows game installed under Wine: its prefix's registry names it.
    {"MinigalaxyWindowsGamePrefix",
     {{kGogGames + "/Tomb Raider 1/prefix/system.reg", GogSystemReg("C:\\\\GOG Games\\\\Tomb Raider")},
      {kGogGames + "/Tomb Raider 1/prefix/drive_c/GOG Games/Tomb Raider/GAME.GOG", "image"}},
     {{kGogGames + "/Tomb Raider 1/prefix/dosdevices/c:", "../drive_c"}},
     {},
     {},
     {},
     kGogGames + "/Tomb Raider 1/prefix/dosdevices/c:/GOG Games/Tomb Raider/GAME.GOG",
     {{kGogGames + "/Tomb Raider 1/prefix/system.reg", PlaceOutcome::Followed}}},

    // The folder itself: a copy beside the destination, or one level up.
    {"ImageInTheDestination",
     {{"/work/tr1/GAME.GOG", "image"}},
     {},
     {},
     {},
     "/work/tr1",
     "/work/tr1/GAME.GOG",
     {}},
    {"ImageBesideTheDestination",
     {{"/work/GAME.GOG", "image"}, {"/work/tr1/", ""}},
     {},
     {},
     {},
     "/work/tr1/",
     "/work/GAME.GOG",
     {{"/work/tr1/GAME.GOG", PlaceOutcome::ImageAbsent}}},
    {"AFolderNamedLikeTheImageIsNoImage",
     {{"/work/tr1/GAME.GOG/", ""}},
     {},
     {},
     {},
     "/work/tr1",
     "",
     {{"/work/tr1/GAME.GOG", PlaceOutcome::ImageAbsent}, {"/work/GAME.GOG", PlaceOutcome::ImageAbsent}}},
    {"ImageBesideTheRoot", {{"/GAME.GOG", "image"}}, {}, {}, {}, "/", "/GAME.GOG", {}},
};

class LauncherInstalls : public ::testing::TestWithParam<LauncherHome> {};

TEST_P(LauncherInstalls, FindTheImageAndTellWhereTheyLooked) {
    // Keep this call last in the body: GTEST_SKIP returns from SearchHome alone, so a statement
    // after it would still run for a skipped home.
    SearchHome(GetParam(), [](const FakeHost& host) { return FindHostGogImage(host); });
}

// GoogleTest needs the name suffixes that CaseName() gives to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Homes, LauncherInstalls, ::testing::ValuesIn(kHomes), CaseName());

} // namespace
} // namespace quarrow::test
