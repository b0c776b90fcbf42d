#pragma once
// GOG's offline installer (setup_*.exe, with its setup_*-N.bin parts) holds
// the game's GAME.GOG. Debian's innoextract takes it out, after the
// installer's GOG id has been checked, into a private folder on the
// destination's volume; the image import then reads it from there like any
// image, and the folder goes when the caller is done.

#include <cstdint>
#include <functional>
#include <string>

#include "innoextract.h"

namespace quarrow {

// What the installer must be and hold: the game's GOG id and its image's
// name, which the caller knows (sources/game_facts.h).
struct InstallerGame {
    const char* gogId;
    const char* imageName;
};

enum class InstallerResult {
    Ok,
    NoInnoextract,   // innoextract is not installed
    Refused,         // innoextract could not read the installer; why is its own words
    OtherGame,       // the installer is not this game's (its GOG id, if any, in detail)
    NoImage,         // it holds no GAME.GOG
    RarParts,        // an older installer whose .bin parts are RAR archives
    NoRoom,          // the destination cannot hold the copy of GAME.GOG
    NoFolder,        // no private folder could be made in the destination
    ExtractFailed,   // innoextract failed while taking GAME.GOG out; why in detail
    Stopped,         // the caller asked to stop
};

// A folder removed, with everything in it, when this goes (links inside
// are removed, never followed).
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    void Take(std::string path) { m_path = std::move(path); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

struct InstallerImage {
    InstallerResult result = InstallerResult::Ok;
    std::string detail;          // innoextract's reason, or the id found
    std::string imagePath;       // the GAME.GOG taken out, inside the folder
    std::uint64_t imageSize = 0; // its size, as the installer lists it
    std::uint64_t bytesFree = 0; // with NoRoom: what the destination has free
};

// Takes GAME.GOG out of installer into a new private folder in destination
// (an existing folder), which folder holds. The copy is counted against the
// destination's free space before it is written; innoextract checks every
// checksum as it extracts (-t), and a failure or a stop ends it with the
// folder left for folder's owner to remove.
InstallerImage ExtractInstallerImage(const std::string& installer, const InstallerGame& game,
                                     const std::string& destination,
                                     const std::function<bool()>& stopRequested, TemporaryFolder& folder);

// Why the installer could not be read, for both front ends; empty for Ok.
std::string DescribeInstallerFailure(const std::string& installer, const InstallerGame& game,
                                     const InstallerImage& image);

} // namespace quarrow
