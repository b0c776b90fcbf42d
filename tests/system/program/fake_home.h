#pragma once
// quarrow run as a user would, with HOME at a fake home that a test lays
// out: none of the machine's own store-client settings, and a user name no
// mount belongs to. Optionally with a game disc mounted: quarrow then runs
// in a mount namespace of its own (unshare) where a folder of the test is
// mounted as /media/TR1 (or /mnt/TR1), as a desktop mounts a disc.

#include <string>
#include <vector>

#include "tool_runner.h"

namespace quarrow::test {

inline constexpr const char* kFakeUser = "quarrow-test-nobody";

// The folder whose children the disc search looks at that a namespace can
// cover with a tmpfs, or empty when this machine lets no test make one.
inline const std::string& DiscMountParent() {
    static const std::string parent = [] {
        for (const char* candidate : {"/media", "/mnt"}) {
            const RunResult probe =
                RunProgram("unshare", {"-rm", "mount", "-t", "tmpfs", "tmpfs", candidate}, "/");
            if (probe.exitCode == 0) return std::string(candidate);
        }
        return std::string();
    }();
    return parent;
}

// program with args in cwd, HOME at home; with disc, the folder disc is
// mounted as the game disc while it runs (DiscMountParent() must be set).
inline RunResult RunAtHome(const std::string& home, const std::vector<std::string>& program,
                           const std::string& cwd, const std::string& disc = "") {
    std::vector<std::string> command = {"-u", "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME", "-u", "WINEPREFIX",
                                        "HOME=" + home, std::string("USER=") + kFakeUser};
    command.insert(command.end(), program.begin(), program.end());
    if (disc.empty()) return RunProgram("env", command, cwd);

    // $1 the disc folder, $2 the mount parent; the rest is env's command.
    const std::string script = "mount -t tmpfs tmpfs \"$2\" && mkdir \"$2/TR1\" && "
                               "mount --bind \"$1\" \"$2/TR1\" && shift 2 && exec env \"$@\"";
    std::vector<std::string> shell = {"-rm", "sh", "-c", script, "sh", disc, DiscMountParent()};
    shell.insert(shell.end(), command.begin(), command.end());
    return RunProgram("unshare", shell, cwd);
}

#ifdef QUARROW_CLI
inline RunResult QuarrowAtHome(const std::string& home, const std::vector<std::string>& args, const std::string& cwd,
                               const std::string& disc = "") {
    std::vector<std::string> program = {QUARROW_CLI};
    program.insert(program.end(), args.begin(), args.end());
    return RunAtHome(home, program, cwd, disc);
}

// A command line as a user pastes it into a shell, where quarrow is this
// build's program.
inline RunResult PastedAtHome(const std::string& home, const std::string& line, const std::string& cwd,
                              const std::string& disc = "") {
    return RunAtHome(home, {"sh", "-c", "quarrow() { \"$0\" \"$@\"; }; " + line, QUARROW_CLI}, cwd, disc);
}

// Where the disc search finds a disc that QuarrowAtHome mounts.
inline std::string MountedDiscPath() {
    return DiscMountParent() + "/TR1";
}
#endif

} // namespace quarrow::test
