// `quarrow install` over what the destination already holds: a missing
// destination is made, files equal to the source's are left as they are,
// and the summary names where the files are and what was written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "extract_fixture.h"
#include "image_writer.h"
#include "imported_game.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

const std::vector<FileSpec> kDisc = {
    {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
    {"DATA/SUB/MAP.DAT;1", PatternBytes(12, 2)},
    {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)},
};

// Each file's inode, which a file written again (a new file renamed over
// the old) does not keep.
std::map<std::string, ino_t> Inodes(const std::string& folder) {
    std::map<std::string, ino_t> inodes;
    for (const auto& [path, bytes] : SnapshotTree(folder)) {
        if (path.back() == '/') continue;
        struct stat info {};
        if (stat((folder + "/" + path).c_str(), &info) == 0) inodes[path] = info.st_ino;
    }
    return inodes;
}

class InstallOver : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(m_dir / "GAME.GOG", WrapRawMode1(BuildImage(kDisc)));
        for (const auto& [path, bytes] : kImported) {
            if (path.back() != '/') {
                fs::create_directories(fs::path(m_dir / ("disc/" + path)).parent_path());
                WriteBytes(m_dir / ("disc/" + path), bytes);
            }
        }
    }

    RunResult Install(const std::string& source, const std::string& dest) {
        return Quarrow({"install", m_dir / source, "--dest", dest}, m_dir.Path());
    }
    RunResult InstallVerbose(const std::string& source, const std::string& dest) {
        return Quarrow({"install", m_dir / source, "--dest", dest, "--verbose"}, m_dir.Path());
    }

    ScratchDir m_dir{"quarrow-over"};
};

// The lines of --verbose that name a file written.
std::vector<std::string> FilesNamed(const std::string& out) {
    std::vector<std::string> files;
    for (const std::string& line : Lines(out)) {
        if (line.rfind("DATA/", 0) == 0 || line.rfind("FMV/", 0) == 0) files.push_back(line);
    }
    return files;
}

TEST_F(InstallOver, ASecondRunWritesNothingAndAChangedFileIsWrittenAgain) {
    for (const char* source : {"GAME.GOG", "disc"}) {
        SCOPED_TRACE(source);
        const std::string dest = m_dir / (std::string("dest-") + source);
        const std::string absolute = fs::weakly_canonical(fs::absolute(dest)).string();
        RunResult run = Install(source, dest);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("now in " + absolute + ": 0 files already in place, 3 written"), std::string::npos)
            << run.out;

        // An old time on every file: a file written again would carry today's.
        const fs::file_time_type old = fs::last_write_time(m_dir / "GAME.GOG") - std::chrono::hours(24 * 365);
        for (const auto& [path, inode] : Inodes(dest)) fs::last_write_time(dest + "/" + path, old);
        const std::map<std::string, ino_t> before = Inodes(dest);

        // --verbose names the files written: here none.
        run = InstallVerbose(source, dest);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(": 3 files already in place, 0 written"), std::string::npos) << run.out;
        EXPECT_EQ(FilesNamed(run.out), std::vector<std::string>{}) << run.out;
        EXPECT_EQ(Inodes(dest), before);
        for (const auto& [path, inode] : before) EXPECT_EQ(fs::last_write_time(dest + "/" + path), old) << path;
        EXPECT_EQ(SnapshotTree(dest), kImported);

        // One byte changed, the size kept: that file alone is written again.
        Bytes changed = kImported.at("DATA/SUB/MAP.DAT");
        changed[5] ^= 0xFF;
        WriteBytes(dest + "/DATA/SUB/MAP.DAT", changed);
        const std::map<std::string, ino_t> changedBefore = Inodes(dest);
        run = InstallVerbose(source, dest);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(": 2 files already in place, 1 written"), std::string::npos) << run.out;
        EXPECT_EQ(FilesNamed(run.out), std::vector<std::string>{"DATA/SUB/MAP.DAT"}) << run.out;
        EXPECT_EQ(SnapshotTree(dest), kImported);
        const std::map<std::string, ino_t> after = Inodes(dest);
        EXPECT_NE(after.at("DATA/SUB/MAP.DAT"), changedBefore.at("DATA/SUB/MAP.DAT"));
        EXPECT_EQ(after.at("DATA/CRED1.PCX"), changedBefore.at("DATA/CRED1.PCX"));
    }
}

TEST_F(InstallOver, AMissingDestinationIsMadeWithItsParents) {
    const std::string dest = m_dir / "Games/Velmarc folder";
    const RunResult run = Install("GAME.GOG", dest);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SnapshotTree(dest), kImported);
}

TEST_F(InstallOver, AFailedSourceMakesNoDestination) {
    const RunResult run = Install("MISSING.GOG", m_dir / "nowhere/deeper");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(fs::exists(m_dir / "nowhere"));
}

TEST_F(InstallOver, ADestinationUnderAFileIsRefusedWithTheReason) {
    const RunResult run = Install("GAME.GOG", m_dir / "GAME.GOG/inside");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("GAME.GOG/inside"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Not a directory"), std::string::npos) << run.err;
}

} // namespace
} // namespace quarrow::test
