/*
 * Gathers folders that may be Wine prefixes from the places where bottle managers and Steam's
 * Proton keep them, and appends them to the caller's list without opening a prefix. Both gathering
 * functions go through AddOwnSubfolders, which turns one parent folder into candidates and notes
 * some of those it rejects in the log. Bottles can also name a second parent in its data.yml.
 * ProtonPrefixMayHoldGog is a separate, later question about a single prefix, asked before its
 * registry is read.
 */
#include "launcher_prefixes.h"

#include <string_view>

#include "settings_yaml.h"
#include "steam_places.h"

namespace quarrow {
namespace {

// Bottles' data.yml holds a few settings.
constexpr std::size_t kMaxBottlesDataBytes = 1024 * 1024;

// The folders below folder that are folders of their own and, when marker is
// given, hold that file; links are passed over and noted.
void AddOwnSubfolders(PlaceLog& log, const std::string& folder, const char* marker, PrefixKind kind,
                      const char* below, std::vector<PrefixCandidate>& out) {
    const HostFileSystem& host = log.Host();
    for (const std::string& name : ListHostFolder(host, folder)) {
        const std::string path = HostJoin(folder, name);
        // The check refuses links as well as entries that are no folder. Only the word "link" in
        // its detail tells the two apart, so rewording that detail would silence the note below;
        // other refusals are skipped without one.
        const PlaceCheck own = CheckHostEntryNotFollowed(host, path, true);
        if (!own.Ok()) {
            if (own.detail.find("link") != std::string::npos) {
                log.Note(path, PlaceOutcome::PassedOver, "a link, which the search does not follow here");
            }
            continue;
        }
        // A null marker accepts every real subfolder as a candidate.
        if (marker && !CheckHostFile(host, HostJoin(path, marker)).Ok()) {
            log.Note(path, PlaceOutcome::ImageAbsent, std::string("no ") + marker + ": not a bottle");
            continue;
        }
        // The joined path is not checked to exist: compatdata/620 with below "pfx" gives
        // compatdata/620/pfx even if that folder is missing, so users of the list must check it.
        out.push_back({below ? HostJoin(path, below) : path, kind});
    }
}

// Bottles' folder of bottles, and the custom_bottles_path its data.yml names.
void AddBottlesOf(PlaceLog& log, const std::string& dataFolder, std::vector<PrefixCandidate>& out) {
    // Listed before data.yml is read, so these bottles count even when that file is missing or
    // refused.
    AddOwnSubfolders(log, HostJoin(dataFolder, "bottles"), nullptr, PrefixKind::Wine, nullptr, out);
    const std::string dataPath = HostJoin(dataFolder, "data.yml");
    const PlaceCheck file = CheckHostFile(log.Host(), dataPath);
    if (!file.Ok()) {
        log.Note(dataPath, file);
        return;
    }
    std::string text;
    const PlaceCheck read = log.ReadSettings(dataPath, kMaxBottlesDataBytes, text);
    if (!read.Ok()) {
        log.Note(dataPath, read);
        return;
    }
    // The values are views into text, which must stay alive and unchanged through the loop. An
    // empty value means no custom folder is set.
    for (const std::string_view custom : YamlLineValues(text, "custom_bottles_path", true)) {
        if (custom.empty()) continue;
        if (!IsFullHostPath(custom)) {
            log.Note(dataPath, PlaceOutcome::Malformed, "a custom_bottles_path that is not a full path");
            continue;
        }
        log.Note(dataPath, PlaceOutcome::Followed, "bottles are in " + std::string(custom));
        AddOwnSubfolders(log, std::string(custom), nullptr, PrefixKind::Wine, nullptr, out);
    }
}

} // namespace

void AddBottlePrefixes(PlaceLog& log, std::vector<PrefixCandidate>& out) {
    const HostFileSystem& host = log.Host();
    const std::string home = host.Home();
    const std::string dataHome = host.Variable("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME is ignored. The default below is looked in either way, and
    // nothing here drops a bottle reached through both.
    if (IsFullHostPath(dataHome)) AddBottlesOf(log, HostJoin(dataHome, "bottles"), out);
    AddBottlesOf(log, HostJoin(home, ".local/share/bottles"), out);
    AddBottlesOf(log, HostJoin(home, ".var/app/com.usebottles.bottles/data/bottles"), out);
    // CrossOver marks each bottle with its settings file; Whisky's are plain prefixes.
    AddOwnSubfolders(log, HostJoin(home, "Library/Application Support/CrossOver/Bottles"), "cxbottle.conf",
                     PrefixKind::Wine, nullptr, out);
    AddOwnSubfolders(log, HostJoin(home, ".cxoffice"), "cxbottle.conf", PrefixKind::Wine, nullptr, out);
    AddOwnSubfolders(log, HostJoin(home, "Library/Containers/com.isaacmarovitz.Whisky/Bottles"), nullptr,
                     PrefixKind::Wine, nullptr, out);
}

void AddProtonPrefixes(PlaceLog& log, std::vector<PrefixCandidate>& out) {
    for (const std::string& root : SteamRoots(log.Host())) {
        const std::string compatdata = HostJoin(root, "steamapps/compatdata");
        // The roots are mostly links to one folder: its prefixes are listed once.
        if (!CheckHostFolder(log.Host(), compatdata).Ok() || log.SeenBefore(compatdata)) continue;
        // The Proton kind matters later: LookForSteamInPrefixes skips such prefixes.
        AddOwnSubfolders(log, compatdata, nullptr, PrefixKind::Proton, "pfx", out);
    }
}

bool ProtonPrefixMayHoldGog(PlaceLog& log, const std::string& prefix) {
    // Either folder is enough.
    for (const char* folder : {"drive_c/GOG Games", "drive_c/Program Files (x86)/GOG Galaxy"}) {
        if (CheckHostFolder(log.Host(), HostJoin(prefix, folder)).Ok()) return true;
    }
    log.Note(prefix, PlaceOutcome::PassedOver,
             "no drive_c/GOG Games or drive_c/Program Files (x86)/GOG Galaxy: GOG's setup never ran in this "
             "Proton prefix, so its registry is not read");
    return false;
}

} // namespace quarrow
