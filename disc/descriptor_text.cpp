#include "descriptor_text.h"

#include <algorithm>

#include "ascii_case.h"
#include "file_closer.h"
#include "name_lookup.h"
#include "native_file.h"

namespace quarrow {
namespace {

// A path that names its own root: /x, \x, C:\x or C:/x.
bool IsAbsoluteName(std::string_view name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    return name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// Past this, a name in a message is cut: a path is rarely longer.
constexpr std::size_t kLongestQuotedName = 160;

// Text in UTF-16 with its byte order mark, as UTF-8; the text as it is
// without one, and nothing when its units do not decode.
std::optional<std::string> FromUtf16(const std::string& text) {
    const bool little = text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE';
    const bool big = text.size() >= 2 && text[0] == '\xFE' && text[1] == '\xFF';
    if (!little && !big) return text;
    std::u16string units;
    units.reserve(text.size() / 2);
    for (std::size_t at = 2; at + 1 < text.size(); at += 2) {
        const auto first = static_cast<unsigned char>(text[at]);
        const auto second = static_cast<unsigned char>(text[at + 1]);
        units.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
    }
    std::string utf8;
    if (!Utf16ToUtf8(units, utf8)) return std::nullopt;
    return utf8;
}

} // namespace

std::optional<std::string> ReadDescriptorText(std::FILE* file, std::uint64_t size) {
    if (size > kMaxDescriptorSize || !SeekFile(file, 0)) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (std::fread(text.data(), 1, text.size(), file) != text.size()) return std::nullopt;
    const std::optional<std::string> utf8 = FromUtf16(text);
    if (!utf8) return std::nullopt;
    return std::string(WithoutByteOrderMark(*utf8));
}

bool Utf16ToUtf8(const std::u16string& units, std::string& out) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
        } else if (c >= 0xD800 && c < 0xE000) {
            return false;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

std::string ShortName(std::string_view name) {
    if (name.size() <= kLongestQuotedName) return std::string(name);
    // Cut between characters, never inside one's UTF-8 bytes.
    const auto boundary = [&](std::size_t at) {
        while (at > 0 && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) --at;
        return at;
    };
    const std::size_t head = boundary(kLongestQuotedName / 2);
    const std::size_t tail = boundary(name.size() - kLongestQuotedName / 4);
    return std::string(name.substr(0, head)) + "... (" + std::to_string(name.size()) + " bytes) ..." +
           std::string(name.substr(tail));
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
        std::string quoted = "no file";
        if (!name.empty()) quoted = '"' + ShortName(name) + '"';
        error = descriptorPath + " names " + quoted + ", which is not there";
        if (last.empty()) return {};
        const std::string packed = FindInFolderIgnoringCase(folder, last + ".ecm");
        if (!packed.empty()) {
            error += "; " + packed + " beside it is that file packed as ECM: give quarrow the .ecm, or unpack it";
        } else if (last != name) {
            error += " (nor " + ShortName(last) + " beside it, in any letter case)";
        } else {
            error += " (in any letter case)";
        }
        return {};
    }
    notes.push_back(descriptorPath + " names \"" + ShortName(name) + "\"; reading " + found);
    return found;
}

std::optional<DescriptorBeside> FindDescriptorBeside(const std::string& imagePath, std::string_view extension,
                                                     std::uint64_t limit, bool (*isDescriptor)(std::string_view bytes)) {
    DescriptorBeside beside;
    beside.path = FindInFolderIgnoringCase(FolderOf(imagePath), StemOf(imagePath) + std::string(extension));
    if (beside.path.empty()) return std::nullopt;
    const std::uint64_t size = FileSizeOf(beside.path);
    if (size == 0 || size > limit) return std::nullopt;
    const OwnedFile file(OpenFile(beside.path, "rb"));
    if (!file) return std::nullopt;
    beside.bytes.resize(static_cast<std::size_t>(size));
    if (std::fread(beside.bytes.data(), 1, beside.bytes.size(), file.get()) != beside.bytes.size()) return std::nullopt;
    if (!isDescriptor(beside.bytes)) return std::nullopt;
    return beside;
}

} // namespace quarrow
