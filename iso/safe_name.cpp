#include "safe_name.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "utf8.h"

namespace quarrow {
namespace {

// Letter case as Windows folds it when it compares names (its upper-case
// table), for the scripts a disc's names are written in: Latin, Greek,
// Cyrillic and the full-width Latin letters.
wchar_t UpperCase(wchar_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u >= 'a' && u <= 'z') return static_cast<wchar_t>(u - 0x20);
    if (u < 0x80) return c;
    if ((u >= 0xE0 && u <= 0xFE && u != 0xF7) || (u >= 0x3B1 && u <= 0x3CB && u != 0x3C2) ||
        (u >= 0x430 && u <= 0x44F) || (u >= 0xFF41 && u <= 0xFF5A)) {
        return static_cast<wchar_t>(u - 0x20);
    }
    if (u == 0xFF) return static_cast<wchar_t>(0x178);
    if (u == 0x3C2) return static_cast<wchar_t>(0x3A3); // final sigma
    if (u >= 0x450 && u <= 0x45F) return static_cast<wchar_t>(u - 0x50);
    if (u == 0x3AC) return static_cast<wchar_t>(0x386);
    if (u >= 0x3AD && u <= 0x3AF) return static_cast<wchar_t>(u - 0x25);
    if (u == 0x3CC) return static_cast<wchar_t>(0x38C);
    if (u == 0x3CD || u == 0x3CE) return static_cast<wchar_t>(u - 0x3F);
    // Latin Extended-A: capital and small letters alternate.
    const bool upperEven = (u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177);
    const bool upperOdd = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    if ((upperEven && u % 2 == 1) || (upperOdd && u % 2 == 0)) return static_cast<wchar_t>(u - 1);
    return c;
}

bool IsAsciiLetterMatch(wchar_t c, char upper) {
    return c == static_cast<wchar_t>(upper) || c == static_cast<wchar_t>(upper + ('a' - 'A'));
}

bool EqualsIgnoringCase(std::wstring_view a, std::string_view upperAscii) {
    if (a.size() != upperAscii.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!IsAsciiLetterMatch(a[i], upperAscii[i])) return false;
    }
    return true;
}

// The digits Windows accepts after COM and LPT: 1 to 9 and the
// superscripts ¹ ² ³, which it counts as digits.
bool IsDeviceDigit(wchar_t c) {
    return (c >= L'1' && c <= L'9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
}

bool HasUnsafeByte(std::string_view name) {
    // Control bytes, separators, and what Windows refuses in a name: names
    // with them are skipped everywhere, so every platform gets one tree.
    static constexpr std::string_view kForbidden = "/\\:<>\"|?*";
    return std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
    });
}

bool IsOnlyFullStops(std::string_view name) {
    return name.find_first_not_of('.') == std::string_view::npos;
}

} // namespace

bool IsWindowsDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find_first_of(".;"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    // Compared as the characters Windows makes of the bytes, so that both
    // spellings of a superscript digit are caught.
    const std::wstring wide = WideFromUtf8(base);

    static constexpr std::array<std::string_view, 4> kFixed = {"CON", "PRN", "AUX", "NUL"};
    for (const std::string_view device : kFixed) {
        if (EqualsIgnoringCase(wide, device)) return true;
    }
    if (wide.size() == 4 && IsDeviceDigit(wide[3])) {
        const std::wstring_view stem = std::wstring_view(wide).substr(0, 3);
        return EqualsIgnoringCase(stem, "COM") || EqualsIgnoringCase(stem, "LPT");
    }
    return false;
}

std::optional<std::string> OutputNameFor(std::string_view identifier, bool isDirectory) {
    // The first byte test passes over the entries for the directory itself
    // (0x00) and its parent (0x01); a byte from 0x80 on begins a name.
    if (identifier.empty() || static_cast<unsigned char>(identifier.front()) < 32) return std::nullopt;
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

std::wstring NameKey(std::string_view outputName) {
    std::wstring key = WideFromUtf8(outputName);
    for (wchar_t& c : key) c = UpperCase(c);
    return key;
}

} // namespace quarrow
