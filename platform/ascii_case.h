#pragma once
// Letter case of ASCII letters only: how the store clients' files, Wine's
// registry and a mounted disc's ISO 9660 names differ in case. Output names
// that Windows compares go through NameKey (safe_name.h) instead.

#include <algorithm>
#include <string_view>

namespace quarrow {

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

} // namespace quarrow
