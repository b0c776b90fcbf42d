#include "launcher_installs.h"

#include <nlohmann/json.hpp>

#include "game_facts.h"
#include "host_database.h"
#include "settings_json.h"
#include "settings_yaml.h"

namespace quarrow {
namespace {

// Lutris's database is a few hundred KiB with a large library; one past
// this is no such database, and is not read.
constexpr std::size_t kMaxLutrisDatabaseBytes = 32 * 1024 * 1024;
// minigalaxy's settings are a few hundred bytes.
constexpr std::size_t kMaxMinigalaxyConfigBytes = 1024 * 1024;

// Lutris's own record of the game, as its GOG service writes it.
constexpr char kLutrisQuery[] =
    "SELECT directory FROM games WHERE service = 'gog' AND service_id = ?1 AND directory <> '' "
    "ORDER BY installed DESC LIMIT 1";

// folder itself or a folder one level below it, not reached through a link,
// that holds the game's goggame-<id>.info; empty when none does.
std::string GameFolderWithin(const HostFileSystem& host, const std::string& folder) {
    const std::string info = GogInfoFileName();
    if (CheckHostFile(host, HostJoin(folder, info)).Ok()) return folder;
    for (const std::string& name : ListHostFolder(host, folder)) {
        const std::string below = HostJoin(folder, name);
        if (!CheckHostEntryNotFollowed(host, below, true).Ok()) continue;
        if (CheckHostFile(host, HostJoin(below, info)).Ok()) return below;
    }
    return {};
}

// Each folder below parent, or one level further down, that GOG's installer
// unpacked the game into. Links among them are not followed.
bool LookInGameFolders(PlaceLog& log, const std::string& parent) {
    const HostFileSystem& host = log.Host();
    if (!CheckHostFolder(host, parent).Ok() || log.SeenBefore(parent)) return false;
    for (const std::string& name : ListHostFolder(host, parent)) {
        const std::string folder = HostJoin(parent, name);
        if (!CheckHostEntryNotFollowed(host, folder, true).Ok()) continue;
        const std::string game = GameFolderWithin(host, folder);
        if (game.empty()) {
            log.Note(folder, PlaceOutcome::ImageAbsent, "no " + GogInfoFileName() + " here or one level below");
            continue;
        }
        if (log.TryImage(HostJoin(game, kImageName))) return true;
    }
    return false;
}

// pga.db at path: Found when the game's record leads to the image.
bool LookInLutrisDatabase(PlaceLog& log, const std::string& path) {
    static constexpr DatabaseQuestion kQuestion{kLutrisQuery, kMaxLutrisDatabaseBytes, "Lutris's database of games",
                                                "Lutris has no record of the game from GOG"};
    const std::string directory = AskHostDatabase(log, path, kQuestion, false);
    if (directory.empty()) return false;
    if (!IsFullHostPath(directory)) {
        log.Note(path, PlaceOutcome::Malformed, "the game's directory is not a full path");
        return false;
    }
    log.Note(path, PlaceOutcome::Followed, "the game is in " + directory);
    // A depot install puts the game one folder deeper.
    const std::string game = GameFolderWithin(log.Host(), directory);
    return log.TryImage(HostJoin(game.empty() ? directory : game, kImageName));
}

// install_dir of minigalaxy's config.json at path; empty when it names none.
std::string MinigalaxyInstallFolder(PlaceLog& log, const std::string& path) {
    const PlaceCheck file = CheckHostFile(log.Host(), path);
    if (!file.Ok()) {
        log.Note(path, file);
        return {};
    }
    if (log.SeenBefore(path)) return {};
    std::string text;
    const PlaceCheck read = log.ReadSettings(path, kMaxMinigalaxyConfigBytes, text);
    if (!read.Ok()) {
        log.Note(path, read);
        return {};
    }
    bool tooDeep = false;
    const nlohmann::json config = ParseSettingsJson(text, tooDeep);
    if (!config.is_object()) {
        log.Note(path, PlaceOutcome::Malformed, RefusedJsonWords(tooDeep, "not minigalaxy's settings"));
        return {};
    }
    const auto installDir = config.find("install_dir");
    std::string folder;
    const JsonPath found = installDir == config.end() ? JsonPath::Absent : ReadJsonPath(*installDir, folder);
    if (found == JsonPath::Malformed) {
        log.Note(path, PlaceOutcome::Malformed, "an install_dir that is not a full path");
        return {};
    }
    if (found == JsonPath::Full) log.Note(path, PlaceOutcome::Followed, "games are installed in " + folder);
    return folder;
}

} // namespace

bool LookInLutris(PlaceLog& log) {
    const HostFileSystem& host = log.Host();
    const std::string home = host.Home();
    std::vector<std::string> databases;
    const std::string dataHome = host.Variable("XDG_DATA_HOME");
    if (IsFullHostPath(dataHome)) databases.push_back(HostJoin(dataHome, "lutris/pga.db"));
    databases.push_back(HostJoin(home, ".local/share/lutris/pga.db"));
    databases.push_back(HostJoin(home, ".var/app/net.lutris.Lutris/data/lutris/pga.db"));
    for (const std::string& database : databases) {
        if (LookInLutrisDatabase(log, database)) return true;
    }
    return LookInGameFolders(log, HostJoin(home, "Games/gog"));
}

bool LookInMinigalaxy(PlaceLog& log, std::vector<PrefixCandidate>& prefixes) {
    const HostFileSystem& host = log.Host();
    const std::string home = host.Home();
    std::vector<std::string> configs;
    const std::string configHome = host.Variable("XDG_CONFIG_HOME");
    if (IsFullHostPath(configHome)) configs.push_back(HostJoin(configHome, "minigalaxy/config.json"));
    configs.push_back(HostJoin(home, ".config/minigalaxy/config.json"));
    configs.push_back(HostJoin(home, ".var/app/io.github.sharkwouter.Minigalaxy/config/minigalaxy/config.json"));
    std::vector<std::string> folders;
    for (const std::string& config : configs) {
        std::string folder = MinigalaxyInstallFolder(log, config);
        if (!folder.empty()) folders.push_back(std::move(folder));
    }
    folders.push_back(HostJoin(home, "GOG Games"));
    for (const std::string& folder : folders) {
        if (LookInGameFolders(log, folder)) return true;
        for (const std::string& name : ListHostFolder(host, folder)) {
            const std::string prefix = HostJoin(HostJoin(folder, name), "prefix");
            if (CheckHostEntryNotFollowed(host, prefix, true).Ok()) prefixes.push_back({prefix});
        }
    }
    return false;
}

bool LookBesideDestination(PlaceLog& log) {
    std::string folder = log.Host().Destination();
    if (!IsFullHostPath(folder)) return false;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (log.TryImage(HostJoin(folder, kImageName))) return true;
    const std::size_t slash = folder.rfind('/');
    if (folder == "/" || slash == std::string::npos) return false;
    return log.TryImage(HostJoin(slash == 0 ? "/" : folder.substr(0, slash), kImageName));
}

} // namespace quarrow
