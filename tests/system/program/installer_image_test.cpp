// `quarrow install setup_*.exe` over real installers, built by the Inno
// Setup compilers under Wine (make_installers.sh, the fixture step of this
// run: LZMA2 solid, zip, 5.x, GOG Galaxy's deflated parts, 16 MiB slices,
// and 6.4, which innoextract 1.9 cannot read): each kind gives the image's
// files byte for byte; a spoilt, foreign or too new installer, a missing
// innoextract and a full destination each fail; and no temporary copy of
// GAME.GOG is left behind on any way out, SIGTERM included.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "child_process.h"
#include "image_writer.h"
#include "installer_fixtures.h"
#include "scratch_dir.h"
#include "small_volume.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

#define SKIP_WITHOUT_INSTALLERS() \
    if (!InstallersBuilt()) GTEST_SKIP() << "no installers: the fixture step quarrow_installer_fixtures was skipped"

// What the install left in dest besides DATA and FMV: a temporary copy of
// GAME.GOG, a folder of it, anything.
std::vector<std::string> Leftovers(const std::string& dest) {
    std::vector<std::string> left;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dest, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "DATA" && name != "FMV") left.push_back(name);
    }
    return left;
}

// A copy of the kind's installer and its parts in folder, for a case to spoil.
std::string CopyInstaller(const std::string& kind, const std::string& folder) {
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(kInstallerFixtures + "/" + kind)) {
        fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
    }
    return folder + "/setup_quarrow_fixture_" + kind + ".exe";
}

void FlipByte(const std::string& path, std::uint64_t offset) {
    Bytes bytes = ReadBytes(path);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] ^= 0x55;
    WriteBytes(path, bytes);
}

// Where the installer's setup-1 stream (the files) lies: the setup loader's
// table ("rDlPtS") gives the offsets of the header stream and of it.
std::uint64_t MiddleOfFileData(const std::string& exe) {
    const Bytes bytes = ReadBytes(exe);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t table = text.find("rDlPtS");
    if (table == std::string::npos || table + 44 > bytes.size()) return 0;
    auto field = [&](std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + table + at, 4);
        return value;
    };
    const std::uint32_t headers = field(32); // setup-0, which follows the files
    const std::uint32_t files = field(36);
    return files + (headers - files) / 2;
}

TEST(InstallerImport, EachKindImportsTheImageByteForByte) {
    SKIP_WITHOUT_INSTALLERS();
    struct Kind {
        const char* kind;
        const char* payload;
    };
    for (const Kind& kind : {Kind{"lzma2", "small"}, Kind{"zip", "small"}, Kind{"inno5", "small"},
                             Kind{"galaxy", "small"}, Kind{"spanned", "big"}}) {
        SCOPED_TRACE(kind.kind);
        const ScratchDir scratch("quarrow-installer");
        const std::string dest = scratch / "dest";
        const RunResult run = Quarrow({"install", Installer(kind.kind), "--dest", dest}, scratch.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("Taking GAME.GOG out of"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Every sector read was checked"), std::string::npos) << run.out;
        EXPECT_EQ(SnapshotTree(dest), SnapshotTree(kInstallerFixtures + "/" + kind.payload + "/expected"));
        EXPECT_TRUE(Leftovers(dest).empty());
    }
}

TEST(InstallerImport, ASpoiltOrForeignInstallerFailsAndLeavesNothing) {
    SKIP_WITHOUT_INSTALLERS();
    struct Case {
        const char* name;
        const char* kind;
        std::function<void(const std::string& exe)> spoil;
        const char* said;
    };
    const std::string secondPart = "setup_quarrow_fixture_spanned-2.bin";
    const std::vector<Case> cases = {
        {"a missing -2.bin", "spanned",
         [&](const std::string& exe) { fs::remove(fs::path(exe).parent_path() / secondPart); },
         "innoextract could not take GAME.GOG out of"},
        {"a flipped byte in a stored part", "spanned",
         [&](const std::string& exe) { FlipByte((fs::path(exe).parent_path() / secondPart).string(), 4000000); },
         "Checksum mismatch"},
        {"a flipped byte in LZMA2 data", "lzma2", [](const std::string& exe) { FlipByte(exe, MiddleOfFileData(exe)); },
         "innoextract could not take GAME.GOG out of"},
        {"a flipped byte in deflated data", "zip", [](const std::string& exe) { FlipByte(exe, MiddleOfFileData(exe)); },
         "innoextract could not take GAME.GOG out of"},
        {"a flipped byte in a GOG Galaxy part", "galaxy",
         [](const std::string& exe) { FlipByte(exe, MiddleOfFileData(exe)); },
         "innoextract could not take GAME.GOG out of"},
        {"another game's installer", "otherid", [](const std::string&) {},
         "is not GOG's installer of this game: its GOG game id is 1207658691, not 1207663463"},
        {"an installer without GAME.GOG", "noimage", [](const std::string&) {}, "holds no GAME.GOG"},
        {"an older installer whose parts are RAR archives", "noimage",
         [](const std::string& exe) {
             const std::string part = exe.substr(0, exe.size() - 4) + "-1.bin";
             Bytes rar = {'R', 'a', 'r', '!', 0x1a, 0x07, 0x00};
             rar.resize(4096, 0);
             WriteBytes(part, rar);
         },
         "whose .bin parts are RAR archives: take GAME.GOG out with 'innoextract --gog' (which needs unrar)"},
        {"an installer of Inno Setup 6.4", "inno64", [](const std::string&) {},
         "Unexpected setup data version: 6.4"},
        {"a program that is no installer", "lzma2",
         [](const std::string& exe) {
             Bytes bytes = {'M', 'Z'};
             bytes.resize(4096, 0x90);
             WriteBytes(exe, bytes);
         },
         "innoextract cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir scratch("quarrow-installer");
        const std::string exe = CopyInstaller(c.kind, scratch / "in");
        c.spoil(exe);
        const std::string dest = scratch / "dest";
        const RunResult run = Quarrow({"install", exe, "--dest", dest}, scratch.Path());
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_TRUE(SnapshotTree(dest).empty()) << "something was left in the destination";
    }
}

TEST(InstallerImport, WithoutInnoextractSaysHowToGetIt) {
    SKIP_WITHOUT_INSTALLERS();
    const ScratchDir scratch("quarrow-installer");
    const RunResult run = RunProgram(
        "/usr/bin/env", {"PATH=" + (scratch / "no-such-folder"), QUARROW_CLI, "install", Installer("lzma2"), "--dest", "dest"},
        scratch.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("needs innoextract, which is not installed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("brew install innoextract"), std::string::npos) << run.err;
    EXPECT_TRUE(SnapshotTree(scratch / "dest").empty());
}

TEST(InstallerImport, NoRoomForTheCopyOrForTheFilesBesideItFails) {
    SKIP_WITHOUT_INSTALLERS();
    const std::uint64_t image = fs::file_size(kInstallerFixtures + "/small/GAME.GOG");
    struct Case {
        const char* name;
        std::uint64_t volume;
        const char* said;
    };
    // tmpfs counts whole pages: the image takes its size rounded up to them,
    // and the second volume leaves one page beside it, less than the files.
    const std::uint64_t page = 4096;
    const std::uint64_t imagePages = (image + page - 1) / page * page;
    for (const Case& c : {Case{"no room for the copy", imagePages - 4 * page, "cannot hold the GAME.GOG taken out"},
                          Case{"no room beside the copy", imagePages + page, "takes room in the destination too"}}) {
        SCOPED_TRACE(c.name);
        const SmallVolume volume(c.volume);
        if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
        const RunResult run = Quarrow({"install", Installer("lzma2"), "--dest", volume.Path()}, volume.Path());
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_TRUE(SnapshotTree(volume.Path()).empty()) << "something was left in the destination";
    }
}

// innoextract that lists as the real one does but, asked to extract, marks
// that it began and waits to be ended.
const char kStalledInnoextract[] = R"(#!/bin/sh
case " $* " in
  *" -e "*) : >"$QUARROW_TEST_MARK"; exec sleep 600 ;;
esac
exec /usr/bin/innoextract "$@"
)";

// SIGTERM to quarrow alone, which must end innoextract itself; Ctrl-C's
// SIGINT to the terminal's whole process group, which ends innoextract too
// before quarrow may see its own.
TEST(InstallerImport, SigtermOrCtrlCWhileExtractingRemovesTheCopy) {
    SKIP_WITHOUT_INSTALLERS();
    struct Case {
        const char* name;
        int signal;
        bool toGroup;
        int exitStatus;
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM, false, 143}, Case{"Ctrl-C", SIGINT, true, 130}}) {
        SCOPED_TRACE(c.name);
        const ScratchDir scratch("quarrow-installer");
        fs::create_directories(scratch / "bin");
        const std::string fake = scratch / "bin/innoextract";
        WriteBytes(fake, Bytes(std::begin(kStalledInnoextract), std::end(kStalledInnoextract) - 1));
        fs::permissions(fake, fs::perms::owner_all);
        const std::string mark = scratch / "extracting";
        fs::create_directories(scratch / "dest");
        // setsid: a process group of its own, as a shell gives a command.
        ChildProcess child("/usr/bin/setsid",
                           {"/usr/bin/env", "PATH=" + (scratch / "bin") + ":/usr/bin:/bin",
                            "QUARROW_TEST_MARK=" + mark, QUARROW_CLI, "install", Installer("lzma2"), "--dest",
                            scratch / "dest"},
                           scratch.Path(), scratch / "out", scratch / "err");
        ASSERT_TRUE(child.Started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(mark) && !child.Ended() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(fs::exists(mark)) << "the extraction never began";
        EXPECT_FALSE(Leftovers(scratch / "dest").empty()) << "the private folder should be there while it extracts";
        ASSERT_EQ(kill(c.toGroup ? -child.Pid() : child.Pid(), c.signal), 0);
        ASSERT_TRUE(child.WaitForEnd(std::chrono::seconds(60)));
        EXPECT_EQ(child.ExitCode(), c.exitStatus);
        EXPECT_TRUE(SnapshotTree(scratch / "dest").empty()) << "the temporary copy was left";
        const Bytes err = ReadBytes(scratch / "err");
        EXPECT_NE(std::string(err.begin(), err.end()).find("interrupted; nothing was imported"), std::string::npos);
    }
}

} // namespace
} // namespace quarrow::test
