/*
 * Vets, creates and names the folder an install writes into. RefusedDestination only looks,
 * MakeDestination creates what is missing, and AbsoluteFolder turns the path into one for display.
 * The first two answer with a message that is empty on success. Filesystem calls report through
 * std::error_code, so a failed lookup becomes a return value.
 */
#include "install_destination.h"

#include <filesystem>
#include <system_error>

#include "environment.h"
#include "native_file.h"

namespace quarrow::cli {
namespace {

namespace fs = std::filesystem;

// Compares what the paths lead to, not their spelling, so a link to the home folder counts as the
// home folder. A failed lookup counts as different.
bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

#ifdef _WIN32
constexpr const char* kHomeVariable = "USERPROFILE";
#else
constexpr const char* kHomeVariable = "HOME";
#endif

} // namespace

std::string RefusedDestination(const std::string& given) {
    if (!given.empty()) {
        std::error_code error;
        const fs::file_status status = fs::status(NativePath(given), error);
        if (fs::exists(status) && !fs::is_directory(status)) return "the destination " + given + " is not a folder";
        // A missing folder passes, since MakeDestination can create it. A home or root folder
        // given by name passes too.
        return {};
    }
    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (error) return {};
    const std::string home = EnvironmentVariable(kHomeVariable);
    const char* what = nullptr;
    if (!home.empty() && SameFolder(here, NativePath(home))) what = "your home folder";
    // Checked last, so a home folder that is itself the root is reported as the root.
    if (here.has_root_path() && SameFolder(here, here.root_path())) what = "the root folder";
    if (what == nullptr) return {};
    return std::string("the current folder is ") + what +
           ", where 300 files do not belong; name Velmarc's folder with --dest DIR (or --dest . to write here)";
}

std::string MakeDestination(const std::string& path) {
    std::error_code error;
    const fs::path native = NativePath(path);
    if (fs::is_directory(native, error)) return {};
    fs::create_directories(native, error);
    if (error) return "cannot create the folder " + path + ": " + error.message();
    // A file made at the same moment, or a link to one.
    if (!fs::is_directory(native, error)) return "the destination " + path + " is not a folder";
    return {};
}

std::string AbsoluteFolder(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::weakly_canonical(fs::absolute(NativePath(path), error), error);
    if (error) return path;
    std::string utf8;
    if (!Utf8FromNative(absolute.make_preferred(), utf8)) return path;
    return utf8;
}

} // namespace quarrow::cli
