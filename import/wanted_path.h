#pragma once

#include <string>

namespace quarrow {

// The import filter: keeps .\DATA and .\FMV with everything below them, but
// not .\DATA.NOW (a save-game folder of some releases). Case-sensitive
// prefixes, as the walk gives them.
bool IsWantedPath(std::string path);

} // namespace quarrow
