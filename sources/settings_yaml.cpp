/*
 * Picks single values out of YAML by scanning lines, with no notion of blocks or escapes, and
 * offers the path test that callers apply to them. The values are views into the caller's text,
 * which must outlive them.
 */
#include "settings_yaml.h"

#include "text_lines.h"

namespace quarrow {

std::vector<std::string_view> YamlLineValues(std::string_view text, std::string_view key, bool topLevel) {
    std::vector<std::string_view> values;
    std::size_t start = 0;
    std::string_view line;
    while (NextLine(text, start, line)) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string_view::npos || (topLevel && indent != 0)) continue;
        line.remove_prefix(indent);
        // The first test ensures the line is at least as long as key, without which the second
        // substr could throw.
        if (line.substr(0, key.size()) != key || line.substr(key.size(), 1) != ":") continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        // The size test keeps a lone quote from counting as both opening and closing.
        if (line.size() >= 2 && (line.front() == '\'' || line.front() == '"') && line.back() == line.front()) {
            line = line.substr(1, line.size() - 2);
        }
        values.push_back(line);
    }
    return values;
}

bool IsFullHostPath(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

} // namespace quarrow
