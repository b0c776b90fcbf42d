// quarrow: the command-line front end over the same imports as the dialog.

#include <string>
#include <vector>

#include "command_line.h"
#include "command_output.h"
#include "install_command.h"
#include "list_command.h"
#include "status_command.h"
#include "verify_command.h"

#include "terminal.h"

#ifdef _WIN32
#include "wide_arguments.h"
#endif

namespace {

int Run(const std::vector<std::string>& args) {
    using namespace quarrow::cli;
    quarrow::IgnoreBrokenPipe();
    Output& output = Output::Program();
    const Command command = ParseCommandLine(args);
    switch (command.action) {
    case Action::Help: output.Document(HelpText(command.helpTopic)); return 0;
    case Action::Version: output.Line(std::string("quarrow ") + kVersion); return 0;
    case Action::Status: return RunStatus(command);
    case Action::Install: return RunInstall(command);
    case Action::List: return RunList(command);
    case Action::Verify: return RunVerify(command);
    case Action::UsageError: break;
    }
    output.Fail(command.error);
    output.Message(std::string("Try '") + kProgramName + " --help'.");
    return 2;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    quarrow::PrintUtf8ToConsole();
    const quarrow::cli::Utf8Arguments arguments = quarrow::cli::ArgumentsFromWide(argc, argv);
    if (!arguments.error.empty()) {
        quarrow::cli::Fail(arguments.error);
        return 2;
    }
    return Run(arguments.args);
}
#else
int main(int argc, char** argv) {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
