#pragma once
// GOG's offline installer of the game where a player keeps it unrun: the
// Downloads folder (XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Downloads,
// never below it) and minigalaxy's ~/GOG Games/installer/<Game>/. Each
// setup_*.exe there, this game's name first, is taken when innoextract reads
// the game's GOG id in it.

#include "host_places.h"

namespace quarrow {

// Installers checked by one search at most: each costs a run of innoextract.
inline constexpr std::size_t kMaxInstallersChecked = 16;

// Notes each place and candidate in log; true when one is this game's.
bool LookForGogInstallers(PlaceLog& log);

// The Downloads folder as user-dirs.dirs names it: XDG_DOWNLOAD_DIR="$HOME/…"
// or a full path; empty when the text names none.
std::string DownloadFolderIn(const std::string& userDirs, const std::string& home);

} // namespace quarrow
