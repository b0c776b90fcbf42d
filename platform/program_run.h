#pragma once
// Running another program of the system, such as innoextract, without a
// shell: its arguments reach it as they are, never read as commands.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quarrow {

struct ProgramRun {
    bool started = false; // false: the program could not be started
    bool missing = false; // not started because no such program is on PATH
    bool stopped = false; // the stop request came; the program was ended
    int exitStatus = -1;  // its exit status; -1 when a signal ended it
    int signal = 0;       // the signal that ended it, if one did
    std::string out;      // what it wrote to stdout, at most the limit
    std::string err;      // the same for stderr
};

// Runs program (looked up on PATH) with arguments, stdin empty, and waits
// for it; a stop request ends it with SIGTERM. Each output stream is kept
// up to outputLimit bytes, the rest read and dropped. Not on Windows, where
// it starts nothing.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::function<bool()>& stopRequested, std::size_t outputLimit);

// Makes a new folder only this user may enter (0700), named prefix and a
// random part, inside parent; empty when it cannot. Not on Windows.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);

} // namespace quarrow
