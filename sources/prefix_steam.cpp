#include <string>
#include <vector>

#include "steam_places.h"
#include "wine_prefixes.h"

namespace quarrow {

// On a Mac the game, Windows-only, has no Steam of its own: CrossOver's or
// Whisky's Windows Steam holds it, and Lutris and Bottles players do the same.
bool LookForSteamInPrefixes(PlaceLog& log) {
    const std::vector<PrefixCandidate> prefixes = WinePrefixCandidates(log);
    std::size_t looked = 0;
    for (const PrefixCandidate& prefix : prefixes) {
        // Proton runs one game each; its prefixes hold no Steam.
        if (prefix.kind == PrefixKind::Proton) continue;
        if (looked++ == kMaxSearchPrefixes) {
            log.Note(prefix.path, PlaceOutcome::PassedOver,
                     "the search looked in " + std::to_string(kMaxSearchPrefixes) + " Wine prefixes already");
            break;
        }
        if (!CheckHostFolder(log.Host(), prefix.path).Ok()) continue;
        std::string steam;
        for (const char* programFiles : {"drive_c/Program Files (x86)/Steam", "drive_c/Program Files/Steam"}) {
            const std::string folder = HostJoin(prefix.path, programFiles);
            if (CheckHostFolder(log.Host(), folder).Ok()) {
                steam = folder;
                break;
            }
        }
        if (steam.empty()) {
            log.Note(prefix.path, PlaceOutcome::ImageAbsent, "no Windows Steam in this prefix's Program Files");
            continue;
        }
        const SteamLook look = LookInSteamFolder(log, steam);
        if (look == SteamLook::Found) return true;
        if (look == SteamLook::NotThere && LookInSteamLibraries(log, steam, prefix.path)) return true;
    }
    return false;
}

} // namespace quarrow
