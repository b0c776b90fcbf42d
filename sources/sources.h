#pragma once
// Where the game's files can come from on this machine. One implementation
// per platform; both front ends ask through this interface, and a finder
// tells every place it looked at, not only what it found.

#include <memory>
#include <string>
#include <vector>

namespace quarrow {

// The three sources, in the order the dialog shows them.
enum class SourceId { Gog, Steam, Disc };
inline constexpr SourceId kAllSources[] = {SourceId::Gog, SourceId::Steam, SourceId::Disc};

// Why a place that was looked at was passed over, or that it gave the source.
enum class PlaceOutcome {
    Found,         // the source is here
    Followed,      // read, and it told where to look next (libraryfolders.vdf, a registry value)
    Missing,       // no such file or folder (a dangling link included)
    Malformed,     // a file that should tell where to look could not be read as such
    ImageAbsent,   // the place is sound but holds no image or disc of the game
    Unreadable,    // there, but could not be opened or listed
    SameAsEarlier, // the same folder as one looked at before, reached another way
    PassedOver,    // not read: larger than such a file ever is, or the search read enough already
};

struct SearchedPlace {
    std::string place;  // a path, or a registry value's name; UTF-8
    PlaceOutcome outcome = PlaceOutcome::Missing;
    std::string detail; // a few words for the user; may be empty
};

struct SourceReport {
    SourceId source = SourceId::Gog;
    // The image file (GOG, Steam), the disc root or its drive's device, as
    // this process opens it; UTF-8. Empty when the source was not found.
    std::string path;
    std::vector<SearchedPlace> searched; // every place looked at, in order
    // The disc was found in a drive nothing mounted: path is the drive's
    // device, read as an image.
    bool drive = false;

    bool Found() const { return !path.empty(); }
    // A disc's root is copied through its files; everything else is read
    // as an image.
    bool CopiedAsFolder() const { return source == SourceId::Disc && !drive; }
};

// A source's state in the words of the dialog's rows, which `quarrow status`
// uses too.
inline constexpr char kSourceReadyWords[] = "Ready to import";
inline constexpr char kSourceNotFoundWords[] = "Not found";

class SourceFinder {
public:
    virtual ~SourceFinder() = default;
    virtual SourceReport Find(SourceId source) = 0;
};

// The finder for this platform; never null. destination is the folder the
// import fills ("." the current one), in and beside which a copy of the
// GOG image may lie (the dialog's own search does not look there).
std::unique_ptr<SourceFinder> MakePlatformSourceFinder(const std::string& destination = ".");

} // namespace quarrow
