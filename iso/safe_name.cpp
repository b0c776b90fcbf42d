#include "safe_name.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quarrow {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool HasUnsafeByte(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || c == '/' || c == '\\' || c == ':';
    });
}

bool IsOnlyFullStops(std::string_view name) {
    return name.find_first_not_of('.') == std::string_view::npos;
}

} // namespace

bool IsWindowsDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find_first_of(".;"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);

    static constexpr std::array<std::string_view, 4> kFixed = {"CON", "PRN", "AUX", "NUL"};
    for (const std::string_view device : kFixed) {
        if (EqualsIgnoringCase(base, device)) return true;
    }
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
        const std::string_view stem = base.substr(0, 3);
        return EqualsIgnoringCase(stem, "COM") || EqualsIgnoringCase(stem, "LPT");
    }
    return false;
}

std::optional<std::string> OutputNameFor(std::string_view identifier, bool isDirectory) {
    // The first byte test also passes over the entries for the directory
    // itself (0x00) and its parent (0x01).
    if (identifier.empty() || static_cast<signed char>(identifier.front()) < 32) return std::nullopt;
    if (HasUnsafeByte(identifier) || IsOnlyFullStops(identifier)) return std::nullopt;

    std::string_view name = identifier;
    if (!isDirectory && name.size() >= 2 && name.substr(name.size() - 2) == ";1") {
        name.remove_suffix(2);
    }
    // Windows drops trailing full stops and spaces when it makes a name, so
    // ".. " would climb out of the folder there; drop them everywhere.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);

    // Checked again on the output name: "..;1" would otherwise become "..".
    if (name.empty() || IsOnlyFullStops(name) || IsWindowsDeviceName(name)) return std::nullopt;
    return std::string(name);
}

} // namespace quarrow
