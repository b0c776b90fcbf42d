#pragma once
// The Wine prefixes that launchers other than Heroic and Lutris keep:
// Bottles (its own package and the Flatpak, and a folder of the player's
// choosing), CrossOver (macOS and Linux), Whisky, and Proton's one per game
// Steam runs.

#include <string>
#include <vector>

#include "host_places.h"
#include "wine_prefixes.h"

namespace quarrow {

// Each bottle of Bottles, CrossOver and Whisky. Bottles are folders of their
// own: a link among them is passed over and noted, so a link back to the
// folder of bottles cannot make a loop.
void AddBottlePrefixes(PlaceLog& log, std::vector<PrefixCandidate>& out);

// <Steam root>/steamapps/compatdata/<app>/pfx for each Steam root.
void AddProtonPrefixes(PlaceLog& log, std::vector<PrefixCandidate>& out);

// A fresh Proton prefix's system.reg is nearly 3 MiB, and a Deck has dozens:
// read only where GOG's setup or GOG Galaxy left a folder in drive_c.
// Otherwise notes the prefix as passed over.
bool ProtonPrefixMayHoldGog(PlaceLog& log, const std::string& prefix);

} // namespace quarrow
