// The command line's parser in process: each argument line and the command
// or the error it gives. Every line also goes the way Windows hands it over,
// as UTF-16 through wmain's conversion, so that under Wine the table tests
// what quarrow-cli.exe parses. tests/native runs the program itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "utf8.h"
#include "wide_arguments.h"

namespace quarrow::cli {
namespace {

// A command as the table writes it: the action, the source where the action
// takes one, then the options set. "error: ..." for a usage error.
std::string Described(const Command& command) {
    std::string text;
    switch (command.action) {
    case Action::Help: return command.helpTopic.empty() ? "help" : "help " + command.helpTopic;
    case Action::Version: return "version";
    case Action::UsageError: return "error: " + command.error;
    case Action::Status: text = "status"; break;
    case Action::Install: text = "install \"" + command.source + "\""; break;
    case Action::List: text = "list \"" + command.source + "\""; break;
    case Action::Verify: text = "verify \"" + command.source + "\""; break;
    }
    if (!command.destination.empty()) text += " --dest \"" + command.destination + "\"";
    if (command.verbose) text += " --verbose";
    if (command.json) text += " --json";
    if (command.verify) text += " --verify";
    if (command.noVerify) text += " --no-verify";
    if (command.check) text += " --check";
    return text;
}

struct Row {
    std::vector<std::string> args; // after the program name
    const char* gives;              // as Described writes it
};

const Row kRows[] = {
    // Each command, and the status when there is none.
    {{}, "status"},
    {{"status"}, "status"},
    {{"install", "gog"}, "install \"gog\""},
    {{"install", "steam"}, "install \"steam\""},
    {{"install", "cd"}, "install \"cd\""},
    {{"install", "GAME.GOG"}, "install \"GAME.GOG\""},
    {{"install", "/media/cdrom"}, "install \"/media/cdrom\""},
    {{"install", "./cd"}, "install \"./cd\""},
    {{"verify", "GAME.GOG"}, "verify \"GAME.GOG\""},
    {{"verify", "gog"}, "verify \"gog\""},
    {{"verify", "steam"}, "verify \"steam\""},
    {{"list", "GAME.GOG"}, "list \"GAME.GOG\""},
    {{"--help"}, "help"},
    {{"-h"}, "help"},
    {{"--version"}, "version"},

    // --help and --version win over what follows, and over a command that
    // would be wrong; a wrong option before them is told first.
    // After a command, or named by help, that command's help.
    {{"install", "GAME.GOG", "--help"}, "help install"},
    {{"install", "--help"}, "help install"},
    {{"status", "-h"}, "help status"},
    {{"help"}, "help"},
    {{"help", "install"}, "help install"},
    {{"help", "verify"}, "help verify"},
    {{"help", "--help"}, "help"},
    {{"--help", "install"}, "help"},
    {{"extract", "--help"}, "help extract"},
    {{"status", "gog", "--version"}, "version"},
    {{"--version", "--help"}, "version"},
    {{"--help", "--force"}, "help"},
    {{"--force", "--help"}, "error: unknown option --force"},
    {{"--dest", "--help"}, "status --dest \"--help\""},

    // --dest, with status and install, before or after the command.
    {{"status", "--dest", "out"}, "status --dest \"out\""},
    {{"--dest", "out"}, "status --dest \"out\""},
    {{"status", "--dest=out"}, "status --dest \"out\""},
    {{"install", "gog", "--dest", "out"}, "install \"gog\" --dest \"out\""},
    {{"--dest", "out", "install", "gog"}, "install \"gog\" --dest \"out\""},
    {{"install", "--dest=out", "GAME.GOG"}, "install \"GAME.GOG\" --dest \"out\""},
    {{"install", "gog", "--dest", "a", "--dest", "b"}, "error: --dest is given twice"},
    {{"--dest=a", "status", "--dest", "a"}, "error: --dest is given twice"},
    {{"install", "gog", "--dest", "-out"}, "install \"gog\" --dest \"-out\""},
    {{"install", "gog", "--dest=a=b"}, "install \"gog\" --dest \"a=b\""},

    // --verbose with status and install; --json with status and verify;
    // --verify with install.
    {{"status", "--verbose"}, "status --verbose"},
    {{"-v"}, "status --verbose"},
    {{"install", "cd", "-v"}, "install \"cd\" --verbose"},
    {{"status", "--json"}, "status --json"},
    {{"status", "--check"}, "status --check"},
    {{"--check", "--dest", "out"}, "status --dest \"out\" --check"},
    {{"install", "GOG"}, "install \"GOG\""},
    {{"list", "gog"}, "list \"gog\""},
    {{"list", "steam"}, "list \"steam\""},
    {{"--json", "--verbose", "--dest", "out"}, "status --dest \"out\" --verbose --json"},
    {{"verify", "GAME.GOG", "--json"}, "verify \"GAME.GOG\" --json"},
    {{"install", "GAME.GOG", "--verify"}, "install \"GAME.GOG\" --verify"},
    {{"install", "gog", "--no-verify"}, "install \"gog\" --no-verify"},
    {{"install", "--verify", "--verbose", "GAME.GOG", "--dest", "out"},
     "install \"GAME.GOG\" --dest \"out\" --verbose --verify"},

    // What counts as a word rather than an option.
    {{"install", "--", "-GAME.GOG"}, "install \"-GAME.GOG\""},
    {{"install", "--", "--help"}, "install \"--help\""},
    {{"--", "status"}, "status"},
    {{"install", "-"}, "install \"-\""},
    {{"install", ""}, "install \"\""},

    // Names beyond ASCII, one beyond the 16-bit plane (a surrogate pair in
    // UTF-16).
    {{"install", "Spiele/Velmarc \xC3\xA4\xC3\xB6.GOG"}, "install \"Spiele/Velmarc \xC3\xA4\xC3\xB6.GOG\""},
    {{"install", "cd", "--dest", "C:\\\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
     "install \"cd\" --dest \"C:\\\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\""},
    {{"verify", "\xF0\x9F\x8E\xAE.GOG", "--json"}, "verify \"\xF0\x9F\x8E\xAE.GOG\" --json"},
    {{"status", "--dest=\xC3\xA9t\xC3\xA9"}, "status --dest \"\xC3\xA9t\xC3\xA9\""},

    // Every error the parser gives.
    {{"status", "--dest"}, "error: --dest needs a folder"},
    {{"install", "gog", "--dest"}, "error: --dest needs a folder"},
    {{"install", "gog", "--dest="}, "error: --dest needs a folder"},
    {{"install", "gog", "--dest", ""}, "error: --dest needs a folder"},
    {{"install", "GAME.GOG", "--force"}, "error: unknown option --force"},
    {{"-x"}, "error: unknown option -x"},
    {{"--Dest", "out"}, "error: unknown option --Dest"},
    {{"--destination=out"}, "error: unknown option --destination=out"},
    {{"install", "GAME.GOG", "--json"}, "error: --json goes with status and verify"},
    {{"list", "GAME.GOG", "--json"}, "error: --json goes with status and verify"},
    {{"list", "GAME.GOG", "--verbose"}, "error: --verbose goes with status and install"},
    {{"verify", "GAME.GOG", "-v"}, "error: --verbose goes with status and install"},
    {{"status", "--verify"}, "error: --verify goes with install only"},
    {{"list", "GAME.GOG", "--verify"}, "error: --verify goes with install only"},
    {{"verify", "GAME.GOG", "--verify"}, "error: --verify goes with install only"},
    {{"verify", "GAME.GOG", "--no-verify"}, "error: --no-verify goes with install only"},
    {{"list", "gog", "--no-verify"}, "error: --no-verify goes with install only"},
    {{"install", "GAME.GOG", "--verify", "--no-verify"}, "error: --verify and --no-verify cannot both be given"},
    {{"status", "gog"}, "error: status takes no arguments"},
    {{"verify"}, "error: verify needs an image"},
    {{"verify", "A.GOG", "B.GOG"}, "error: too many arguments for verify"},
    {{"verify", "A.GOG", "--dest", "out"}, "error: verify takes no --dest"},
    {{"install"}, "error: install needs gog, steam, cd, an image or a folder"},
    {{"install", "A.GOG", "B.GOG"}, "error: too many arguments for install"},
    {{"list"}, "error: list needs an image"},
    {{"list", "A.GOG", "B.GOG"}, "error: too many arguments for list"},
    {{"list", "GAME.GOG", "--dest", "out"}, "error: list takes no --dest"},
    {{"extract", "GAME.GOG"}, "error: unknown command extract"},
    {{"install", "gog", "--check"}, "error: --check goes with status only"},
    {{"verify", "gog", "--check"}, "error: --check goes with status only"},
    {{"help", "extract"}, "error: there is no command extract"},
    {{"help", "install", "status"}, "error: help takes one command"},
    {{"Status"}, "error: unknown command Status"},
    {{""}, "error: unknown command "},

    // When two things are wrong, the one told.
    {{"list", "--json", "--verbose"}, "error: --json goes with status and verify"},
    {{"verify", "--verbose", "--verify"}, "error: --verbose goes with status and install"},
    {{"list", "--dest", "out"}, "error: list needs an image"},
    {{"verify", "A.GOG", "B.GOG", "--dest", "out"}, "error: too many arguments for verify"},
    {{"extract", "--json"}, "error: --json goes with status and verify"},
};

std::string Line(const std::vector<std::string>& args) {
    std::string line = "quarrow";
    for (const std::string& arg : args) line += " [" + arg + "]";
    return line;
}

// argv as wmain receives it: the program name, then each argument in UTF-16.
struct WideArgv {
    explicit WideArgv(const std::vector<std::wstring>& args) : words(args) {
        words.insert(words.begin(), L"quarrow");
        for (const std::wstring& word : words) pointers.push_back(word.c_str());
    }
    int Count() const { return static_cast<int>(pointers.size()); }

    std::vector<std::wstring> words;
    std::vector<const wchar_t*> pointers;
};

std::vector<std::wstring> Wide(const std::vector<std::string>& args) {
    std::vector<std::wstring> wide;
    for (const std::string& arg : args) wide.push_back(WideFromUtf8(arg));
    return wide;
}

TEST(ParseCommandLine, EachLineGivesItsCommandOrError) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(Line(row.args));
        EXPECT_EQ(Described(ParseCommandLine(row.args)), row.gives);
    }
}

TEST(ParseCommandLine, EachLineGivesTheSameThroughWmain) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(Line(row.args));
        const WideArgv argv(Wide(row.args));
        const Utf8Arguments arguments = ArgumentsFromWide(argv.Count(), argv.pointers.data());
        EXPECT_EQ(arguments.error, "");
        EXPECT_EQ(arguments.args, row.args);
        EXPECT_EQ(Described(ParseCommandLine(arguments.args)), row.gives);
    }
}

// Each command's help names it, with examples; the whole help lists -v.
TEST(HelpText, EachCommandHasItsOwnWithExamples) {
    for (const char* command : {"status", "install", "list", "verify"}) {
        SCOPED_TRACE(command);
        const std::string help = HelpText(command);
        EXPECT_EQ(help.rfind(std::string("Usage: ") + kProgramName + " " + command, 0), 0u) << help;
        EXPECT_NE(help.find("Examples:\n  " + std::string(kProgramName) + " " + command), std::string::npos) << help;
        EXPECT_NE(help, HelpText({}));
    }
    EXPECT_NE(HelpText({}).find("--verbose, -v"), std::string::npos);
    EXPECT_NE(HelpText("status").find("--check"), std::string::npos);
}

// Windows programs take /? for their help; elsewhere it is a path like any.
TEST(ParseCommandLine, SlashQuestionMarkIsTheHelpOnWindows) {
#ifdef _WIN32
    EXPECT_EQ(Described(ParseCommandLine({"/?"})), "help");
    EXPECT_EQ(Described(ParseCommandLine({"install", "/?"})), "help install");
    EXPECT_EQ(std::string(kProgramName), "quarrow-cli.exe");
    EXPECT_EQ(HelpText({}).rfind("Usage: quarrow-cli.exe ", 0), 0u);
    EXPECT_EQ(HelpText({}).find("  quarrow "), std::string::npos);
#else
    EXPECT_EQ(Described(ParseCommandLine({"install", "/?"})), "install \"/?\"");
    EXPECT_EQ(std::string(kProgramName), "quarrow");
#endif
}

// On Linux an argument is bytes, which need not be UTF-8: a Latin-1 file
// name reaches the import as it is.
TEST(ParseCommandLine, BytesThatAreNotUtf8PassUnchanged) {
    EXPECT_EQ(Described(ParseCommandLine({"install", "CAF\xC9.GOG", "--dest", "\xFF"})),
              "install \"CAF\xC9.GOG\" --dest \"\xFF\"");
}

struct WideRow {
    const char* name;
    std::vector<std::wstring> args; // UTF-16 code units, after the program name
    std::vector<std::string> utf8;  // what the parser gets
    const char* error;              // or why there is nothing to parse
};

const WideRow kWideRows[] = {
    {"NoArguments", {}, {}, ""},
    {"Latin", {L"install", L"Spi\x00E4le.GOG"}, {"install", "Spi\xC3\xA4le.GOG"}, ""},
    {"ThreeBytes", {L"--dest", L"\x30B2\x30FC\x30E0"}, {"--dest", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"}, ""},
    {"SurrogatePair", {L"verify", L"\xD83C\xDFAE.GOG"}, {"verify", "\xF0\x9F\x8E\xAE.GOG"}, ""},
    // A lone surrogate has no UTF-8 form: the program stops, naming it.
    {"LoneHighSurrogate", {L"install", L"\xD800.GOG"}, {}, "argument 2 is not valid text"},
    {"LoneLowSurrogate", {L"\xDC00"}, {}, "argument 1 is not valid text"},
    {"HighSurrogateAtTheEnd", {L"install", L"A.GOG", L"--dest", L"x\xD83D"}, {}, "argument 4 is not valid text"},
    {"SwappedPair", {L"install", L"\xDFAE\xD83C"}, {}, "argument 2 is not valid text"},
    {"TheFirstOfTwoIsNamed", {L"\xD800", L"\xDC00\xDC00"}, {}, "argument 1 is not valid text"},
};

TEST(ArgumentsFromWide, GivesUtf8OrNamesTheArgumentThatIsNotText) {
    for (const WideRow& row : kWideRows) {
        SCOPED_TRACE(row.name);
        const WideArgv argv(row.args);
        const Utf8Arguments arguments = ArgumentsFromWide(argv.Count(), argv.pointers.data());
        EXPECT_EQ(arguments.args, row.utf8);
        EXPECT_EQ(arguments.error, row.error);
    }
}

} // namespace
} // namespace quarrow::cli
