#include "command_line.h"

#include "quarrow_version.h"

namespace quarrow::cli {

const char* const kVersion = QUARROW_VERSION;

const char* const kUsage =
    "Usage: quarrow [command] [options]\n"
    "\n"
    "Puts the game's DATA and FMV folders where Velmarc can find them.\n"
    "\n"
    "Commands:\n"
    "  status [--dest DIR] [--verbose] [--json]\n"
    "                               where the GOG image, the Steam image and the game\n"
    "                               disc are (also with no command), and whether DIR,\n"
    "                               by default the current folder, holds all of DATA\n"
    "                               and FMV: their names and sizes against the first\n"
    "                               source found, no file read; --verbose adds every\n"
    "                               place looked at and why it was passed over, and\n"
    "                               each file missing or of another size; --json\n"
    "                               prints the same as a JSON document\n"
    "  install gog|steam|cd [--dest DIR]\n"
    "                               import DATA and FMV from the source that status\n"
    "                               found into DIR, by default the current folder\n"
    "  install IMAGE [--dest DIR]   import from a disc image (GAME.GOG, a raw .bin or\n"
    "                               a plain .iso)\n"
    "  install FOLDER [--dest DIR]  copy from a folder that holds DATA: a mounted disc\n"
    "                               or a copy of one (write ./cd for a folder named cd)\n"
    "  install ... --verify         check every sector of a raw image against its own\n"
    "                               error codes while importing: mend what they can,\n"
    "                               and fail, naming the file, where they cannot\n"
    "  list IMAGE                   print the image's files, one path a line, with sizes\n"
    "  verify IMAGE|gog|steam [--json]\n"
    "                               check every sector of a raw image (GAME.GOG, a raw\n"
    "                               .bin) by its own error codes, and name the files\n"
    "                               of the sectors that are not intact\n"
    "\n"
    "Options:\n"
    "  --dest DIR  with status and install, the folder that holds or receives DATA\n"
    "              and FMV (Velmarc's folder); by default the current folder\n"
    "  --verbose   with status, every place looked at and every file missing; with\n"
    "              install, every file written and every entry of a disc or folder\n"
    "              that the import passes over\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 done, 1 the import failed, 2 the command line was wrong,\n"
    "130 interrupted by Ctrl-C, 143 by SIGTERM (the file being written is removed).\n"
    "verify: 0 every sector intact (or no codes to check), 1 sectors repairable or\n"
    "damaged, or the image cannot be read.\n";

namespace {

Command Usage(std::string message) {
    Command command;
    command.action = Action::UsageError;
    command.error = std::move(message);
    return command;
}

// Reads the options into command and the other words into positional, in
// the order given. --help, --version and a wrong option end the reading:
// then command is the answer, whatever follows, and the result is true.
bool ReadOptions(const std::vector<std::string>& args, Command& command, std::vector<std::string>& positional) {
    const auto refuse = [&command](std::string message) {
        command = Usage(std::move(message));
        return true;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            command.action = Action::Help;
            return true;
        } else if (arg == "--version") {
            command.action = Action::Version;
            return true;
        } else if (arg == "--verbose" || arg == "-v") {
            command.verbose = true;
        } else if (arg == "--dest" || arg.starts_with("--dest=")) {
            if (arg == "--dest") {
                if (i + 1 >= args.size()) return refuse("--dest needs a folder");
                command.destination = args[++i];
            } else {
                command.destination = arg.substr(7);
            }
            if (command.destination.empty()) return refuse("--dest needs a folder");
        } else if (arg == "--json") {
            command.json = true;
        } else if (arg == "--verify") {
            command.verify = true;
        } else {
            return refuse("unknown option " + arg);
        }
    }
    return false;
}

// The command the words name, once the options it was given suit it.
Command ForVerb(Command command, const std::vector<std::string>& positional) {
    const std::string& verb = positional[0];
    if (verb != "status" && verb != "verify" && command.json) return Usage("--json goes with status and verify");
    if ((verb == "list" || verb == "verify") && command.verbose) return Usage("--verbose goes with status and install");
    if (verb != "install" && command.verify) return Usage("--verify goes with install only");
    if (verb == "status") {
        if (positional.size() > 1) return Usage("status takes no arguments");
        command.action = Action::Status;
        return command;
    }
    if (verb == "verify") {
        if (positional.size() < 2) return Usage("verify needs an image");
        if (positional.size() > 2) return Usage("too many arguments for verify");
        if (!command.destination.empty()) return Usage("verify takes no --dest");
        command.action = Action::Verify;
        command.source = positional[1];
        return command;
    }
    if (verb == "install" || verb == "list") {
        if (positional.size() < 2) {
            return Usage(verb == "install" ? "install needs gog, steam, cd, an image or a folder"
                                           : "list needs an image");
        }
        if (positional.size() > 2) return Usage("too many arguments for " + verb);
        command.action = verb == "install" ? Action::Install : Action::List;
        command.source = positional[1];
        if (command.action == Action::List && !command.destination.empty()) {
            return Usage("list takes no --dest");
        }
        return command;
    }
    return Usage("unknown command " + verb);
}

} // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
    Command command;
    std::vector<std::string> positional;
    if (ReadOptions(args, command, positional)) return command;
    // Options alone, like no arguments at all, ask for the status.
    if (positional.empty()) positional.push_back("status");
    return ForVerb(std::move(command), positional);
}

} // namespace quarrow::cli
