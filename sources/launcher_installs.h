#pragma once
// Launchers that unpack GOG's installer without the GOG client or a
// registry: Lutris (its GOG games for DOSBox) and minigalaxy. And the folder
// the import fills, where a player who copied the game by hand keeps it.

#include <string>
#include <vector>

#include "host_places.h"
#include "wine_prefixes.h"

namespace quarrow {

// The game's record in Lutris's pga.db (its package's and the Flatpak's),
// read where this build has SQLite; otherwise, or when the record does not
// lead to the image, the game folders below ~/Games/gog.
bool LookInLutris(PlaceLog& log);

// The game folders in minigalaxy's install folder (install_dir of its
// config.json, ~/GOG Games by default). The prefix of each Windows game
// (<game>/prefix) is added to prefixes.
bool LookInMinigalaxy(PlaceLog& log, std::vector<PrefixCandidate>& prefixes);

// GAME.GOG in the folder the import fills, then in the one above it.
bool LookBesideDestination(PlaceLog& log);

} // namespace quarrow
