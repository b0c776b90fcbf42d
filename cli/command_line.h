#pragma once
// What the user asked for, parsed from the arguments (UTF-8).

#include <string>
#include <vector>

namespace quarrow::cli {

enum class Action { Help, Version, Status, Install, List, Verify, UsageError };

struct Command {
    Action action = Action::Help;
    std::string source;      // an image path, a folder holding DATA, or one of gog, steam, cd; verify: the image
    std::string destination; // --dest; the current folder when empty
    bool verbose = false;    // status: every place looked at; install: what the import passes over
    bool json = false;       // status, verify: as a JSON document
    bool verify = false;     // install: --verify given; checking is the default, so it changes nothing
    bool noVerify = false;   // install: write the sectors as they are, without checking them
    bool check = false;      // status: exit 1 unless the destination is complete
    std::string helpTopic;   // Help: the command whose help was asked for; empty for all
    std::string error;       // for UsageError
};

// args excludes the program name.
Command ParseCommandLine(const std::vector<std::string>& args);

// The program as the user starts it, for the help and its advice.
extern const char* const kProgramName;
extern const char* const kVersion;

// The help of one command (status, install, list, verify) with examples, or
// of them all when topic is empty.
std::string HelpText(const std::string& topic);

} // namespace quarrow::cli
