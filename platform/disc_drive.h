#pragma once
// A disc drive's device (/dev/sr0) opened as a plain image of 2048-byte
// sectors: what is in it, told before anything is read. Linux only; other
// systems have no such files and mount every disc.

#include <cstdint>
#include <string>
#include <system_error>

namespace quarrow {

enum class DriveState {
    Ready,      // a medium is in, of size bytes
    NoMedium,   // nothing in the drive, its tray open, or a medium of no bytes
    Denied,     // the user may not read the device
    Missing,    // no such file (a dangling link included)
    NotADevice, // neither a block device nor a regular file standing for one
    Failed,     // there, but it could not be opened (error tells why)
};

struct DriveProbe {
    DriveState state = DriveState::Failed;
    std::uint64_t size = 0; // for Ready
    std::string kind;       // for NotADevice: "a folder", "a character device"
    std::error_code error;  // for Failed
};

// Opens utf8Path read-only without waiting (a CD drive opened otherwise
// waits for its tray, or refuses without a medium), links followed, and
// asks the drive whether a medium is in and how large it is. A regular
// file is taken as what it stands for: an image, of its size.
DriveProbe ProbeDiscDrive(const std::string& utf8Path);

} // namespace quarrow
