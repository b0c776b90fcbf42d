#pragma once
// What the text descriptors (cue sheets, CloneCD's .ccd) share: reading
// their text, and finding the files they name.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

// Descriptors are small; a larger file is none.
inline constexpr std::uint64_t kMaxDescriptorSize = 1u << 20;

// The whole file as text, without a UTF-8 byte order mark; nothing when it
// is too large or cannot be read.
std::optional<std::string> ReadDescriptorText(std::FILE* file, std::uint64_t size);
std::string_view WithoutByteOrderMark(std::string_view text);

// The lines of the text, CRLF or LF, each without its line end.
std::vector<std::string_view> SplitLines(std::string_view text);
std::string_view TrimSpaces(std::string_view text);
std::string UpperCase(std::string_view text);

// Whether the path's name ends in extension (".cue"), in any letter case.
bool HasExtension(const std::string& path, std::string_view extension);

// The file a descriptor at descriptorPath names: as written, relative to
// the descriptor's folder; where that is not there, its last component in
// that folder, letter case aside, and a note saying so goes to notes.
// Empty, with error set, when it is not found.
std::string FindNamedFile(const std::string& descriptorPath, const std::string& name,
                          std::vector<std::string>& notes, std::string& error);

} // namespace quarrow
