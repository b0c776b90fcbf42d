#pragma once
// Where the game's files can come from on this machine. One implementation
// per platform; both front ends ask through this interface.

#include <memory>
#include <string>

namespace quarrow {

class SourceFinder {
public:
    virtual ~SourceFinder() = default;

    // Full UTF-8 paths at which the store clients keep GAME.GOG; the file
    // need not exist.
    virtual std::string GogImagePath() = 0;
    virtual std::string SteamImagePath() = 0;
    // Root of the first drive or mount that holds the game disc, or empty.
    virtual std::string DiscRoot() = 0;
};

// The finder for this platform, or null where none is written yet.
std::unique_ptr<SourceFinder> MakePlatformSourceFinder();

} // namespace quarrow
