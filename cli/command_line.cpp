#include "command_line.h"

#include "quarrow_version.h"

namespace quarrow::cli {

const char* const kVersion = QUARROW_VERSION;

#ifdef _WIN32
// Windows file names ignore case: the program is quarrow-cli.exe beside Quarrow.exe.
const char* const kProgramName = "quarrow-cli.exe";
#else
const char* const kProgramName = "quarrow";
#endif

namespace {

constexpr const char* kUsage =
    "Usage: quarrow [command] [options]\n"
    "\n"
    "Puts the game's DATA and FMV folders where Velmarc can find them.\n"
    "\n"
    "Commands:\n"
    "  status [--dest DIR] [--verbose] [--json] [--check]\n"
    "                               where the GOG image, the Steam image and the game\n"
    "                               disc are (also with no command), and whether DIR,\n"
    "                               by default the current folder, holds all of DATA\n"
    "                               and FMV: their names and sizes against the first\n"
    "                               source found, no file read; --verbose adds every\n"
    "                               place looked at and why it was passed over, and\n"
    "                               each file missing or of another size; --json\n"
    "                               prints the same as a JSON document; --check\n"
    "                               exits 1 unless DIR is complete\n"
    "  install gog|steam|cd [--dest DIR]\n"
    "                               import DATA and FMV from the source that status\n"
    "                               found into DIR, by default the current folder\n"
    "                               (made if missing; files already equal to the\n"
    "                               source's are left as they are)\n"
    "  install IMAGE [--dest DIR]   import from a disc image (GAME.GOG, a raw .bin or\n"
    "                               a plain .iso); every sector of an image that\n"
    "                               carries error codes is checked against them:\n"
    "                               what they can mend is written mended, a file\n"
    "                               they cannot mend is named, not written, and the\n"
    "                               import fails\n"
    "  install setup_*.exe [--dest DIR]\n"
    "                               import from GOG's offline installer, never run:\n"
    "                               innoextract takes GAME.GOG out of it into DIR,\n"
    "                               and the copy goes when the import ends\n"
    "  install FOLDER [--dest DIR]  copy from a folder that holds DATA: a mounted disc\n"
    "                               or a copy of one (write ./cd for a folder named cd)\n"
    "  install ... --no-verify      write the image's sectors as they are, unchecked\n"
    "                               (--verify, the default, is accepted and changes\n"
    "                               nothing)\n"
    "  list IMAGE|gog|steam         print the image's files, one path a line, with sizes\n"
    "  help [COMMAND]               show this text, or one command's with examples\n"
    "  verify IMAGE|gog|steam [--json]\n"
    "                               check every sector of a raw image (GAME.GOG, a raw\n"
    "                               .bin) by its own error codes, and name the files\n"
    "                               of the sectors that are not intact\n"
    "\n"
    "Options:\n"
    "  --dest DIR  with status and install, the folder that holds or receives DATA\n"
    "              and FMV (Velmarc's folder); by default the current folder\n"
    "  --verbose, -v\n"
    "              with status, every place looked at and every file missing; with\n"
    "              install, every file written and every entry of a disc or folder\n"
    "              that the import passes over\n"
    "  --json      with status and verify, a JSON document for scripts\n"
    "  --check     with status, exit 1 unless the folder is complete\n"
    "  --help, -h  show this text; after a command, that command's help\n"
    "  --version   show the version\n"
    "\n"
    "The source words take any letter case (GOG, Steam).\n"
    "\n"
    "Exit status: 0 done, 1 the import failed (status --check: the folder is not\n"
    "complete), 2 the command line was wrong,\n"
    "130 interrupted by Ctrl-C, 143 by SIGTERM (the file being written is removed).\n"
    "verify: 0 every sector intact (or no codes to check), 1 sectors repairable or\n"
    "damaged, or the image cannot be read.\n";


// Each command's own help, with examples.
constexpr const char* kStatusHelp =
    "Usage: quarrow status [--dest DIR] [--verbose] [--json] [--check]\n"
    "\n"
    "Shows where the GOG image, the Steam image and the game disc are, and whether\n"
    "DIR (by default the current folder) holds all of DATA and FMV, by the names\n"
    "and sizes the first source found lists; no file is read.\n"
    "\n"
    "  --dest DIR     the folder to look at (Velmarc's folder)\n"
    "  --verbose, -v  every place looked at, and every file missing or of another size\n"
    "  --json         the same as a JSON document: each state a stable token\n"
    "                 (ready, notFound; complete, incomplete, noData, notCompared,\n"
    "                 link, notAFolder) with its words beside it in stateText; a\n"
    "                 path not found is null\n"
    "  --check        exit 1 unless the folder is complete, 0 when it is\n"
    "\n"
    "Examples:\n"
    "  quarrow status\n"
    "  quarrow status --dest ~/Games/Velmarc --verbose\n"
    "  quarrow status --check --dest ~/Games/Velmarc || quarrow install gog --dest ~/Games/Velmarc\n";

constexpr const char* kInstallHelp =
    "Usage: quarrow install gog|steam|cd|IMAGE|FOLDER [--dest DIR] [--no-verify] [--verbose]\n"
    "\n"
    "Imports DATA and FMV into DIR: from the source status found (gog, steam, cd,\n"
    "in any letter case), from a disc image (GAME.GOG, a raw .bin, a cue sheet, a\n"
    "CloneCD, Alcohol, Nero or ECM image, a plain .iso), or from a folder that\n"
    "holds DATA (a mounted disc or a copy of one; write ./cd for a folder named cd).\n"
    "DIR is made with its parents when missing. Without --dest the current folder\n"
    "is used, but never the home folder or /: there, give --dest (or --dest .).\n"
    "A file already equal to the source's, byte for byte, is left as it is, so a\n"
    "second run over a complete folder writes nothing.\n"
    "Every sector of an image that carries error codes (GAME.GOG, a raw .bin) is\n"
    "checked against them: what they can mend is written mended; a file they cannot\n"
    "mend is named and not written (a file already in place stays), and the import\n"
    "fails. An image without codes (a plain .iso) is copied, saying so.\n"
    "GOG's offline installer (setup_*.exe, its setup_*-N.bin parts beside it) is\n"
    "read with innoextract, which must be installed: once its GOG id shows it is\n"
    "this game's, GAME.GOG is taken out into a private folder in DIR, checked as\n"
    "it is taken out, imported as any image, and removed on every way out.\n"
    "\n"
    "  --dest DIR     the folder that receives DATA and FMV (Velmarc's folder)\n"
    "  --no-verify    write the sectors as they are, damaged or not, unchecked\n"
    "  --verify       the default; accepted, changes nothing\n"
    "  --verbose, -v  every file written and every entry of a disc or folder that\n"
    "                 the import passes over\n"
    "\n"
    "Examples:\n"
    "  quarrow install gog --dest ~/Games/Velmarc\n"
    "  quarrow install ~/Downloads/GAME.GOG --dest .\n"
    "  quarrow install ~/Downloads/GAME.GOG --dest . --no-verify\n"
    "  quarrow install ~/Downloads/setup_velmarc.exe --dest ~/Games/Velmarc\n"
    "  quarrow install /media/cdrom --dest ~/Games/Velmarc\n";

constexpr const char* kListHelp =
    "Usage: quarrow list IMAGE|gog|steam\n"
    "\n"
    "Prints the image's files and folders, one path a line, each file with its size.\n"
    "\n"
    "Examples:\n"
    "  quarrow list gog\n"
    "  quarrow list ~/Downloads/GAME.GOG | grep FMV\n";

constexpr const char* kVerifyHelp =
    "Usage: quarrow verify IMAGE|gog|steam [--json]\n"
    "\n"
    "Checks every sector of a raw image (GAME.GOG, a raw .bin) by its own error\n"
    "codes, and names the files of the sectors that are not intact. Exit status 0:\n"
    "every sector intact (or no codes to check); 1: sectors repairable or damaged,\n"
    "or the image cannot be read.\n"
    "\n"
    "  --json  the findings as a JSON document\n"
    "\n"
    "Examples:\n"
    "  quarrow verify gog\n"
    "  quarrow verify ~/Downloads/GAME.GOG --json\n";

struct CommandHelp {
    const char* command;
    const char* text;
};
constexpr CommandHelp kCommandHelp[] = {
    {"status", kStatusHelp}, {"install", kInstallHelp}, {"list", kListHelp}, {"verify", kVerifyHelp}};

// text with each "quarrow " that starts a command line in the program's own name.
std::string WithProgramName(std::string text) {
    const std::string name = kProgramName;
    if (name == "quarrow") return text;
    for (const char* start : {"Usage: quarrow ", "  quarrow "}) {
        const std::string from = start;
        const std::string to = from.substr(0, from.size() - 8) + name + " ";
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

} // namespace

std::string HelpText(const std::string& topic) {
    for (const CommandHelp& help : kCommandHelp) {
        if (topic == help.command) return WithProgramName(help.text);
    }
    return WithProgramName(kUsage);
}

namespace {

Command Usage(std::string message) {
    Command command;
    command.action = Action::UsageError;
    command.error = std::move(message);
    return command;
}

// "/?", as Windows programs take it.
bool IsWindowsHelp(const std::string& arg) {
#ifdef _WIN32
    return arg == "/?";
#else
    (void)arg;
    return false;
#endif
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
        if (!optionsEnded && IsWindowsHelp(arg)) {
            command = Command{};
            command.action = Action::Help;
            if (!positional.empty() && positional[0] != "help") command.helpTopic = positional[0];
            return true;
        }
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // After a command word, that command's help.
            command = Command{};
            command.action = Action::Help;
            if (!positional.empty() && positional[0] != "help") command.helpTopic = positional[0];
            return true;
        } else if (arg == "--version") {
            command.action = Action::Version;
            return true;
        } else if (arg == "--verbose" || arg == "-v") {
            command.verbose = true;
        } else if (arg == "--dest" || arg.starts_with("--dest=")) {
            if (!command.destination.empty()) return refuse("--dest is given twice");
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
        } else if (arg == "--no-verify") {
            command.noVerify = true;
        } else if (arg == "--check") {
            command.check = true;
        } else {
            return refuse("unknown option " + arg);
        }
    }
    return false;
}

// The command the words name, once the options it was given suit it.
Command ForVerb(Command command, const std::vector<std::string>& positional) {
    const std::string& verb = positional[0];
    if (verb == "help") {
        if (positional.size() > 2) return Usage("help takes one command");
        Command help;
        help.action = Action::Help;
        if (positional.size() == 2) {
            help.helpTopic = positional[1];
            if (HelpText(help.helpTopic) == HelpText({})) return Usage("there is no command " + positional[1]);
        }
        return help;
    }
    if (verb != "status" && command.check) return Usage("--check goes with status only");
    if (verb != "status" && verb != "verify" && command.json) return Usage("--json goes with status and verify");
    if ((verb == "list" || verb == "verify") && command.verbose) return Usage("--verbose goes with status and install");
    if (verb != "install" && command.verify) return Usage("--verify goes with install only");
    if (verb != "install" && command.noVerify) return Usage("--no-verify goes with install only");
    if (command.verify && command.noVerify) return Usage("--verify and --no-verify cannot both be given");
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
