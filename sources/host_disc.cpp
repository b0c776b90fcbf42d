#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "game_facts.h"
#include "host_drive.h"
#include "host_places.h"
#include "host_sources.h"

namespace quarrow {
namespace {

// /proc/self/mounts is a few KiB; a container with thousands of mounts stays far below this.
constexpr std::size_t kMaxMountTableBytes = 16 * 1024 * 1024;

// The kernel writes a space, tab, newline and backslash in a mount point as
// \040, \011, \012 and \134.
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Mount points of CD and DVD file systems, in the table's order.
std::vector<std::string> DiscMounts(std::string_view table) {
    std::vector<std::string> mounts;
    std::size_t start = 0;
    while (start < table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string_view::npos) end = table.size();
        const std::string_view line = table.substr(start, end - start);
        start = end + 1;
        // device mount-point type options dump pass
        std::vector<std::string_view> fields;
        std::size_t pos = 0;
        while (fields.size() < 3 && pos < line.size()) {
            const std::size_t fieldEnd = std::min(line.find(' ', pos), line.size());
            if (fieldEnd > pos) fields.push_back(line.substr(pos, fieldEnd - pos));
            pos = fieldEnd + 1;
        }
        if (fields.size() == 3 && (fields[2] == "iso9660" || fields[2] == "udf")) {
            mounts.push_back(UnescapeMountField(fields[1]));
        }
    }
    return mounts;
}

// Linux shows ISO 9660 names in lower case, so DATA/CRED1.PCX is matched in
// any case. The disc is judged as the copy takes it, which never follows a
// link: DATA a real folder, CRED1.PCX a regular file.
bool LookAtMount(PlaceLog& log, const std::string& root) {
    if (!log.EnterFolder(root)) return false;
    const std::string data = FindHostEntryIgnoringCase(log.Host(), root, kDiscMarkerFolder, true, false);
    if (!data.empty() && !FindHostEntryIgnoringCase(log.Host(), data, kDiscMarkerFile, false, false).empty()) {
        log.Found(root);
        return true;
    }
    log.Note(root, PlaceOutcome::ImageAbsent,
             "no " + std::string(kDiscMarkerFolder) + "/" + kDiscMarkerFile + " as a folder and a file, not links");
    return false;
}

std::string UserName(const HostFileSystem& host) {
    std::string user = host.Variable("USER");
    if (user.empty()) {
        const std::string home = host.Home();
        const std::size_t slash = home.find_last_of('/');
        if (slash != std::string::npos) user = home.substr(slash + 1);
    }
    return user;
}

// The places where desktops and users mount discs: the children of each
// folder (udisks, the Debian installer's /media/cdrom, macOS /Volumes) and
// /cdrom and /mnt themselves.
std::vector<std::string> MountFolders(const HostFileSystem& host) {
    std::vector<std::string> parents;
    const std::string user = UserName(host);
    if (!user.empty() && user.find('/') == std::string::npos) {
        parents.push_back("/run/media/" + user);
        parents.push_back("/media/" + user);
    }
    parents.insert(parents.end(), {"/media", "/mnt", "/Volumes"});
    return parents;
}

// The mounts, in the order above; true when one holds the game.
bool LookInMounts(PlaceLog& log) {
    const HostFileSystem& host = log.Host();
    const std::vector<std::string> parents = MountFolders(host);
    for (const std::string& parent : parents) {
        const PlaceCheck folder = CheckHostFolder(host, parent);
        if (!folder.Ok()) {
            log.Note(parent, folder);
            continue;
        }
        const std::vector<std::string> names = ListHostFolder(host, parent);
        if (names.empty()) log.Note(parent, PlaceOutcome::ImageAbsent, "nothing mounted there");
        for (const std::string& name : names) {
            const std::string mount = HostJoin(parent, name);
            // /media/deck is a folder of mounts, looked through already, not one.
            if (std::find(parents.begin(), parents.end(), mount) != parents.end()) continue;
            if (LookAtMount(log, mount)) return true;
        }
    }
    for (const char* root : {"/cdrom", "/mnt"}) {
        if (LookAtMount(log, root)) return true;
    }

    constexpr char kMountTable[] = "/proc/self/mounts";
    std::string table;
    const PlaceCheck read = log.ReadSettings(kMountTable, kMaxMountTableBytes, table);
    if (!read.Ok()) {
        log.Note(kMountTable, read);
        return false;
    }
    const std::vector<std::string> mounts = DiscMounts(table);
    log.Note(kMountTable, PlaceOutcome::Followed, std::to_string(mounts.size()) + " CD or DVD file systems mounted");
    for (const std::string& mount : mounts) {
        if (LookAtMount(log, mount)) return true;
    }
    return false;
}

} // namespace

SourceReport FindHostDisc(const HostFileSystem& host, DiscDrives drives) {
    PlaceLog log(SourceId::Disc, host);
    if (LookInMounts(log)) return log.Take();
    const bool inDrive = drives == DiscDrives::Read && LookInHostDrives(log);
    SourceReport report = log.Take();
    report.drive = inDrive;
    return report;
}

} // namespace quarrow
