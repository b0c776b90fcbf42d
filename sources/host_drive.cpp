#include "host_drive.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ascii_case.h"
#include "data_track.h"
#include "game_facts.h"
#include "native_file.h"
#include "tree_walker.h"

namespace quarrow {
namespace {

constexpr char kDevices[] = "/dev";

// The number of "sr12", or -1 for any other name.
long DriveNumber(const std::string& name) {
    if (name.size() < 3 || name.size() > 6 || name.compare(0, 2, "sr") != 0) return -1;
    if (name.find_first_not_of("0123456789", 2) != std::string::npos) return -1;
    return std::strtol(name.c_str() + 2, nullptr, 10);
}

// DATA/CRED1.PCX as the walk of the disc's records offers it: a folder and
// a file (links and devices are never offered).
bool HoldsDiscMarker(FileReader& reader, ExtractResult& walk) {
    const std::string marker = JoinPath(kDiscMarkerFolder, kDiscMarkerFile);
    bool found = false;
    walk = WalkTree(reader, [&](const TreeEntry& entry) {
        if (entry.depth == 1) {
            const bool data = entry.isDirectory && EqualsIgnoringAsciiCase(entry.relativePath, kDiscMarkerFolder);
            return data ? WalkStep::Take : WalkStep::Skip;
        }
        if (entry.isDirectory || entry.problem != ExtractOk ||
            !EqualsIgnoringAsciiCase(entry.relativePath, marker)) {
            return WalkStep::Skip;
        }
        found = true;
        return WalkStep::Stop;
    });
    return found;
}

// Reads the disc in a ready drive: found, or why it is not the game's.
PlaceCheck LookAtDisc(const std::string& device) {
    const DataTrackSearch search = FindDataTrack(device);
    if (!search.track) return {PlaceOutcome::Unreadable, search.error};
    const std::unique_ptr<FileReader> reader = OpenTrackReader(*search.track, SectorReading::AsTheyAre);
    if (!reader) return {PlaceOutcome::Unreadable, "cannot be opened"};
    ExtractResult walk = ExtractOk;
    if (HoldsDiscMarker(*reader, walk)) return {PlaceOutcome::Found, "the disc, read through its drive"};
    if (NoVolumeToWalk(walk)) {
        return {PlaceOutcome::ImageAbsent, "a disc without an ISO 9660 volume (an audio CD, or one not readable)"};
    }
    std::string detail = "a disc, but not this game's: no " + std::string(kDiscMarkerFolder) + "/" + kDiscMarkerFile;
    if (walk != ExtractOk) detail += "; reading it stopped: " + std::string(ExtractResultMessage(walk));
    return {PlaceOutcome::ImageAbsent, detail};
}

PlaceCheck CheckDrive(const std::string& device) {
    const DriveProbe probe = ProbeDiscDrive(device);
    switch (probe.state) {
    case DriveState::Ready: return LookAtDisc(device);
    case DriveState::Missing: return {PlaceOutcome::Missing, {}};
    case DriveState::NoMedium: return {PlaceOutcome::ImageAbsent, DriveTrouble(probe)};
    case DriveState::Denied:
    case DriveState::NotADevice:
    case DriveState::Failed: break;
    }
    return {PlaceOutcome::Unreadable, DriveTrouble(probe)};
}

} // namespace

std::vector<std::string> HostDriveDevices(const HostFileSystem& host) {
    std::vector<std::pair<long, std::string>> numbered;
    for (const std::string& name : ListHostFolder(host, kDevices)) {
        const long number = DriveNumber(name);
        if (number >= 0) numbered.emplace_back(number, name);
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> devices;
    for (const auto& [number, name] : numbered) {
        if (devices.size() + 1 >= kMaxDiscDrives) break;
        devices.push_back(HostJoin(kDevices, name));
    }
    devices.push_back(HostJoin(kDevices, "cdrom"));
    return devices;
}

bool LookInHostDrives(PlaceLog& log) {
    for (const std::string& device : HostDriveDevices(log.Host())) {
        const std::string local = log.Host().Local(device);
        if (local.empty()) {
            log.Note(device, PlaceOutcome::Missing, "no path to it from here");
            continue;
        }
        // /dev/cdrom is mostly a link to a drive looked at already.
        if (log.SeenBefore(device)) continue;
        const PlaceCheck check = CheckDrive(local);
        if (check.Ok()) {
            log.Found(device, check.detail);
            return true;
        }
        log.Note(device, check);
    }
    return false;
}

std::string DriveTrouble(const DriveProbe& probe) {
    switch (probe.state) {
    case DriveState::Ready: return {};
    case DriveState::NoMedium: return "holds no disc (the drive is empty, or its tray is open)";
    case DriveState::Missing: return "cannot be opened: no such file or device";
    case DriveState::Denied:
        return "may not be read by you: add yourself to the cdrom group "
               "(sudo usermod -aG cdrom \"$USER\"), then log out and in again";
    case DriveState::NotADevice: return "is " + probe.kind + ", not a disc drive";
    case DriveState::Failed: break;
    }
    return "cannot be opened: " + probe.error.message();
}

} // namespace quarrow
