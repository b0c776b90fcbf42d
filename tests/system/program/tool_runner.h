#pragma once
// Running the build machine's programs from native tests (POSIX shell).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image_writer.h"
#include "scratch_dir.h"

namespace quarrow::test {

inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// A program path given by the build; empty or not executable when the
// program is not installed.
inline bool IsInstalled(const std::string& program) {
    return !program.empty() && access(program.c_str(), X_OK) == 0;
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program with args in folder cwd, capturing both output streams.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
    const ScratchDir scratch("quarrow-run");
    std::string command = "cd " + ShellQuote(cwd) + " && " + ShellQuote(program);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    const std::string outPath = scratch / "run.out";
    const std::string errPath = scratch / "run.err";
    command += " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath) + " </dev/null";
    const int status = std::system(command.c_str());
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes out = ReadBytes(outPath);
    const Bytes err = ReadBytes(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

#ifdef QUARROW_CLI
// The quarrow program of this build, run in cwd.
inline RunResult Quarrow(const std::vector<std::string>& args, const std::string& cwd) {
    return RunProgram(QUARROW_CLI, args, cwd);
}
#endif

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace quarrow::test
