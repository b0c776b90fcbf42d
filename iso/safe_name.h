#pragma once
// Which names from a disc may become files and folders, and under what name.

#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

// True for CON, PRN, AUX, NUL, COM1-COM9, COM¹-COM³, LPT1-LPT9 and LPT¹-LPT³,
// with or without an extension or version, in any letter case: Windows opens
// the device instead. The superscript digits count in both spellings a name
// can take here, UTF-8 and a single Latin-1 byte.
bool IsWindowsDeviceName(std::string_view name);

// The output name for an identifier, or nothing when the record must be
// skipped because the name could reach outside its folder, name a device or
// hold a character Windows refuses (< > : " / \ | ? * and control bytes).
// Files lose an exact trailing ";1"; trailing full stops and spaces are
// dropped from every name, as Windows itself does, so all platforms leave
// the same tree.
std::optional<std::string> OutputNameFor(std::string_view identifier, bool isDirectory);

// A name as Windows compares names in a folder: the characters it makes of
// the bytes (see WideFromUtf8), without regard to letter case. Two output
// names with one key would be one file on Windows.
std::wstring NameKey(std::string_view outputName);

} // namespace quarrow
