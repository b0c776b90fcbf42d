#include <string>
#include <vector>

#include "game_facts.h"
#include "host_places.h"
#include "host_sources.h"
#include "steam_library.h"
#include "steam_places.h"
#include "wine_prefixes.h"

namespace quarrow {
namespace {

// libraryfolders.vdf is a few hundred bytes; anything past this is not one.
constexpr std::size_t kMaxVdfBytes = 1024 * 1024;
const std::string kImageBelowLibrary = std::string("steamapps/common/") + kSteamGameFolder + "/" + kImageName;

} // namespace

std::vector<std::string> SteamRoots(const HostFileSystem& host) {
    const std::string home = host.Home();
    std::vector<std::string> roots = {HostJoin(home, ".steam/steam"), HostJoin(home, ".steam/root")};
    const std::string dataHome = host.Variable("XDG_DATA_HOME");
    if (!dataHome.empty() && dataHome.front() == '/') roots.push_back(HostJoin(dataHome, "Steam"));
    for (const char* below : {".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                              ".var/app/com.valvesoftware.Steam/data/Steam", "snap/steam/common/.local/share/Steam",
                              "Library/Application Support/Steam"}) {
        roots.push_back(HostJoin(home, below));
    }
    return roots;
}

SteamLook LookInSteamFolder(PlaceLog& log, const std::string& folder) {
    if (!log.EnterFolder(folder)) return SteamLook::Skipped;
    return log.TryImage(HostJoin(folder, kImageBelowLibrary)) ? SteamLook::Found : SteamLook::NotThere;
}

bool LookInSteamLibraries(PlaceLog& log, const std::string& root, const std::string& prefix) {
    const std::string vdfPath = HostJoin(root, "steamapps/libraryfolders.vdf");
    std::string text;
    const PlaceCheck read = log.ReadSettings(vdfPath, kMaxVdfBytes, text);
    if (!read.Ok()) {
        log.Note(vdfPath, read);
        return false;
    }
    bool whole = false;
    const std::vector<std::string> libraries = ParseSteamLibraryFolders(text, whole);
    // Libraries read before the damage are still looked in.
    log.Note(vdfPath, whole ? PlaceOutcome::Followed : PlaceOutcome::Malformed,
             whole ? "lists " + std::to_string(libraries.size()) + (libraries.size() == 1 ? " library" : " libraries")
                   : "not a library list Steam wrote");
    for (const std::string& library : libraries) {
        const std::string folder = prefix.empty() ? library : HostPathInPrefix(prefix, library);
        if (folder.empty() || folder.front() != '/') {
            log.Note(library, PlaceOutcome::Malformed, prefix.empty() ? "not a full path" : "not on a drive");
            continue;
        }
        if (LookInSteamFolder(log, folder) == SteamLook::Found) return true;
    }
    return false;
}

SourceReport FindHostSteamImage(const HostFileSystem& host) {
    PlaceLog log(SourceId::Steam, host);
    if (!log.HomeUsable()) return log.Take();
    for (const std::string& root : SteamRoots(host)) {
        const SteamLook look = LookInSteamFolder(log, root);
        if (look == SteamLook::Found) return log.Take();
        if (look == SteamLook::NotThere && LookInSteamLibraries(log, root)) return log.Take();
    }
    LookForSteamInPrefixes(log);
    return log.Take();
}

} // namespace quarrow
