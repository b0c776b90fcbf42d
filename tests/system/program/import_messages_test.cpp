// Every error names the path and the system's reason, as cp does
// ("cannot create directory 'ro/DATA': Read-only file system"), from one
// table of what players meet: a read-only destination, an immutable DATA,
// a missing image, a folder given as an image, a file given as --dest.
//
// Permissions do not bite root, as CI runs: there a read-only tmpfs mount
// stands for the read-only folder, and chattr +i, which needs root, makes
// DATA immutable. A case whose setting cannot be made is skipped and named.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "case_name.h"
#include "image_writer.h"
#include "imported_game.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

// Runs a shell command quietly; true when it succeeded.
bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What a case sets up in the scratch folder; the reason the system will give,
// or empty when the setting cannot be made here. undo runs at the end.
struct Setting {
    std::string reason;
    std::function<void()> undo;
};

struct ErrorCase {
    const char* name;
    std::function<Setting(const std::string& dir)> set;
    std::function<std::vector<std::string>(const std::string& dir)> args;
    std::string path; // relative to the scratch folder: what the message names
    bool onStdout;    // status tells it in its report, not as an error
};

Setting ReadOnlyFolder(const std::string& folder) {
    std::filesystem::create_directory(folder);
    if (geteuid() != 0) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        return {"Permission denied", [folder] {
                    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
                }};
    }
    if (!Shell("mount -t tmpfs -o ro,size=1m tmpfs " + ShellQuote(folder))) return {};
    return {"Read-only file system", [folder] { Shell("umount " + ShellQuote(folder)); }};
}

const ErrorCase kCases[] = {
    {"ReadOnlyDest", [](const std::string& dir) { return ReadOnlyFolder(dir + "/ro"); },
     [](const std::string& dir) { return std::vector<std::string>{"install", dir + "/GAME.GOG", "--dest", dir + "/ro"}; },
     "ro/DATA", false},
    {"ImmutableData",
     [](const std::string& dir) -> Setting {
         const std::string data = dir + "/dest/DATA";
         std::filesystem::create_directories(data);
         if (!Shell("chattr +i " + ShellQuote(data))) return {};
         return {"Operation not permitted", [data] { Shell("chattr -i " + ShellQuote(data)); }};
     },
     [](const std::string& dir) { return std::vector<std::string>{"install", dir + "/GAME.GOG", "--dest", dir + "/dest"}; },
     "dest/DATA/CRED1.PCX", false},
    {"MissingImage", [](const std::string&) { return Setting{"No such file or directory", {}}; },
     [](const std::string& dir) { return std::vector<std::string>{"install", dir + "/MISSING.GOG", "--dest", dir}; },
     "MISSING.GOG", false},
    {"ListOfAFolder",
     [](const std::string& dir) {
         std::filesystem::create_directory(dir + "/folder");
         return Setting{"Is a directory", {}};
     },
     [](const std::string& dir) { return std::vector<std::string>{"list", dir + "/folder"}; }, "folder", false},
    {"StatusDestOnAFile", [](const std::string&) { return Setting{"Not a directory", {}}; },
     [](const std::string& dir) { return std::vector<std::string>{"status", "--dest", dir + "/GAME.GOG"}; }, "GAME.GOG",
     true},
};

class ErrorReasons : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorReasons, NameThePathAndTheSystemsReason) {
    const ErrorCase& c = GetParam();
    ScratchDir dir("quarrow-errors");
    WriteBytes(dir / "GAME.GOG", WrapRawMode1(BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
                                                          {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)}})));
    const Setting setting = c.set(dir.Path());
    if (setting.reason.empty()) GTEST_SKIP() << c.name << ": the setting cannot be made here";
    const RunResult run = Quarrow(c.args(dir.Path()), dir.Path());
    if (setting.undo) setting.undo();

    const std::string& told = c.onStdout ? run.out : run.err;
    EXPECT_EQ(run.exitCode, c.onStdout ? 0 : 1) << run.err;
    EXPECT_NE(told.find(dir / c.path), std::string::npos) << "the path in:\n" << told;
    EXPECT_NE(told.find(setting.reason), std::string::npos) << "the reason in:\n" << told;
    if (!c.onStdout) {
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.find("disk full"), std::string::npos) << "a guess in:\n" << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorReasons, ::testing::ValuesIn(kCases), CaseName());

} // namespace
} // namespace quarrow::test
