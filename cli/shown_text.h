#pragma once
// Text from files and folders, shown on a terminal. A found path may hold
// newlines or escape sequences that would forge rows or hide them; text
// output shows such characters escaped. The JSON output escapes them itself.

#include <string>
#include <string_view>

namespace quarrow::cli {

// text with control characters written as \n, \t, \r, \x1B and the like,
// and C1 controls (U+0080 to U+009F) as \u0085; all else as it is.
std::string Shown(std::string_view text);

// The same for a text of lines: its newlines are kept.
std::string ShownLines(std::string_view text);

} // namespace quarrow::cli
