#include "commands.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "file_reader.h"
#include "import_job.h"
#include "native_file.h"
#include "progress_display.h"
#include "sources.h"
#include "tree_walker.h"

namespace quarrow::cli {
namespace {

enum class SourceKind { Image, Gog, Steam, Disc };

SourceKind KindOf(const std::string& source) {
    // A file of that name wins, so an image called "cd" can still be named.
    std::FILE* file = OpenFile(source, "rb");
    if (file != nullptr) {
        std::fclose(file);
        return SourceKind::Image;
    }
    if (source == "gog") return SourceKind::Gog;
    if (source == "steam") return SourceKind::Steam;
    if (source == "cd") return SourceKind::Disc;
    return SourceKind::Image;
}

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

    const SourceKind kind = KindOf(command.source);
    std::string source = command.source;
    if (kind != SourceKind::Image) {
        const SourceId id = kind == SourceKind::Gog     ? SourceId::Gog
                            : kind == SourceKind::Steam ? SourceId::Steam
                                                        : SourceId::Disc;
        source = MakePlatformSourceFinder()->Find(id).path;
        if (source.empty()) {
            return Fail(kind == SourceKind::Disc ? "no game disc was found" : "no " + command.source + " image was found");
        }
    }

    const ExtractResult result = kind == SourceKind::Disc ? ImportDisc(source, options) : ImportImage(source, options);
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
