// `quarrow status` finds GOG's installer of the game where players keep it
// unrun: the Downloads folder (as user-dirs.dirs names it, else ~/Downloads,
// and nothing below it) and minigalaxy's ~/GOG Games/installer/<Game>/; it
// tells this game's installer from another's by the GOG id, follows no link
// out, and `install gog` then imports from the installer it found, which
// list and verify refuse as no image.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "fake_home.h"
#include "image_writer.h"
#include "installer_fixtures.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

void Place(const std::string& kind, const std::string& at) {
    fs::create_directories(fs::path(at).parent_path());
    fs::copy_file(Installer(kind), at);
}

// The GOG row of status --json --verbose at home.
nlohmann::json GogRow(const std::string& home) {
    const RunResult run = QuarrowAtHome(home, {"status", "--json", "--verbose"}, home);
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    if (document.is_discarded()) return {};
    return document.at("sources").at(0);
}

std::string OutcomeOf(const nlohmann::json& row, const std::string& place) {
    for (const nlohmann::json& searched : row.at("searched")) {
        if (searched.at("place") == place) return searched.at("outcome").get<std::string>();
    }
    return "not looked at";
}

TEST(InstallerStatus, FindsTheGamesInstallerWherePlayersKeepIt) {
    if (!InstallersBuilt()) GTEST_SKIP() << "no installers: the fixture step was skipped";
    const std::string userDirs = "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                 "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9" "chargements\"\n";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> installers; // kind, path below home
        std::string userDirs;
        std::string found; // below home; empty for none
    };
    const std::vector<Case> cases = {
        {"this game's beside another's, whose name looks like it",
         {{"otherid", "Downloads/setup_tomb_raider_1_2.0.exe"}, {"lzma2", "Downloads/setup_game_1.0.exe"}},
         "",
         "Downloads/setup_game_1.0.exe"},
        {"the Downloads folder user-dirs.dirs names",
         {{"lzma2", "Downloads/setup_tomb_raider_1.exe"}, {"zip", "T\xc3\xa9l\xc3\xa9" "chargements/setup_tomb_raider_1.exe"}},
         userDirs,
         "T\xc3\xa9l\xc3\xa9" "chargements/setup_tomb_raider_1.exe"},
        {"minigalaxy's installer folder",
         {{"lzma2", "GOG Games/installer/Tomb Raider/setup_tomb_raider_1.exe"}},
         "",
         "GOG Games/installer/Tomb Raider/setup_tomb_raider_1.exe"},
        {"a folder below Downloads is not searched", {{"lzma2", "Downloads/games/setup_tomb_raider_1.exe"}}, "", ""},
        {"another game's installer alone", {{"otherid", "Downloads/setup_tomb_raider_1.exe"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir scratch("quarrow-installer-home");
        const std::string home = scratch.Path();
        for (const auto& [kind, path] : c.installers) Place(kind, home + "/" + path);
        if (!c.userDirs.empty()) PlantTree(home, {{".config/user-dirs.dirs", Bytes(c.userDirs.begin(), c.userDirs.end())}});
        const nlohmann::json row = GogRow(home);
        ASSERT_TRUE(row.is_object());
        if (c.found.empty()) {
            EXPECT_FALSE(row.at("found").get<bool>()) << row.dump(1);
            continue;
        }
        EXPECT_EQ(row.at("path"), home + "/" + c.found) << row.dump(1);
    }
}

TEST(InstallerStatus, NoLinkIsFollowedOutAndInstallGogImportsTheOneFound) {
    if (!InstallersBuilt()) GTEST_SKIP() << "no installers: the fixture step was skipped";
    const ScratchDir scratch("quarrow-installer-home");
    const std::string home = scratch / "home";
    Place("lzma2", scratch / "elsewhere/setup_tomb_raider_1.exe");
    fs::create_directories(home + "/Downloads");
    fs::create_symlink(scratch / "elsewhere/setup_tomb_raider_1.exe", home + "/Downloads/setup_tomb_raider_1.exe");
    nlohmann::json row = GogRow(home);
    ASSERT_TRUE(row.is_object());
    EXPECT_FALSE(row.at("found").get<bool>()) << row.dump(1);
    EXPECT_EQ(OutcomeOf(row, home + "/Downloads/setup_tomb_raider_1.exe"), "missing") << row.dump(1);

    fs::remove(home + "/Downloads/setup_tomb_raider_1.exe");
    Place("lzma2", home + "/Downloads/setup_tomb_raider_1.exe");
    row = GogRow(home);
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(OutcomeOf(row, home + "/Downloads/setup_tomb_raider_1.exe"), "found") << row.dump(1);
    const RunResult run = QuarrowAtHome(home, {"install", "gog", "--dest", scratch / "dest"}, home);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SnapshotTree(scratch / "dest"), SnapshotTree(kInstallerFixtures + "/small/expected"));
    // An installer is no image to list or verify: they say which command reads it.
    for (const char* verb : {"list", "verify"}) {
        const RunResult refused = QuarrowAtHome(home, {verb, "gog"}, home);
        EXPECT_EQ(refused.exitCode, 1) << verb;
        EXPECT_NE(refused.err.find("is GOG's offline installer, not an image: 'quarrow install"), std::string::npos)
            << refused.err;
    }
}

} // namespace
} // namespace quarrow::test
