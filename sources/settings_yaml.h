#pragma once
// The few values the search needs from launchers' YAML files, read line by
// line: no YAML library is built for Windows, and each is one "key: value"
// line.

#include <string_view>
#include <vector>

namespace quarrow {

// The values of the lines "key: value" in text, unquoted, in the order of
// the file; at any indentation, or only unindented ones (topLevel).
std::vector<std::string_view> YamlLineValues(std::string_view text, std::string_view key, bool topLevel);

// A full host path ("/..."), which holds no NUL: a NUL would end the path
// where the system reads it, and name another folder.
bool IsFullHostPath(std::string_view path);

} // namespace quarrow
