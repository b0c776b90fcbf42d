// A drive's device judged before anything is read: a medium and its size,
// an empty drive, one the user may not read, and what is no drive at all.
// Regular files stand for the devices; a loop device is the real kind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "case_name.h"
#include "disc_drive.h"
#include "image_writer.h"
#include "scratch_dir.h"

#ifdef __linux__
#include <sys/fsuid.h>

#include "loop_device.h"
#endif

namespace quarrow::test {
namespace {

#ifdef __linux__

struct ProbeCase {
    const char* name;
    // Makes what stands at path; returns why it cannot be made here, or "".
    std::function<std::string(const std::string& path)> make;
    DriveState state;
    std::uint64_t size = 0;
    std::string kind = {};
};

const ProbeCase kProbeCases[] = {
    {"ImageFile", [](const std::string& path) { WriteBytes(path, Bytes(5 * kSector, 7)); return std::string(); },
     DriveState::Ready, 5 * kSector},
    {"EmptyIsNoMedium", [](const std::string& path) { WriteBytes(path, {}); return std::string(); },
     DriveState::NoMedium},
    {"Missing", [](const std::string&) { return std::string(); }, DriveState::Missing},
    {"DanglingLink",
     [](const std::string& path) {
         std::filesystem::create_symlink(path + ".gone", path);
         return std::string();
     },
     DriveState::Missing},
    {"Folder", [](const std::string& path) { std::filesystem::create_directory(path); return std::string(); },
     DriveState::NotADevice, 0, "a folder"},
    {"CharacterDevice",
     [](const std::string& path) {
         std::filesystem::create_symlink("/dev/null", path);
         return std::string();
     },
     DriveState::NotADevice, 0, "a character device"},
};

class DiscDriveProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DiscDriveProbe, TellsWhatIsThere) {
    const ProbeCase& c = GetParam();
    const ScratchDir scratch("quarrow-drive");
    const std::string path = scratch / "sr0";
    const std::string why = c.make(path);
    if (!why.empty()) GTEST_SKIP() << why;
    const DriveProbe probe = ProbeDiscDrive(path);
    EXPECT_EQ(probe.state, c.state);
    EXPECT_EQ(probe.size, c.size);
    EXPECT_EQ(probe.kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(Devices, DiscDriveProbe, ::testing::ValuesIn(kProbeCases), CaseName());

// Root reads what it likes: the file access runs as nobody meanwhile.
TEST(DiscDriveProbeAccess, ADeviceTheUserMayNotReadIsDenied) {
    const ScratchDir scratch("quarrow-drive");
    const std::string path = scratch / "sr0";
    WriteBytes(path, Bytes(kSector, 1));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const int previous = setfsuid(65534);
    const DriveProbe probe = ProbeDiscDrive(path);
    setfsuid(previous);
    EXPECT_EQ(probe.state, DriveState::Denied);
}

// A block device answers through its ioctls: a loop device over an image
// is no CD drive, so its size alone tells whether a medium is in.
TEST(DiscDriveProbeLoop, LoopDevicesGiveTheirSize) {
    const ScratchDir scratch("quarrow-drive");
    for (const std::uint64_t sectors : {std::uint64_t{0}, std::uint64_t{40}}) {
        const std::string image = scratch / ("image" + std::to_string(sectors));
        WriteBytes(image, Bytes(static_cast<std::size_t>(sectors * kSector), 3));
        const LoopDevice loop(image);
        if (loop.Path().empty()) GTEST_SKIP() << loop.Why();
        const DriveProbe probe = ProbeDiscDrive(loop.Path());
        EXPECT_EQ(probe.state, sectors == 0 ? DriveState::NoMedium : DriveState::Ready) << sectors;
        EXPECT_EQ(probe.size, sectors * kSector);
    }
}

#endif

} // namespace
} // namespace quarrow::test
