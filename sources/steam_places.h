#pragma once
// What the Steam locator shares with the places that hold a Steam of their
// own: the host's Steam roots, and the look into one Steam folder and the
// libraries its libraryfolders.vdf lists.

#include <string>
#include <vector>

#include "host_places.h"

namespace quarrow {

// Where Steam keeps its folder: the distribution package's links and folder,
// the Flatpak and Snap packages, and macOS. Several usually lead to one folder.
std::vector<std::string> SteamRoots(const HostFileSystem& host);

enum class SteamLook { Found, NotThere, Skipped };

// Looks in one Steam folder, root or library. Skipped when the folder is
// missing, unreadable or one looked in before.
SteamLook LookInSteamFolder(PlaceLog& log, const std::string& folder);

// The further libraries that root's libraryfolders.vdf lists (the root
// itself usually among them, passed over as seen before). A Windows Steam
// inside a Wine prefix lists Windows paths: prefix, when not empty, is where
// they are read ("D:\Games" as prefix/dosdevices/d:/Games).
bool LookInSteamLibraries(PlaceLog& log, const std::string& root, const std::string& prefix = {});

// The Windows Steam of each Wine prefix but Proton's: drive_c/Program Files
// (x86)/Steam, or Program Files in a 32-bit prefix, and its libraries.
bool LookForSteamInPrefixes(PlaceLog& log);

} // namespace quarrow
