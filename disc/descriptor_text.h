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

// The whole file as text, without a UTF-8 byte order mark; UTF-16 with its
// byte order mark (as Windows' Notepad saves) comes back as UTF-8. Nothing
// when it is too large or cannot be read.
std::optional<std::string> ReadDescriptorText(std::FILE* file, std::uint64_t size);
std::string_view WithoutByteOrderMark(std::string_view text);

// UTF-16 units to UTF-8, appended to out; false on a lone surrogate.
bool Utf16ToUtf8(const std::u16string& units, std::string& out);

// A name as messages quote it: names of any length come from descriptors,
// and a long one is cut in its middle.
std::string ShortName(std::string_view name);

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
// Where only a packed name.ecm is there, the error points at it.
std::string FindNamedFile(const std::string& descriptorPath, const std::string& name,
                          std::vector<std::string>& notes, std::string& error);

// The descriptor beside an image file (the .ccd beside an .img, the .mds
// beside an .mdf): the file of the image's stem with extension, in any
// letter case, read whole. Nothing when there is none, or when what is
// there is no descriptor (isDescriptor refuses its bytes, it is empty, over
// limit or unreadable): junk beside a good image never stands in its way.
struct DescriptorBeside {
    std::string path;
    std::string bytes;
};
std::optional<DescriptorBeside> FindDescriptorBeside(const std::string& imagePath, std::string_view extension,
                                                     std::uint64_t limit, bool (*isDescriptor)(std::string_view bytes));

} // namespace quarrow
