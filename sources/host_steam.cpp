#include <string>
#include <vector>

#include "game_facts.h"
#include "host_places.h"
#include "host_sources.h"
#include "steam_library.h"

namespace quarrow {
namespace {

// libraryfolders.vdf is a few hundred bytes; anything past this is not one.
constexpr std::size_t kMaxVdfBytes = 1024 * 1024;
const std::string kImageBelowLibrary = std::string("steamapps/common/") + kSteamGameFolder + "/" + kImageName;

// Where Steam keeps its folder: the distribution package's links and folder, the
// Flatpak and Snap packages, and macOS. Several usually lead to one folder.
std::vector<std::string> SteamRoots(const HostFileSystem& host) {
    const std::string home = host.Home();
    std::vector<std::string> roots = {HostJoin(home, ".steam/steam"), HostJoin(home, ".steam/root")};
    const std::string dataHome = host.Variable("XDG_DATA_HOME");
    if (!dataHome.empty() && dataHome.front() == '/') roots.push_back(HostJoin(dataHome, "Steam"));
    for (const char* below : {".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                              ".var/app/com.valvesoftware.Steam/data/Steam", "snap/steam/common/.local/share/Steam",
                              "Library/Application Support/Steam"}) {
        roots.push_back(HostJoin(home, below));
    }
    return roots;
}

enum class Look { Found, NotThere, Skipped };

// Looks in one Steam folder, root or library. Skipped when the folder is
// missing, unreadable or one looked in before.
Look LookInFolder(PlaceLog& log, const std::string& folder) {
    if (!log.EnterFolder(folder)) return Look::Skipped;
    return log.TryImage(HostJoin(folder, kImageBelowLibrary)) ? Look::Found : Look::NotThere;
}

// The further libraries that root's libraryfolders.vdf lists (the root
// itself usually among them, passed over as seen before).
bool LookInLibraries(PlaceLog& log, const std::string& root) {
    const std::string vdfPath = HostJoin(root, "steamapps/libraryfolders.vdf");
    std::string text;
    const PlaceCheck read = log.ReadSettings(vdfPath, kMaxVdfBytes, text);
    if (!read.Ok()) {
        log.Note(vdfPath, read);
        return false;
    }
    bool whole = false;
    const std::vector<std::string> libraries = ParseSteamLibraryFolders(text, whole);
    // Libraries read before the damage are still looked in.
    log.Note(vdfPath, whole ? PlaceOutcome::Followed : PlaceOutcome::Malformed,
             whole ? "lists " + std::to_string(libraries.size()) + (libraries.size() == 1 ? " library" : " libraries")
                   : "not a library list Steam wrote");
    for (const std::string& library : libraries) {
        if (library.front() != '/') {
            log.Note(library, PlaceOutcome::Malformed, "not a full path");
            continue;
        }
        if (LookInFolder(log, library) == Look::Found) return true;
    }
    return false;
}

} // namespace

SourceReport FindHostSteamImage(const HostFileSystem& host) {
    PlaceLog log(SourceId::Steam, host);
    if (!log.HomeUsable()) return log.Take();
    for (const std::string& root : SteamRoots(host)) {
        const Look look = LookInFolder(log, root);
        if (look == Look::Found) break;
        if (look == Look::NotThere && LookInLibraries(log, root)) break;
    }
    return log.Take();
}

} // namespace quarrow
