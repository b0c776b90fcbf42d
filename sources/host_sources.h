#pragma once
// The three sources outside Windows (Linux, Steam Deck, macOS, and the host
// under Wine): each locator looks through the places the store clients and
// the system use and reports every place it looked at. None writes anything
// or keeps state between calls; a broken file or folder is passed over and
// reported, never the end of the search.

#include "host_file_system.h"
#include "sources.h"

namespace quarrow {

// steamapps/common/Tomb Raider (I)/GAME.GOG in the Steam roots (the distribution's package,
// Flatpak, Snap, macOS) and in every library their libraryfolders.vdf lists.
SourceReport FindHostSteamImage(const HostFileSystem& host);

// GAME.GOG of the game's GOG install: as Heroic lists it, or as the GOG
// client registered it inside a Wine prefix.
SourceReport FindHostGogImage(const HostFileSystem& host);

// Whether the disc search reads the drives themselves when no mount holds
// the game: only a program on the host can, not one under Wine.
enum class DiscDrives { Passed, Read };

// The first mount point that holds DATA/CRED1.PCX, in any letter case;
// failing that, with DiscDrives::Read, the first drive whose disc does.
SourceReport FindHostDisc(const HostFileSystem& host, DiscDrives drives = DiscDrives::Passed);

// The finder over these three locators.
std::unique_ptr<SourceFinder> MakeHostSourceFinder(std::unique_ptr<HostFileSystem> host,
                                                   DiscDrives drives = DiscDrives::Passed);

} // namespace quarrow
