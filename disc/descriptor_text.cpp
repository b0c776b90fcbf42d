#include "descriptor_text.h"

#include <algorithm>

#include "ascii_case.h"
#include "name_lookup.h"
#include "native_file.h"

namespace quarrow {
namespace {

// A path that names its own root: /x, \x, C:\x or C:/x.
bool IsAbsoluteName(std::string_view name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    return name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

} // namespace

std::optional<std::string> ReadDescriptorText(std::FILE* file, std::uint64_t size) {
    if (size > kMaxDescriptorSize || !SeekFile(file, 0)) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (std::fread(text.data(), 1, text.size(), file) != text.size()) return std::nullopt;
    return std::string(WithoutByteOrderMark(text));
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
    return upper;
}

bool HasExtension(const std::string& path, std::string_view extension) {
    return path.size() > extension.size() &&
           EqualsIgnoringAsciiCase(std::string_view(path).substr(path.size() - extension.size()), extension);
}

std::string FindNamedFile(const std::string& descriptorPath, const std::string& name,
                          std::vector<std::string>& notes, std::string& error) {
    const std::string folder = FolderOf(descriptorPath);
    // As written: the player chose the sheet, so a name outside its folder
    // is read too (only ever read).
    if (!name.empty()) {
        const std::string asWritten = IsAbsoluteName(name) ? name : JoinPath(folder, name);
        if (IsRegularFile(asWritten)) return asWritten;
        std::string slashes = asWritten;
        std::replace(slashes.begin(), slashes.end(), '\\', '/');
        if (!IsAbsoluteName(name) && IsRegularFile(slashes)) return slashes;
    }
    const std::string last = LastComponent(name);
    const std::string found = last.empty() ? std::string() : FindInFolderIgnoringCase(folder, last);
    if (found.empty()) {
        error = descriptorPath + " names " + (name.empty() ? std::string("no file") : "\"" + name + "\"") +
                ", which is not there" + (last.empty() ? std::string() : " (nor " + last + " beside it, in any letter case)");
        return {};
    }
    notes.push_back(descriptorPath + " names \"" + name + "\"; reading " + found);
    return found;
}

} // namespace quarrow
