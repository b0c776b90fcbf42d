#pragma once
// What the user asked for, parsed from the arguments (UTF-8).

#include <string>
#include <vector>

namespace quarrow::cli {

enum class Action { Help, Version, Install, List, UsageError };

struct Command {
    Action action = Action::Help;
    std::string source;      // an image path, or one of gog, steam, cd
    std::string destination; // --dest; the current folder when empty
    bool verbose = false;    // --verbose: name what an import passes over
    std::string error;       // for UsageError
};

// args excludes the program name.
Command ParseCommandLine(const std::vector<std::string>& args);

extern const char* const kUsage;
extern const char* const kVersion;

} // namespace quarrow::cli
