#include "name_lookup.h"

#include <filesystem>
#include <system_error>

#include "ascii_case.h"
#include "native_file.h"

namespace quarrow {

namespace fs = std::filesystem;

bool IsRegularFile(const std::string& utf8Path) {
    std::error_code error;
    return fs::is_regular_file(NativePath(utf8Path), error) && !error;
}

std::uint64_t FileSizeOf(const std::string& utf8Path) {
    std::error_code error;
    const std::uint64_t size = fs::file_size(NativePath(utf8Path), error);
    return error ? 0 : size;
}

std::string FindInFolderIgnoringCase(const std::string& folder, const std::string& name) {
    if (name.empty()) return {};
    const std::string exact = JoinPath(folder, name);
    if (IsRegularFile(exact)) return exact;
    std::error_code error;
    fs::directory_iterator entries(NativePath(folder.empty() ? std::string(".") : folder), error);
    if (error) return {};
    std::string found;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) break;
        std::string entryName;
        if (!Utf8FromNative(entries->path().filename(), entryName)) continue;
        if (!EqualsIgnoringAsciiCase(entryName, name)) continue;
        const std::string path = JoinPath(folder, entryName);
        // Of several spellings, the first in byte order, so the choice is stable.
        if (IsRegularFile(path) && (found.empty() || path < found)) found = path;
    }
    return found;
}

std::string FolderOf(const std::string& utf8Path) {
    std::string::size_type cut = utf8Path.find_last_of('/');
#ifdef _WIN32
    const std::string::size_type back = utf8Path.find_last_of("\\:");
    if (back != std::string::npos && (cut == std::string::npos || back > cut)) cut = back;
#endif
    if (cut == std::string::npos) return {};
    return cut == 0 ? utf8Path.substr(0, 1) : utf8Path.substr(0, cut);
}

std::string LastComponent(const std::string& name) {
    const std::string::size_type cut = name.find_last_of("/\\:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string StemOf(const std::string& name) {
    const std::string last = LastComponent(name);
    const std::size_t dot = last.rfind('.');
    return dot == std::string::npos ? last : last.substr(0, dot);
}

} // namespace quarrow
