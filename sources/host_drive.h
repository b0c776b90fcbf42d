#pragma once
// A game disc in a drive that nothing mounted (the Steam Deck in game mode,
// a desktop without automounting): read through the drive's device as a
// plain image of 2048-byte sectors, with the walk and guards of any image.

#include <string>
#include <vector>

#include "disc_drive.h"
#include "host_places.h"

namespace quarrow {

// The devices of the host's CD and DVD drives as host paths: /dev/sr0,
// /dev/sr1 ... in the order of their numbers, then /dev/cdrom (often a
// link to one of them). At most kMaxDiscDrives.
std::vector<std::string> HostDriveDevices(const HostFileSystem& host);
inline constexpr std::size_t kMaxDiscDrives = 32;

// Looks at each drive in turn, one place for each: no disc in it, a disc
// that is not the game's, a drive the user may not read, or the game's
// disc, which is noted Found. True when a drive holds the game.
bool LookInHostDrives(PlaceLog& log);

// What keeps a drive's device from being read, in the player's words, to
// follow its name ("holds no disc ..."; the cdrom group for a drive they
// may not read); empty for a ready one.
std::string DriveTrouble(const DriveProbe& probe);

} // namespace quarrow
