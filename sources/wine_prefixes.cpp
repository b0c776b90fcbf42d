#include "wine_prefixes.h"

#include <nlohmann/json.hpp>

#include <string_view>

#include "ascii_case.h"
#include "launcher_prefixes.h"
#include "settings_json.h"
#include "settings_yaml.h"

namespace quarrow {
namespace {

// A game's settings are a few KiB.
constexpr std::size_t kMaxConfigBytes = 1024 * 1024;

// Children of folder that are folders, as host paths.
void AddSubfolders(const HostFileSystem& host, const std::string& folder, std::vector<PrefixCandidate>& out) {
    for (const std::string& name : ListHostFolder(host, folder)) {
        const std::string path = HostJoin(folder, name);
        if (CheckHostFolder(host, path).Ok()) out.push_back({path});
    }
}

// Heroic keeps each game's settings in GamesConfig/<appName>.json:
// {"<appName>": {"winePrefix": "/home/deck/Games/Heroic/Prefixes/default/Game", ...}}.
void AddHeroicGamePrefixes(PlaceLog& log, const std::string& configFolder, std::vector<PrefixCandidate>& out) {
    const std::string folder = HostJoin(configFolder, "GamesConfig");
    for (const std::string& name : ListHostFolder(log.Host(), folder)) {
        if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
        const std::string path = HostJoin(folder, name);
        std::string text;
        const PlaceCheck read = log.ReadSettings(path, kMaxConfigBytes, text);
        if (!read.Ok()) {
            log.Note(path, read);
            continue;
        }
        bool tooDeep = false;
        const nlohmann::json settings = ParseSettingsJson(text, tooDeep);
        if (!settings.is_object()) {
            log.Note(path, PlaceOutcome::Malformed, RefusedJsonWords(tooDeep, "not Heroic's game settings"));
            continue;
        }
        for (const auto& [game, values] : settings.items()) {
            if (!values.is_object()) continue;
            const auto prefix = values.find("winePrefix");
            std::string prefixPath;
            if (prefix == values.end()) continue;
            const JsonPath found = ReadJsonPath(*prefix, prefixPath);
            if (found == JsonPath::Full) out.push_back({prefixPath});
            if (found == JsonPath::Malformed) {
                log.Note(path, PlaceOutcome::Malformed, "a winePrefix that is not a full path");
            }
        }
    }
}

// Lutris keeps each game in a YAML file whose "game" section may name the
// prefix on a line "  prefix: /home/deck/Games/gog-galaxy".
void AddLutrisGamePrefixes(PlaceLog& log, const std::string& folder, std::vector<PrefixCandidate>& out) {
    for (const std::string& name : ListHostFolder(log.Host(), folder)) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".yml") continue;
        std::string text;
        const std::string path = HostJoin(folder, name);
        const PlaceCheck read = log.ReadSettings(path, kMaxConfigBytes, text);
        // Only what stops the search is told; other files are not the game's.
        if (read.outcome == PlaceOutcome::PassedOver) log.Note(path, read);
        if (!read.Ok()) continue;
        for (const std::string_view prefix : YamlLineValues(text, "prefix", false)) {
            if (IsFullHostPath(prefix)) out.push_back({std::string(prefix)});
        }
    }
}

} // namespace

std::vector<std::string> HeroicConfigFolders(const HostFileSystem& host) {
    std::vector<std::string> folders;
    const std::string configHome = host.Variable("XDG_CONFIG_HOME");
    if (IsFullHostPath(configHome)) folders.push_back(HostJoin(configHome, "heroic"));
    folders.push_back(HostJoin(host.Home(), ".config/heroic"));
    folders.push_back(HostJoin(host.Home(), ".var/app/com.heroicgameslauncher.hgl/config/heroic"));
    folders.push_back(HostJoin(host.Home(), "Library/Application Support/heroic")); // macOS
    return folders;
}

std::vector<PrefixCandidate> WinePrefixCandidates(PlaceLog& log) {
    const HostFileSystem& host = log.Host();
    const std::string home = host.Home();
    std::vector<PrefixCandidate> prefixes;
    const std::string winePrefix = host.Variable("WINEPREFIX");
    if (IsFullHostPath(winePrefix)) prefixes.push_back({winePrefix});
    prefixes.push_back({HostJoin(home, ".wine")});

    // Heroic: the prefix each game's settings name, and its default folders
    // ~/Games/Heroic/Prefixes/default/<game> (older versions without "default").
    for (const std::string& config : HeroicConfigFolders(host)) AddHeroicGamePrefixes(log, config, prefixes);
    AddSubfolders(host, HostJoin(home, "Games/Heroic/Prefixes/default"), prefixes);
    AddSubfolders(host, HostJoin(home, "Games/Heroic/Prefixes"), prefixes);

    // Lutris: the prefix each game's file names (the files moved from
    // ~/.config to ~/.local/share over its versions; Flatpak keeps both
    // below ~/.var), and its default game folder ~/Games/<game>.
    for (const char* folder :
         {".local/share/lutris/games", ".config/lutris/games", ".var/app/net.lutris.Lutris/data/lutris/games",
          ".var/app/net.lutris.Lutris/config/lutris/games"}) {
        AddLutrisGamePrefixes(log, HostJoin(home, folder), prefixes);
    }
    AddSubfolders(host, HostJoin(home, "Games"), prefixes);

    // Bottles, CrossOver and Whisky keep a folder of bottles, each a prefix;
    // Proton one per game Steam runs, the many last.
    AddBottlePrefixes(log, prefixes);
    AddProtonPrefixes(log, prefixes);
    return prefixes;
}

std::string HostPathInPrefix(const std::string& prefix, const std::string& windowsPath) {
    // "C:" alone or followed by a separator; "C:GOG" is relative to a folder we cannot know.
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return {};
    if (windowsPath.size() > 2 && windowsPath[2] != '\\' && windowsPath[2] != '/') return {};
    const char letter = LowerAscii(windowsPath[0]);
    if (letter < 'a' || letter > 'z') return {};
    std::string path = HostJoin(prefix, std::string("dosdevices/") + letter + ':');
    for (std::size_t i = 2; i < windowsPath.size(); ++i) {
        const char c = windowsPath[i] == '\\' ? '/' : windowsPath[i];
        if (c == '/' && path.back() == '/') continue; // no empty levels
        path.push_back(c);
    }
    while (path.back() == '/') path.pop_back();
    return path;
}

} // namespace quarrow
