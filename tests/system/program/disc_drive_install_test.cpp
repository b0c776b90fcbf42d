// `quarrow install /dev/...` and `install cd`: a disc drive's device read as
// a plain image of 2048-byte sectors, in one pass. A loop device over a mastered image
// stands for the drive; one whose backing file is cut after it was set up
// fails its reads part way, as a scratched disc does.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "case_name.h"
#include "image_writer.h"
#include "loop_device.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

// INTRO.RPL comes last and is large, so a cut through it leaves the
// folders and DATA readable.
const Tree kGame = {
    {"DATA/CRED1.PCX", PatternBytes(5000, 1)},
    {"DATA/LEVEL1.PHD", PatternBytes(600 * 1024, 2)},
    {"FMV/INTRO.RPL", PatternBytes(3 * 1024 * 1024, 3)},
};

struct DriveInstallCase {
    const char* name;
    bool mastered;                                   // the game's disc; otherwise an empty device
    std::function<void(const std::string& image)> afterSetUp; // done to the backing file once the device is there
    int exitCode;
    std::string said;    // a part of what the program prints, out or err
    bool imported;       // the destination then holds exactly the game's DATA and FMV
};

std::string ReadText(const std::string& path) {
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

const DriveInstallCase kCases[] = {
    {"TheGameDisc", true, {}, 0, "plain image of 2048-byte sectors", true},
    // Reads past the new end of the backing file fail with EIO.
    {"ADeviceThatFailsPartWay", true,
     [](const std::string& image) { fs::resize_file(image, fs::file_size(image) - 2 * 1024 * 1024); }, 1,
     "FMV/INTRO.RPL", false},
    {"ADeviceOfNoBytes", false, {}, 1, "holds no disc", false},
};

class DriveInstall : public ::testing::TestWithParam<DriveInstallCase> {};

TEST_P(DriveInstall, ReadsTheDeviceAsAnImage) {
    const DriveInstallCase& c = GetParam();
    if (c.mastered && !IsInstalled(QUARROW_GENISOIMAGE)) {
        GTEST_SKIP() << "genisoimage is not installed; scripts/install-test-deps.sh installs it";
    }
    const ScratchDir scratch("quarrow-drive-install");
    const std::string image = scratch / "disc.iso";
    if (c.mastered) {
        PlantTree(scratch / "disc", kGame);
        const RunResult mastered =
            RunProgram(QUARROW_GENISOIMAGE, {"-quiet", "-V", "TOMBRAID", "-o", image, scratch / "disc"}, scratch.Path());
        ASSERT_EQ(mastered.exitCode, 0) << mastered.err;
    } else {
        WriteBytes(image, {});
    }
    const LoopDevice drive(image);
    if (drive.Path().empty()) GTEST_SKIP() << drive.Why();
    if (c.afterSetUp) c.afterSetUp(image);

    const std::string dest = scratch / "dest";
    const RunResult run = Quarrow({"install", drive.Path(), "--dest", dest}, scratch.Path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
    if (c.imported) {
        Tree expected = kGame;
        expected["DATA/"] = {};
        expected["FMV/"] = {};
        EXPECT_EQ(SnapshotTree(dest), expected);
    } else if (fs::exists(dest)) {
        // What failed was not written, nor any part of it.
        for (const auto& [path, bytes] : SnapshotTree(dest)) {
            if (path.back() == '/') continue;
            const auto game = kGame.find(path);
            ASSERT_NE(game, kGame.end()) << path << " left behind";
            EXPECT_EQ(bytes, game->second) << path;
            EXPECT_NE(path, "FMV/INTRO.RPL");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, DriveInstall, ::testing::ValuesIn(kCases), CaseName());

// The program as a player runs it with the disc in /dev/sr0 and nothing
// mounted: status finds the drive, `install cd` imports from it, and status
// then compares the folder with the disc. /dev/sr0 is the loop device's node
// in a /dev of the test's own, inside a mount namespace of its own.
TEST(DriveFound, StatusListsTheDriveAndInstallCdImportsFromIt) {
    if (!IsInstalled(QUARROW_GENISOIMAGE)) {
        GTEST_SKIP() << "genisoimage is not installed; scripts/install-test-deps.sh installs it";
    }
    const ScratchDir scratch("quarrow-drive-found");
    PlantTree(scratch / "disc", kGame);
    const std::string image = scratch / "disc.iso";
    const RunResult mastered =
        RunProgram(QUARROW_GENISOIMAGE, {"-quiet", "-V", "TOMBRAID", "-o", image, scratch / "disc"}, scratch.Path());
    ASSERT_EQ(mastered.exitCode, 0) << mastered.err;
    const LoopDevice drive(image);
    if (drive.Path().empty()) GTEST_SKIP() << drive.Why();

    if (std::system("command -v unshare >/dev/null 2>&1") != 0) GTEST_SKIP() << "unshare is not installed (util-linux)";
    struct stat device {};
    ASSERT_EQ(stat(drive.Path().c_str(), &device), 0);
    const std::string quarrow = ShellQuote(QUARROW_CLI);
    const std::string script =
        "set -e; mount --make-rprivate / && mount -t tmpfs none /dev || exit 77; mknod /dev/sr0 b " +
        std::to_string(major(device.st_rdev)) + " " + std::to_string(minor(device.st_rdev)) +
        " && head -c 1 /dev/sr0 >/dev/null || exit 77; mkdir dest; " +
        quarrow + " status --dest dest --json --verbose > before.json; " +
        quarrow + " install cd --dest dest > install.out 2>&1; " +
        quarrow + " status --dest dest --json > after.json";
    const RunResult run = RunProgram("unshare", {"-m", "sh", "-c", script}, scratch.Path());
    if (run.exitCode == 77 || run.err.find("unshare failed") != std::string::npos) {
        GTEST_SKIP() << "no mount namespace with a /dev of its own, or no device node in it, here: " << run.err;
    }
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(ReadText(scratch / "install.out").find("DATA and FMV are now in"), std::string::npos);

    const std::string before = ReadText(scratch / "before.json");
    EXPECT_NE(before.find("\"path\": \"/dev/sr0\""), std::string::npos) << before;
    EXPECT_NE(before.find("\"install\": \"quarrow install cd --dest dest\""), std::string::npos) << before;
    Tree expected = kGame;
    expected["DATA/"] = {};
    expected["FMV/"] = {};
    EXPECT_EQ(SnapshotTree(scratch / "dest"), expected);
    const std::string after = ReadText(scratch / "after.json");
    EXPECT_NE(after.find("\"state\": \"complete\""), std::string::npos) << after;
}

} // namespace
} // namespace quarrow::test
