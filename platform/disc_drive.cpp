#include "disc_drive.h"

#include <cerrno>
#include <climits>

#ifdef __linux__
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "native_file.h"
#include "open_for_reading.h"
#endif

namespace quarrow {

#ifdef __linux__

namespace {

struct ClosedOnReturn {
    int fd;
    ~ClosedOnReturn() { ::close(fd); }
};

DriveProbe Fault(int error) {
    DriveProbe probe;
    switch (error) {
    case ENOENT: probe.state = DriveState::Missing; break;
    case EACCES:
    case EPERM: probe.state = DriveState::Denied; break;
    // An open that waits for the medium says so; a non-blocking one of a
    // drive left ejected may too.
    case ENOMEDIUM: probe.state = DriveState::NoMedium; break;
    default: probe.error.assign(error, std::generic_category()); break;
    }
    return probe;
}

// What the drive says of its tray, where it is a CD drive at all: a loop
// device or a disk answers ENOTTY, and is judged by its size alone.
bool DriveHasNoMedium(int fd) {
    const int status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    return status == CDS_NO_DISC || status == CDS_TRAY_OPEN || status == CDS_DRIVE_NOT_READY;
}

} // namespace

DriveProbe ProbeDiscDrive(const std::string& utf8Path) {
    struct stat info;
    const int fd = OpenForReading(utf8Path, LinkAtPath::Follow, info);
    if (fd < 0) return Fault(errno);
    const ClosedOnReturn closer{fd};
    DriveProbe probe;
    if (S_ISREG(info.st_mode)) {
        probe.size = static_cast<std::uint64_t>(info.st_size);
    } else if (S_ISBLK(info.st_mode)) {
        if (DriveHasNoMedium(fd)) {
            probe.state = DriveState::NoMedium;
            return probe;
        }
        std::uint64_t bytes = 0;
        if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) return Fault(errno);
        probe.size = bytes;
    } else {
        probe.state = DriveState::NotADevice;
        const std::string kind = SpecialFileKind(utf8Path);
        probe.kind = kind.empty() ? "a folder" : kind;
        return probe;
    }
    probe.state = probe.size == 0 ? DriveState::NoMedium : DriveState::Ready;
    return probe;
}

#else

DriveProbe ProbeDiscDrive(const std::string&) {
    DriveProbe probe;
    probe.state = DriveState::Missing;
    return probe;
}

#endif

} // namespace quarrow
