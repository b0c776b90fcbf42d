// quarrow: the command-line front end over the same imports as the dialog.

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "install_command.h"
#include "list_command.h"
#include "status_command.h"
#include "verify_command.h"

#ifdef _WIN32
#include "terminal.h"
#include "wide_arguments.h"
#endif

namespace {

int Run(const std::vector<std::string>& args) {
    using namespace quarrow::cli;
    const Command command = ParseCommandLine(args);
    switch (command.action) {
    case Action::Help: std::fputs(HelpText(command.helpTopic).c_str(), stdout); return 0;
    case Action::Version: std::printf("quarrow %s\n", kVersion); return 0;
    case Action::Status: return RunStatus(command);
    case Action::Install: return RunInstall(command);
    case Action::List: return RunList(command);
    case Action::Verify: return RunVerify(command);
    case Action::UsageError: break;
    }
    std::fprintf(stderr, "quarrow: %s\nTry '%s --help'.\n", command.error.c_str(), kProgramName);
    return 2;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    quarrow::PrintUtf8ToConsole();
    const quarrow::cli::Utf8Arguments arguments = quarrow::cli::ArgumentsFromWide(argc, argv);
    if (!arguments.error.empty()) {
        std::fprintf(stderr, "quarrow: %s\n", arguments.error.c_str());
        return 2;
    }
    return Run(arguments.args);
}
#else
int main(int argc, char** argv) {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
