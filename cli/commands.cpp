#include "commands.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "file_reader.h"
#include "import_job.h"
#include "install_source.h"
#include "native_file.h"
#include "progress_display.h"
#include "tree_walker.h"

namespace quarrow::cli {
namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "quarrow: %s\n", what.c_str());
    return 1;
}

} // namespace

int RunInstall(const Command& command) {
    ExtractOptions options;
    options.destination = command.destination.empty() ? "." : command.destination;
    if (!IsFolder(options.destination)) return Fail("the destination " + options.destination + " is not a folder");

    ProgressDisplay display(stdout, IsTerminal(stdout));
    bool anyFile = false;
    options.progress = [&display, &anyFile](const ExtractProgress& progress) {
        anyFile = anyFile || !progress.currentPath.empty();
        display.Show(progress);
    };

    const InstallSource found = ResolveInstallSource(command.source);
    if (!found.error.empty()) return Fail(found.error);
    const std::string& source = found.path;
    if (found.isDisc) {
        const std::string conflict = DiscCopyConflict(source, options.destination);
        if (!conflict.empty()) return Fail(conflict);
    }

    const ExtractResult result = found.isDisc ? ImportDisc(source, options) : ImportImage(source, options);
    display.Finish();
    if (result != ExtractOk) return Fail("import from " + source + " failed: " + ExtractResultMessage(result));
    // A sound image of some other disc extracts nothing; saying "done" then
    // would send the user off to a game that cannot start.
    if (!anyFile) return Fail("import from " + source + " failed: it holds no files in DATA or FMV");
    std::printf("DATA and FMV are now in %s\n", options.destination.c_str());
    return 0;
}

int RunList(const Command& command) {
    const std::unique_ptr<FileReader> reader = OpenImageReader(command.source);
    if (!reader) return Fail(command.source + ": " + ExtractResultMessage(ExtractCannotOpen));
    // Paths as the image names them (version suffix included), "/" between
    // levels; folders end in "/" and have no size.
    const ExtractResult result = WalkTree(*reader, [](const TreeEntry& entry) {
        std::string path = entry.path.substr(2);
        std::replace(path.begin(), path.end(), '\\', '/');
        if (entry.isDirectory) {
            std::printf("%12s  %s/\n", "-", path.c_str());
        } else {
            std::printf("%12" PRIu32 "  %s\n", entry.size, path.c_str());
        }
        return WalkStep::Take;
    });
    if (result != ExtractOk) return Fail(command.source + ": " + ExtractResultMessage(result));
    return 0;
}

} // namespace quarrow::cli
