#include <algorithm>
#include <string>
#include <utility>

#include "game_facts.h"
#include "heroic_list.h"
#include "host_database.h"
#include "host_installers.h"
#include "host_places.h"
#include "host_sources.h"
#include "launcher_installs.h"
#include "launcher_prefixes.h"
#include "wine_prefixes.h"
#include "wine_registry_text.h"

namespace quarrow {
namespace {

// A prefix's system.reg is a few MiB even with many programs installed.
constexpr std::size_t kMaxRegistryBytes = 32 * 1024 * 1024;
// GOG Galaxy's database grows with the library it knows: tens of MiB.
constexpr std::size_t kMaxGalaxyDatabaseBytes = 64 * 1024 * 1024;
constexpr char kGalaxyDatabase[] = "drive_c/ProgramData/GOG.com/Galaxy/storage/galaxy-2.0.db";
constexpr char kGalaxyQuery[] = "SELECT installationPath FROM InstalledBaseProducts WHERE productId = ?1";

// Heroic lists its GOG games in gog_store/installed.json.
bool LookInHeroic(PlaceLog& log, const std::string& configFolder) {
    const std::string listPath = HostJoin(configFolder, "gog_store/installed.json");
    std::string text;
    const PlaceCheck file = CheckHostFile(log.Host(), listPath);
    if (!file.Ok()) {
        log.Note(listPath, file);
        return false;
    }
    if (log.SeenBefore(listPath)) return false;
    const PlaceCheck read = log.ReadSettings(listPath, kMaxHeroicListBytes, text);
    if (!read.Ok()) {
        log.Note(listPath, read);
        return false;
    }
    const HeroicListing listing = FindGameInHeroicList(text, false);
    log.Note(listPath, listing.outcome, listing.detail);
    return listing.outcome == PlaceOutcome::Followed && log.TryImage(HostJoin(listing.folder, kImageName));
}

// GAME.GOG in windowsFolder of prefix, which the file at place named.
bool TryImageInPrefix(PlaceLog& log, const std::string& prefix, const std::string& place,
                      const std::string& windowsFolder) {
    const std::string hostFolder = HostPathInPrefix(prefix, windowsFolder);
    if (hostFolder.empty()) {
        log.Note(place, PlaceOutcome::Malformed, "the game's path is not on a drive: " + windowsFolder);
        return false;
    }
    log.Note(place, PlaceOutcome::Followed, "the game is in " + windowsFolder);
    return log.TryImage(HostJoin(hostFolder, kImageName));
}

// GOG Galaxy's own record of the game, where SQLite can read it.
bool LookInGalaxyDatabase(PlaceLog& log, const std::string& prefix) {
    static constexpr DatabaseQuestion kQuestion{kGalaxyQuery, kMaxGalaxyDatabaseBytes, "GOG Galaxy's database",
                                                "GOG Galaxy has not installed the game"};
    const std::string path = HostJoin(prefix, kGalaxyDatabase);
    // Most prefixes hold no GOG Galaxy: nothing to tell.
    const std::string folder = AskHostDatabase(log, path, kQuestion, true);
    return !folder.empty() && TryImageInPrefix(log, prefix, path, folder);
}

// The GOG client's registry entry inside a Wine prefix, read from its
// system.reg: the 64-bit key first, the 32-bit one when that gives nothing.
bool LookInPrefix(PlaceLog& log, const PrefixCandidate& candidate) {
    const std::string& prefix = candidate.path;
    if (!log.EnterFolder(prefix)) return false;
    if (candidate.kind == PrefixKind::Proton && !ProtonPrefixMayHoldGog(log, prefix)) return false;
    const std::string registryPath = HostJoin(prefix, "system.reg");
    std::string text;
    PlaceCheck read = log.ReadSettings(registryPath, kMaxRegistryBytes, text);
    if (!read.Ok()) {
        if (read.outcome == PlaceOutcome::Missing) {
            read.detail = read.detail == "not there" ? "no system.reg: not a Wine prefix"
                                                     : "no system.reg (" + read.detail + "): not a Wine prefix";
        }
        log.Note(registryPath, read);
        return false;
    }
    std::string gamePath;
    RegistryTextResult result = RegistryTextResult::NoValue;
    // The GOG client's key; where it is missing, the uninstaller's that
    // GOG's installer writes.
    const std::pair<std::string, const char*> values[] = {
        {"Software\\" + GogGameKey(), "path"},
        {"Software\\Wow6432Node\\" + GogGameKey(), "path"},
        {"Software\\" + GogUninstallKey(), "InstallLocation"},
        {"Software\\Wow6432Node\\" + GogUninstallKey(), "InstallLocation"},
    };
    // Every key read names the game's id, which Wine writes as plain digits:
    // a registry without them is walked once, to judge it, not four times.
    const bool namesTheGame = text.find(kGogGameId) != std::string::npos;
    for (const auto& [key, name] : values) {
        result = ReadWineRegistryString(text, key, name, gamePath);
        if (result == RegistryTextResult::Malformed || !gamePath.empty() || !namesTheGame) break;
    }
    if (result == RegistryTextResult::Malformed) {
        log.Note(registryPath, PlaceOutcome::Malformed, "not a registry file Wine wrote");
        return false;
    }
    if (gamePath.empty()) {
        log.Note(registryPath, PlaceOutcome::ImageAbsent,
                 "neither the GOG client nor GOG's installer registered the game here");
        return LookInGalaxyDatabase(log, prefix);
    }
    return TryImageInPrefix(log, prefix, registryPath, gamePath);
}

} // namespace

SourceReport FindHostGogImage(const HostFileSystem& host) {
    PlaceLog log(SourceId::Gog, host);
    if (!log.HomeUsable()) return log.Take();
    for (const std::string& config : HeroicConfigFolders(host)) {
        if (LookInHeroic(log, config)) return log.Take();
    }
    if (LookInLutris(log)) return log.Take();
    std::vector<PrefixCandidate> minigalaxyPrefixes;
    if (LookInMinigalaxy(log, minigalaxyPrefixes)) return log.Take();
    std::vector<PrefixCandidate> prefixes = WinePrefixCandidates(log);
    // Proton's stay last: the many of them are looked in when all else is.
    auto proton = std::find_if(prefixes.begin(), prefixes.end(),
                               [](const PrefixCandidate& prefix) { return prefix.kind == PrefixKind::Proton; });
    prefixes.insert(proton, minigalaxyPrefixes.begin(), minigalaxyPrefixes.end());
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (i == kMaxSearchPrefixes) {
            log.Note(prefixes[i].path, PlaceOutcome::PassedOver,
                     "and " + std::to_string(prefixes.size() - i - 1) + " more: the search looked in " +
                         std::to_string(kMaxSearchPrefixes) + " Wine prefixes already");
            break;
        }
        if (LookInPrefix(log, prefixes[i])) return log.Take();
    }
    if (LookBesideDestination(log)) return log.Take();
#ifndef _WIN32
    // An installer never run, last: it needs innoextract, which a Windows
    // program under Wine cannot start.
    LookForGogInstallers(log);
#endif
    return log.Take();
}

} // namespace quarrow
