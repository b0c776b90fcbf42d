#include "command_line.h"

namespace quarrow::cli {

const char* const kVersion = "1.1.0.1";

const char* const kUsage =
    "Usage: quarrow <command> [options]\n"
    "\n"
    "Puts the game's DATA and FMV folders where Velmarc can find them.\n"
    "\n"
    "Commands:\n"
    "  install IMAGE [--dest DIR]   import DATA and FMV from a disc image (GAME.GOG,\n"
    "                               a raw .bin or a plain .iso) into DIR, by\n"
    "                               default the current folder\n"
    "  install gog|steam|cd [--dest DIR]\n"
    "                               import from the store client's image or the\n"
    "                               game disc, where this platform can find them\n"
    "  list IMAGE                   print the image's files, one path a line, with sizes\n"
    "\n"
    "Options:\n"
    "  --verbose   name every entry of a disc or folder that the import passes over\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 done, 1 the import failed, 2 the command line was wrong,\n"
    "130 interrupted (Ctrl-C or SIGTERM; the file being written is removed).\n";

namespace {

Command Usage(std::string message) {
    Command command;
    command.action = Action::UsageError;
    command.error = std::move(message);
    return command;
}

} // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
    Command command;
    if (args.empty()) return Usage("no command given");

    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            command.action = Action::Help;
            return command;
        } else if (arg == "--version") {
            command.action = Action::Version;
            return command;
        } else if (arg == "--verbose" || arg == "-v") {
            command.verbose = true;
        } else if (arg == "--dest" || arg.starts_with("--dest=")) {
            if (arg == "--dest") {
                if (i + 1 >= args.size()) return Usage("--dest needs a folder");
                command.destination = args[++i];
            } else {
                command.destination = arg.substr(7);
            }
            if (command.destination.empty()) return Usage("--dest needs a folder");
        } else {
            return Usage("unknown option " + arg);
        }
    }

    if (positional.empty()) return Usage("no command given");
    const std::string& verb = positional[0];
    if (verb == "install" || verb == "list") {
        if (positional.size() < 2) return Usage(verb + " needs an image");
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

} // namespace quarrow::cli
