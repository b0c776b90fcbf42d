#include "install_source.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "command_line.h"
#include "game_facts.h"
#include "host_drive.h"
#include "import_job.h"
#include "innoextract.h"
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
    if (kind.empty() || kind == kBlockDeviceKind) return {};
    return path + " is " + kind + ", not an image file";
}

InstallSource ResolveInstallSource(const std::string& argument, const std::string& destination) {
    InstallSource source;
    source.path = argument;
    if (IsFile(argument)) return source;

    if (const std::optional<SourceId> id = SourceOfWord(argument)) {
        const SourceReport report = MakePlatformSourceFinder(destination.empty() ? "." : destination)->Find(*id);
        source.isDisc = report.CopiedAsFolder();
        source.path = report.path;
        if (!report.Found()) {
            source.error = std::string(*id == SourceId::Disc ? "no game disc was found"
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
    // A drive's device: an empty drive, or one the player may not read, is
    // told as such rather than as an image that cannot be read.
    if (source.error.empty() && SpecialFileKind(argument) == kBlockDeviceKind) {
        const std::string trouble = DriveTrouble(ProbeDiscDrive(argument));
        if (!trouble.empty()) source.error = argument + " " + trouble;
        return source;
    }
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
    InstallSource source = ResolveInstallSource(argument);
    // GOG's installer, named or found for gog, holds the image but is none.
    if (source.error.empty() && !source.isDisc && IsProgramFile(source.path)) {
        source.error = source.path + " is GOG's offline installer, not an image: '" + kProgramName + " install " +
                       source.path + "' takes its " + kImageName + " out and imports it";
    }
    return source;
}

} // namespace quarrow::cli
