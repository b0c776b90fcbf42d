#pragma once
// Heroic's list of the GOG games it installed, gog_store/installed.json:
// {"installed": [{"appName": "<GOG id>", "install_path": "...", ...}]}.
// The same file on Linux, macOS and Windows; only its paths differ.

#include <cstddef>
#include <string>
#include <string_view>

#include "sources.h"

namespace quarrow {

// The list is a few KiB for a large library.
inline constexpr std::size_t kMaxHeroicListBytes = 4 * 1024 * 1024;

struct HeroicListing {
    PlaceOutcome outcome = PlaceOutcome::Malformed; // Followed, ImageAbsent or Malformed
    std::string detail;                             // the words to note with the list
    std::string folder;                             // the game's install_path when Followed
};

// The game's folder in the list's text. install_path must be a full path:
// a host one ("/..."), or with windowsPaths a Windows one ("C:\...").
HeroicListing FindGameInHeroicList(std::string_view text, bool windowsPaths);

} // namespace quarrow
