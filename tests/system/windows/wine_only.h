#pragma once
// Some tests change what belongs to the whole machine: the store clients'
// registry entries, drive letters. They run only inside a Wine prefix.

#include <string>

#include "wine_exports.h" // RunningUnderWine

namespace quarrow::test {

// The Unix path of the Wine prefix from WINEPREFIX; empty when unset.
std::string WinePrefix();

} // namespace quarrow::test
