// The three locators against hostile homes: paths that hold a NUL, settings
// files that are FIFOs, huge, or nested without end, more of them than any
// home has, a relative HOME, and discs made of links. Every search must end
// at once, find nothing it should not, and say what it passed over and why.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "fake_host.h"
#include "host_sources.h"
#include "launcher_home.h"
#include "sqlite_query.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quarrow::test {
namespace {

using namespace std::string_literals;

const std::string kTail = "/steamapps/common/Tomb Raider (I)/GAME.GOG";
const std::string kPackagedSteam = "/home/deck/.local/share/Steam";
const std::string kVdf = kPackagedSteam + "/steamapps/libraryfolders.vdf";
const std::string kFlatpak = "/home/deck/.var/app/com.valvesoftware.Steam/.local/share/Steam";
const std::string kHeroic = "/home/deck/.config/heroic/gog_store/installed.json";
const std::string kGamesConfig = "/home/deck/.config/heroic/GamesConfig/";
const std::string kPrefix = "/home/deck/prefix";
const std::string kRegistry = kPrefix + "/system.reg";
const std::string kLutrisGames = "/home/deck/.local/share/lutris/games/";
const std::string kUserDirs = "/home/deck/.config/user-dirs.dirs";
const std::string kPga = "/home/deck/.local/share/lutris/pga.db";
const std::string kLutrisGog = "/home/deck/Games/gog/";
const std::string kMinigalaxy = "/home/deck/.config/minigalaxy/config.json";
const std::string kBottles = "/home/deck/.local/share/bottles/";
const std::string kCompatdata = "/home/deck/.local/share/Steam/steamapps/compatdata/";

// The game as Lutris unpacks it below ~/Games/gog.
void PlantGogFolder(FakeHost& host, const std::string& folder) {
    host.PlantText(folder + "/goggame-1207663463.info", "{}");
    host.PlantText(folder + "/GAME.GOG", "image");
}

// A prefix at prefix with the GOG client's entry for the game and its image.
bool PlantGamePrefix(FakeHost& host, const std::string& prefix) {
    host.PlantText(prefix + "/system.reg", "WINE REGISTRY Version 2\n\n[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n"
                                           "\"path\"=\"C:\\\\GOG Games\\\\TR\"\n");
    host.PlantText(prefix + "/drive_c/GOG Games/TR/GAME.GOG", "image");
    return host.Link(prefix + "/dosdevices/c:", "../drive_c");
}

bool PlantPga(FakeHost& host, const std::string& sql) {
    return MakeDatabase(host.Local(kPga), sql);
}

std::string Vdf(const std::vector<std::string>& libraries) {
    std::string text = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i] + "\"\n\t}\n";
    }
    return text + "}\n";
}

std::string Installed(const std::string& installPath) {
    return "{\"installed\": [{\"appName\": \"1207663463\", \"install_path\": \"" + installPath + "\"}]}";
}

std::string SystemReg(const std::string& values) {
    return "WINE REGISTRY Version 2\n\n[Software\\\\GOG.com\\\\Games\\\\1207663463] 1700000000\n" + values + "\n";
}

struct HostileHome {
    const char* name;
    SourceId source;
    std::function<bool(FakeHost&)> plant; // false: this system cannot make the home
    std::string found;                   // host path of what the locator gives; empty for nothing
    std::vector<Expect> noted;
};

bool Fifo(FakeHost& host, const std::string& path) {
    return host.Fifo(path);
}

// The game in /games/TR, and Heroic's list of it in a document nested levels
// deep in all: the list is two levels, and an array beside it holds
// levels - 1 arrays.
std::function<bool(FakeHost&)> NestedHeroicList(int levels) {
    return [levels](FakeHost& host) {
        host.PlantText("/games/TR/GAME.GOG", "image");
        const std::string list = Installed("/games/TR");
        const std::size_t deep = static_cast<std::size_t>(levels - 1);
        host.PlantText(kHeroic, list.substr(0, list.size() - 1) + ", \"deep\": " + std::string(deep, '[') +
                                    std::string(deep, ']') + "}");
        return true;
    };
}

const HostileHome kHomes[] = {
    // Paths holding a NUL: whatever reads them sees another, shorter path.
    {"SteamLibraryWithANul", SourceId::Steam,
     [](FakeHost& host) {
         host.PlantText("/mnt/games" + kTail, "image");
         host.PlantText(kVdf, Vdf({"/mnt/games\0/elsewhere"s}));
         return true;
     },
     "", {{kVdf, PlaceOutcome::Malformed}}},
    {"HeroicInstallPathWithANul", SourceId::Gog,
     [](FakeHost& host) {
         host.PlantText("/elsewhere/GAME.GOG", "another file");
         host.PlantText(kHeroic, Installed("/elsewhere/GAME.GOG\\u0000"));
         return true;
     },
     "", {{kHeroic, PlaceOutcome::Malformed, "install_path"}}},
    {"RegistryValueWithARawNul", SourceId::Gog,
     [](FakeHost& host) {
         host.SetVariable("WINEPREFIX", kPrefix);
         host.PlantText(kPrefix + "/drive_c/TR/GAME.GOG", "another file");
         host.PlantText(kRegistry, SystemReg("\"path\"=\"C:\\\\TR\\\\GAME.GOG"s + '\0' + "\""));
         return host.Link(kPrefix + "/dosdevices/c:", "../drive_c");
     },
     "", {{kRegistry, PlaceOutcome::Malformed}}},
    {"HeroicWinePrefixWithANul", SourceId::Gog,
     [](FakeHost& host) {
         host.PlantText(kGamesConfig + "1.json", "{\"1\": {\"winePrefix\": \"/home/deck/.wine\\u0000x\"}}");
         return true;
     },
     "", {{kGamesConfig + "1.json", PlaceOutcome::Malformed, "winePrefix"}}},

    // FIFOs where settings files should be: opening one for reading waits for
    // a writer that never comes.
    {"SteamLibraryListThatIsAFifo", SourceId::Steam,
     [](FakeHost& host) {
         host.PlantText(kFlatpak + kTail, "image");
         return Fifo(host, kVdf);
     },
     kFlatpak + kTail, {{kVdf, PlaceOutcome::Unreadable, "a FIFO"}}},
    {"HeroicListThatIsAFifo", SourceId::Gog, [](FakeHost& host) { return Fifo(host, kHeroic); }, "",
     {{kHeroic, PlaceOutcome::Unreadable, "a FIFO"}}},
    {"SystemRegThatIsAFifo", SourceId::Gog,
     [](FakeHost& host) {
         host.SetVariable("WINEPREFIX", kPrefix);
         return Fifo(host, kRegistry);
     },
     "", {{kRegistry, PlaceOutcome::Unreadable, "a FIFO, not a file"}}},
    {"MountTableThatIsAFifo", SourceId::Disc, [](FakeHost& host) { return Fifo(host, "/proc/self/mounts"); }, "",
     {{"/proc/self/mounts", PlaceOutcome::Unreadable, "a FIFO"}}},

    // Files larger than such a file ever is are passed over by their size,
    // unread.
    {"HugeSystemReg", SourceId::Gog,
     [](FakeHost& host) {
         host.SetVariable("WINEPREFIX", kPrefix);
         host.Sparse(kRegistry, std::uintmax_t{4} << 30);
         return true;
     },
     "", {{kRegistry, PlaceOutcome::PassedOver, "4.0 GiB"}}},
    {"HugeSteamLibraryList", SourceId::Steam,
     [](FakeHost& host) {
         host.Sparse(kVdf, 2 << 20);
         return true;
     },
     "", {{kVdf, PlaceOutcome::PassedOver, "2.0 MiB"}}},
    {"HugeHeroicList", SourceId::Gog,
     [](FakeHost& host) {
         host.Sparse(kHeroic, 16 << 20);
         return true;
     },
     "", {{kHeroic, PlaceOutcome::PassedOver, "16.0 MiB"}}},
    // A Lutris game file is told of when it is passed over, and the search
    // goes on to the next one.
    {"HugeLutrisGameFile", SourceId::Gog,
     [](FakeHost& host) {
         host.Sparse(kLutrisGames + "a-huge.yml", 2 << 20);
         host.PlantText(kLutrisGames + "b-galaxy.yml", "game:\n  prefix: /srv/wine/galaxy\n");
         host.PlantText("/srv/wine/galaxy/system.reg", SystemReg("\"path\"=\"C:\\\\TR\""));
         host.PlantText("/srv/wine/galaxy/drive_c/TR/GAME.GOG", "image");
         return host.Link("/srv/wine/galaxy/dosdevices/c:", "../drive_c");
     },
     "/srv/wine/galaxy/dosdevices/c:/TR/GAME.GOG",
     {{kLutrisGames + "a-huge.yml", PlaceOutcome::PassedOver, "2.0 MiB, larger than such a file is"}}},
    {"HeroicListNestedWithoutEnd", SourceId::Gog,
     [](FakeHost& host) {
         host.PlantText(kHeroic, std::string(1 << 20, '['));
         return true;
     },
     "", {{kHeroic, PlaceOutcome::Malformed, "nested deeper"}}},
    // The depth limit itself: 64 levels are read, 65 refused.
    {"HeroicListNested64Deep", SourceId::Gog, NestedHeroicList(64), "/games/TR/GAME.GOG",
     {{kHeroic, PlaceOutcome::Followed, "the game is in /games/TR"}}},
    {"HeroicListNested65Deep", SourceId::Gog, NestedHeroicList(65), "",
     {{kHeroic, PlaceOutcome::Malformed, "nested deeper than 64 levels"}}},
    {"GameSettingsNestedWithoutEnd", SourceId::Gog,
     [](FakeHost& host) {
         host.PlantText(kGamesConfig + "1.json", "{\"1\": " + std::string(100, '[') + std::string(100, ']') + "}");
         return true;
     },
     "", {{kGamesConfig + "1.json", PlaceOutcome::Malformed, "nested deeper"}}},

    // More settings files and prefixes than one search reads.
    {"ThousandsOfGameSettings", SourceId::Gog,
     [](FakeHost& host) {
         Tree files;
         for (int i = 0; i <= 1000; ++i) {
             char name[16];
             std::snprintf(name, sizeof name, "g%04d.json", i);
             files[kGamesConfig.substr(1) + name] = Bytes{'{', '}'};
         }
         host.Plant(files);
         return true;
     },
     "", {{kGamesConfig + "g1000.json", PlaceOutcome::PassedOver, "1000 files"}}},
    {"PrefixesOfLargeRegistries", SourceId::Gog,
     [](FakeHost& host) {
         host.SetVariable("WINEPREFIX", kPrefix);
         for (const char* prefix : {"/home/deck/prefix", "/home/deck/.wine", "/home/deck/Games/a"}) {
             host.Sparse(prefix + "/system.reg"s, 30 << 20);
         }
         return true;
     },
     "", {{"/home/deck/Games/a/system.reg", PlaceOutcome::PassedOver, "read 64.0 MiB"}}},
    {"HundredsOfPrefixes", SourceId::Gog,
     [](FakeHost& host) {
         Tree folders;
         for (int i = 0; i <= 500; ++i) {
             char name[16];
             std::snprintf(name, sizeof name, "p%03d/", i);
             folders["home/deck/Games/"s + name] = {};
         }
         host.Plant(folders);
         return true;
     },
     // ~/.wine comes first, so the 500th of ~/Games is the one past the limit.
     "", {{"/home/deck/Games/p499", PlaceOutcome::PassedOver, "and 1 more"}}},

#ifndef _WIN32
    // The Downloads folder and what it holds, looked for GOG's installer
    // (outside Windows: reading one needs innoextract).
    {"UserDirsThatIsAFifo", SourceId::Gog, [](FakeHost& host) { return Fifo(host, kUserDirs); }, "",
     {{kUserDirs, PlaceOutcome::Unreadable, "a FIFO"}}},
    {"HugeUserDirs", SourceId::Gog,
     [](FakeHost& host) {
         host.Sparse(kUserDirs, 2 << 20);
         return true;
     },
     "", {{kUserDirs, PlaceOutcome::PassedOver, "2.0 MiB"}}},
    // innoextract is never started on what would keep it waiting.
    {"InstallerThatIsAFifo", SourceId::Gog,
     [](FakeHost& host) { return Fifo(host, "/home/deck/Downloads/setup_tomb_raider_1.exe"); }, "",
     {{"/home/deck/Downloads/setup_tomb_raider_1.exe", PlaceOutcome::Missing, "a FIFO"}}},
    // A Downloads folder that is a link to the home: its folders, Downloads
    // among them, are not looked in.
    {"DownloadsThatLinksToTheHome", SourceId::Gog,
     [](FakeHost& host) {
         host.PlantText("/home/deck/games/setup_tomb_raider_1.exe", "MZ");
         return host.Link("/home/deck/Downloads", ".");
     },
     "", {{"/home/deck/Downloads", PlaceOutcome::ImageAbsent, "no setup_*.exe"}}},
#endif
    // Lutris's database: passed over by its size, never waited on, and
    // refused when it is none; its game folders are looked in all the same.
    {"HugeLutrisDatabase", SourceId::Gog,
     [](FakeHost& host) {
         host.Sparse(kPga, std::uintmax_t{4} << 30);
         PlantGogFolder(host, kLutrisGog + "tr1");
         return true;
     },
     // Without SQLite the build passes over every pga.db, whatever its size.
     kLutrisGog + "tr1/GAME.GOG", {{kPga, PlaceOutcome::PassedOver, SqliteAvailable() ? "4.0 GiB" : "SQLite"}}},
    {"LutrisDatabaseThatIsAFifo", SourceId::Gog, [](FakeHost& host) { return Fifo(host, kPga); }, "",
     {{kPga, PlaceOutcome::Unreadable, "a FIFO"}}},
    {"LutrisDatabaseThatIsNone", SourceId::Gog,
     [](FakeHost& host) {
         host.PlantText(kPga, std::string(8192, 'x'));
         return SqliteAvailable();
     },
     "", {{kPga, PlaceOutcome::Malformed, "not Lutris's database"}}},
    // The games table a view that never ends: the schema is not run.
    {"LutrisGamesThatAreAnEndlessView", SourceId::Gog,
     [](FakeHost& host) {
         return PlantPga(host, "CREATE VIEW games AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                               "SELECT '/srv' AS directory, 'gog' AS service, '' || i AS service_id, 1 AS installed "
                               "FROM n;");
     },
     "", {{kPga, PlaceOutcome::Malformed}}},
    {"LutrisDirectoryWithANul", SourceId::Gog,
     [](FakeHost& host) {
         host.PlantText("/srv/GAME.GOG", "another file");
         return PlantPga(host, "CREATE TABLE games (directory TEXT, service TEXT, service_id TEXT, installed INTEGER);"
                               "INSERT INTO games VALUES (CAST(X'2F737276002F7472' AS TEXT), 'gog', '1207663463', 1);");
     },
     "", {{kPga, PlaceOutcome::Malformed}}},
    // Links among the game folders are not followed out of ~/Games/gog.
    {"LutrisGameFolderThatLinksOut", SourceId::Gog,
     [](FakeHost& host) {
         PlantGogFolder(host, "/srv/tr1");
         return host.Link(kLutrisGog + "tr1", "../../../../srv/tr1");
     },
     "", {}},

    // minigalaxy's settings.
    {"MinigalaxyConfigNestedWithoutEnd", SourceId::Gog,
     [](FakeHost& host) {
         host.PlantText(kMinigalaxy, "{\"install_dir\": " + std::string(100000, '[') + "}");
         return true;
     },
     "", {{kMinigalaxy, PlaceOutcome::Malformed, "nested deeper"}}},
    {"HugeMinigalaxyConfig", SourceId::Gog,
     [](FakeHost& host) {
         host.Sparse(kMinigalaxy, 64 << 20);
         return true;
     },
     "", {{kMinigalaxy, PlaceOutcome::PassedOver, "64.0 MiB"}}},
    {"MinigalaxyConfigThatIsAFifo", SourceId::Gog, [](FakeHost& host) { return Fifo(host, kMinigalaxy); }, "",
     {{kMinigalaxy, PlaceOutcome::Unreadable, "a FIFO"}}},

    // Bottles: a loop of links, a link out, and its settings file.
    {"BottleLoop", SourceId::Gog,
     [](FakeHost& host) {
         if (!PlantGamePrefix(host, kBottles + "bottles/zz-real")) return false;
         return host.Link(kBottles + "bottles/loop", ".") && host.Link(kBottles + "bottles/up", "..");
     },
     kBottles + "bottles/zz-real/dosdevices/c:/GOG Games/TR/GAME.GOG",
     {{kBottles + "bottles/loop", PlaceOutcome::PassedOver, "a link"},
      {kBottles + "bottles/up", PlaceOutcome::PassedOver, "a link"}}},
    {"BottleThatLinksOut", SourceId::Gog,
     [](FakeHost& host) {
         return PlantGamePrefix(host, "/srv/prefix") && host.Link(kBottles + "bottles/out", "../../../../../../srv/prefix");
     },
     "", {{kBottles + "bottles/out", PlaceOutcome::PassedOver, "a link"}}},
    {"BottlesDataThatIsAFifo", SourceId::Gog, [](FakeHost& host) { return Fifo(host, kBottles + "data.yml"); }, "",
     {{kBottles + "data.yml", PlaceOutcome::Unreadable, "a FIFO"}}},
    {"HugeBottlesData", SourceId::Gog,
     [](FakeHost& host) {
         host.Sparse(kBottles + "data.yml", 2 << 20);
         return true;
     },
     "", {{kBottles + "data.yml", PlaceOutcome::PassedOver, "2.0 MiB"}}},

    // A Deck's fresh Proton prefixes: each system.reg nearly 3 MiB, more of
    // them than the read budget holds. Only the one where GOG's setup ran is
    // read, so it is found.
    {"ManyFreshProtonPrefixes", SourceId::Gog,
     [](FakeHost& host) {
         for (int i = 0; i < 40; ++i) {
             const std::string prefix = kCompatdata + std::to_string(1000 + i) + "/pfx";
             host.Sparse(prefix + "/system.reg", 2900 * 1024);
             host.PlantText(prefix + "/drive_c/windows/win.ini", "");
         }
         // The game's prefix as large as the others.
         if (!PlantGamePrefix(host, kCompatdata + "9999/pfx")) return false;
         const std::string registry = kCompatdata + "9999/pfx/system.reg";
         std::ifstream in(host.Local(registry), std::ios::binary);
         const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         host.PlantText(registry, text + std::string(2900 * 1024, '\n'));
         return true;
     },
     kCompatdata + "9999/pfx/dosdevices/c:/GOG Games/TR/GAME.GOG",
     {{kCompatdata + "1039/pfx", PlaceOutcome::PassedOver, "never ran"}}},

    // A relative HOME would be taken from wherever quarrow was started.
    {"RelativeHomeForSteam", SourceId::Steam,
     [](FakeHost& host) {
         host.SetHome("home/deck");
         return true;
     },
     "", {{"HOME", PlaceOutcome::Malformed, "home/deck"}}},
    {"RelativeHomeForGog", SourceId::Gog,
     [](FakeHost& host) {
         host.SetHome("home/deck");
         return true;
     },
     "", {{"HOME", PlaceOutcome::Malformed}}},

    // A disc the copy would not take, for it never follows a link.
    {"DiscWhoseDataIsALink", SourceId::Disc,
     [](FakeHost& host) {
         host.PlantText("/srv/copy/DATA/CRED1.PCX", "x");
         host.PlantText("/media/deck/B/DATA/CRED1.PCX", "x");
         return host.Link("/media/deck/A/DATA", "../../../srv/copy/DATA");
     },
     "/media/deck/B", {{"/media/deck/A", PlaceOutcome::ImageAbsent}}},
    {"DiscWhoseMarkerIsALink", SourceId::Disc,
     [](FakeHost& host) {
         host.PlantText("/media/deck/B/DATA/CRED1.PCX", "x");
         host.PlantText("/media/deck/A/DATA/TITLE.PCX", "x");
         return host.Link("/media/deck/A/DATA/CRED1.PCX", "../../B/DATA/CRED1.PCX");
     },
     "/media/deck/B", {{"/media/deck/A", PlaceOutcome::ImageAbsent}}},
    {"DiscWithARealDataBesideALinkedOne", SourceId::Disc,
     [](FakeHost& host) {
         host.PlantText("/media/deck/A/data/CRED1.PCX", "x");
         return host.Link("/media/deck/A/DATA", "data");
     },
     "/media/deck/A", {}},
};

SourceReport Find(SourceId source, const HostFileSystem& host) {
    switch (source) {
    case SourceId::Gog: return FindHostGogImage(host);
    case SourceId::Steam: return FindHostSteamImage(host);
    case SourceId::Disc: break;
    }
    return FindHostDisc(host);
}

class HostileHomes : public ::testing::TestWithParam<HostileHome> {};

TEST_P(HostileHomes, EndFindNothingTheyShouldNotAndSayWhatWasPassedOver) {
    const HostileHome& c = GetParam();
    FakeHost host;
    host.SetVariable("USER", "deck");
    if (!c.plant(host)) GTEST_SKIP() << "this system cannot make the home";

    const SourceReport report = Find(c.source, host);
    EXPECT_EQ(report.path, c.found.empty() ? "" : host.Local(c.found)) << Describe(report);
    ExpectNoted(report, c.noted);
    for (const SearchedPlace& place : report.searched) {
        EXPECT_EQ(place.place.find('\0'), std::string::npos) << "a place noted with a NUL\n" << Describe(report);
    }
}

INSTANTIATE_TEST_SUITE_P(Homes, HostileHomes, ::testing::ValuesIn(kHomes), CaseName());

#ifndef _WIN32
// The fake home, except that a file becomes a FIFO once its path has been
// asked for: a settings file swapped between a check and the open.
class SwappingHost final : public HostFileSystem {
public:
    SwappingHost(const FakeHost& host, std::string swapped) : m_host(host), m_swapped(std::move(swapped)) {}

    std::string Home() const override { return m_host.Home(); }
    std::string Variable(const std::string& name) const override { return m_host.Variable(name); }
    std::string Local(const std::string& hostPath) const override {
        if (hostPath == m_swapped && m_asked++ == 1) {
            std::filesystem::remove(m_host.Local(hostPath));
            m_host.Fifo(hostPath);
        }
        return m_host.Local(hostPath);
    }

private:
    const FakeHost& m_host;
    std::string m_swapped;
    mutable int m_asked = 0;
};

TEST(HostileHomeRaces, SettingsFileSwappedForAFifoAfterItsCheckDoesNotHang) {
    FakeHost host;
    host.SetVariable("WINEPREFIX", kPrefix);
    host.PlantText(kRegistry, SystemReg("\"path\"=\"C:\\\\TR\""));
    const SwappingHost swapping(host, kRegistry);

    // Should the search wait on the FIFO, a writer that comes and goes after
    // a while ends the wait, so that the test fails instead of hanging.
    std::atomic<bool> done = false;
    std::atomic<bool> rescued = false;
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while (!done) {
            const int fd = open(host.Local(kRegistry).c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                rescued = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const SourceReport report = FindHostGogImage(swapping);
    done = true;
    watchdog.join();
    EXPECT_FALSE(rescued) << "the search waited on a FIFO";
    EXPECT_FALSE(report.Found());
}
#endif

// The "same as earlier" check keeps what it has seen in a hash set; a list of
// five thousand libraries, each looked at once, is no work at all. (Compared
// pair by pair, it took minutes.)
TEST(HostileHomeSizes, FiveThousandLibrariesAreEachLookedInOnce) {
    FakeHost host;
    std::vector<std::string> libraries;
    Tree folders;
    for (int i = 0; i < 5000; ++i) {
        libraries.push_back("/mnt/lib" + std::to_string(i));
        folders["mnt/lib" + std::to_string(i) + "/"] = {};
    }
    host.Plant(folders);
    host.PlantText(libraries.back() + kTail, "image");
    libraries.insert(libraries.begin() + 2500, libraries.front()); // listed twice
    host.PlantText(kVdf, Vdf(libraries));

    const SourceReport report = FindHostSteamImage(host);
    EXPECT_EQ(report.path, host.Local("/mnt/lib4999" + kTail)) << Describe(report);
    EXPECT_EQ(CountOutcome(report, PlaceOutcome::ImageAbsent), 1 + 4999) << "the root and each library but the last";
    EXPECT_EQ(CountOutcome(report, PlaceOutcome::SameAsEarlier), 1);
    ExpectNoted(report, {{kVdf, PlaceOutcome::Followed, "lists 5001 libraries"}});
}

TEST(HostileHomeWords, OneLibraryIsOneLibrary) {
    FakeHost host;
    host.PlantText(kVdf, Vdf({kPackagedSteam}));
    ExpectNoted(FindHostSteamImage(host), {{kVdf, PlaceOutcome::Followed, "lists 1 library"}});
}

} // namespace
} // namespace quarrow::test
