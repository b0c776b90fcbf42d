#pragma once
// The Wine prefixes of the host user, where a Windows GOG client may have
// installed the game.

#include <string>
#include <vector>

#include "host_places.h"

namespace quarrow {

// Heroic's settings folders: $XDG_CONFIG_HOME/heroic, ~/.config/heroic, the
// Flatpak's and macOS's, in that order.
std::vector<std::string> HeroicConfigFolders(const HostFileSystem& host);

enum class PrefixKind {
    Wine,   // any other prefix
    Proton, // steamapps/compatdata/<app>/pfx: one per game Steam runs, most never saw GOG's setup
};

struct PrefixCandidate {
    std::string path; // host path
    PrefixKind kind = PrefixKind::Wine;
};

// Every prefix that may be one, in the order to look: $WINEPREFIX, ~/.wine,
// then the prefixes Heroic and Lutris keep, the bottles of Bottles,
// CrossOver and Whisky, and Proton's. Files that name prefixes and cannot be
// read are noted in log. Duplicates are left in; the caller passes over a
// prefix seen before.
std::vector<PrefixCandidate> WinePrefixCandidates(PlaceLog& log);

// The host path of a Windows path inside prefix: "C:\Games\TR" becomes
// prefix/dosdevices/c:/Games/TR, which Wine links to the drive's folder.
// Empty when windowsPath does not start with a drive letter.
std::string HostPathInPrefix(const std::string& prefix, const std::string& windowsPath);

} // namespace quarrow
