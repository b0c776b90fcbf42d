#include <nlohmann/json.hpp>

#include <string>

#include "host_places.h"
#include "host_sources.h"
#include "wine_prefixes.h"
#include "wine_registry_text.h"

namespace quarrow {
namespace {

constexpr char kGameId[] = "1207663463";
constexpr std::size_t kMaxInstalledBytes = 16 * 1024 * 1024;
// A prefix's system.reg is a few MiB even with many programs installed.
constexpr std::size_t kMaxRegistryBytes = 256 * 1024 * 1024;

bool IsTheGame(const nlohmann::json& appName) {
    if (appName.is_string()) return appName.get<std::string>() == kGameId;
    if (appName.is_number_unsigned()) return std::to_string(appName.get<std::uint64_t>()) == kGameId;
    return false;
}

// Heroic lists its GOG games in gog_store/installed.json:
// {"installed": [{"appName": "1207663463", "install_path": "/home/deck/Games/Heroic/...", ...}]}.
bool LookInHeroic(PlaceLog& log, const std::string& configFolder) {
    const std::string listPath = HostJoin(configFolder, "gog_store/installed.json");
    std::string text;
    const PlaceCheck read = ReadHostFile(log.Host(), listPath, kMaxInstalledBytes, text);
    if (!read.Ok()) {
        log.Note(listPath, read);
        return false;
    }
    if (log.SeenBefore(listPath)) return false;
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    const auto installed = list.is_object() ? list.find("installed") : list.end();
    if (!list.is_object() || installed == list.end() || !installed->is_array()) {
        log.Note(listPath, PlaceOutcome::Malformed, "not Heroic's list of installed GOG games");
        return false;
    }
    for (const nlohmann::json& game : *installed) {
        if (!game.is_object()) continue;
        const auto appName = game.find("appName");
        if (appName == game.end() || !IsTheGame(*appName)) continue;
        const auto installPath = game.find("install_path");
        if (installPath == game.end() || !installPath->is_string() || installPath->get<std::string>().empty() ||
            installPath->get<std::string>().front() != '/') {
            log.Note(listPath, PlaceOutcome::Malformed, "the game's entry has no install_path");
            return false;
        }
        const std::string folder = installPath->get<std::string>();
        log.Note(listPath, PlaceOutcome::Followed, "the game is in " + folder);
        return log.TryImage(HostJoin(folder, "GAME.GOG"));
    }
    log.Note(listPath, PlaceOutcome::ImageAbsent, "the game is not among the installed ones");
    return false;
}

// The GOG client's registry entry inside a Wine prefix, read from its
// system.reg: the 64-bit key first, the 32-bit one when that gives nothing.
bool LookInPrefix(PlaceLog& log, const std::string& prefix) {
    if (!log.EnterFolder(prefix)) return false;
    const std::string registryPath = HostJoin(prefix, "system.reg");
    std::string text;
    PlaceCheck read = ReadHostFile(log.Host(), registryPath, kMaxRegistryBytes, text);
    if (!read.Ok()) {
        if (read.outcome == PlaceOutcome::Missing) read.detail = "no system.reg: not a Wine prefix";
        log.Note(registryPath, read);
        return false;
    }
    std::string gamePath;
    RegistryTextResult result = RegistryTextResult::NoValue;
    for (const char* key :
         {"Software\\GOG.com\\Games\\1207663463", "Software\\Wow6432Node\\GOG.com\\Games\\1207663463"}) {
        result = ReadWineRegistryString(text, key, "path", gamePath);
        if (result == RegistryTextResult::Malformed || !gamePath.empty()) break;
    }
    if (result == RegistryTextResult::Malformed) {
        log.Note(registryPath, PlaceOutcome::Malformed, "not a registry file Wine wrote");
        return false;
    }
    if (gamePath.empty()) {
        log.Note(registryPath, PlaceOutcome::ImageAbsent, "the GOG client did not register the game here");
        return false;
    }
    const std::string hostFolder = HostPathInPrefix(prefix, gamePath);
    if (hostFolder.empty()) {
        log.Note(registryPath, PlaceOutcome::Malformed, "the game's path is not on a drive: " + gamePath);
        return false;
    }
    log.Note(registryPath, PlaceOutcome::Followed, "the game is in " + gamePath);
    return log.TryImage(HostJoin(hostFolder, "GAME.GOG"));
}

} // namespace

SourceReport FindHostGogImage(const HostFileSystem& host) {
    PlaceLog log(SourceId::Gog, host);
    if (host.Home().empty()) {
        log.Note("HOME", PlaceOutcome::Missing, "the home folder is not known");
        return log.Take();
    }
    for (const std::string& config : HeroicConfigFolders(host)) {
        if (LookInHeroic(log, config)) return log.Take();
    }
    for (const std::string& prefix : WinePrefixCandidates(log)) {
        if (LookInPrefix(log, prefix)) break;
    }
    return log.Take();
}

} // namespace quarrow
