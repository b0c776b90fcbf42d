#include "install_source.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "command_line.h"
#include "import_job.h"
#include "native_file.h"
#include "source_words.h"
#include "sources.h"

namespace quarrow::cli {
namespace {

namespace fs = std::filesystem;

bool IsFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(NativePath(path), error);
}

} // namespace

std::string NotAnImageFile(const std::string& path) {
    const std::string kind = SpecialFileKind(path);
    // A disc's block device reads as a plain image.
    if (kind.empty() || kind == "a block device") return {};
    return path + " is " + kind + ", not an image file";
}

InstallSource ResolveInstallSource(const std::string& argument, const std::string& destination) {
    InstallSource source;
    source.path = argument;
    if (IsFile(argument)) return source;

    if (const std::optional<SourceId> id = SourceOfWord(argument)) {
        const SourceReport report = MakePlatformSourceFinder(destination.empty() ? "." : destination)->Find(*id);
        source.isDisc = *id == SourceId::Disc;
        source.path = report.path;
        if (!report.Found()) {
            source.error = std::string(source.isDisc ? "no game disc was found"
                                                     : std::string("no ") + SourceKeyword(*id) + " image was found") +
                           "; '" + kProgramName + " status --verbose' shows where it looked";
        }
        return source;
    }

    if (IsFolder(argument)) {
        source.isDisc = true;
        if (FindDiscFolder(argument, "DATA").empty()) source.error = argument + " holds no DATA folder";
        return source;
    }
    source.error = NotAnImageFile(argument);
    std::error_code error;
    const std::string nearest = NearestSourceWord(argument);
    if (source.error.empty() && !nearest.empty() && !fs::exists(fs::symlink_status(NativePath(argument), error))) {
        source.error = argument + " is no file or folder, nor one of gog, steam and cd; did you mean '" + nearest + "'?";
    }
    return source;
}

InstallSource ResolveImageSource(const std::string& argument) {
    // A folder is no image, even one named like a source.
    if (IsFolder(argument)) return InstallSource{false, argument, {}};
    return ResolveInstallSource(argument);
}

} // namespace quarrow::cli
