#pragma once
// The lines of a settings file's text, one at a time, for the readers that
// scan lines (Wine's registry, launchers' YAML).

#include <cstddef>
#include <string_view>

namespace quarrow {

// The line that starts at pos, without its "\n" or "\r\n", and pos moved past
// it; false when pos is at the end of text.
inline bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

} // namespace quarrow
