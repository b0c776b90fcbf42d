#pragma once
// Which names from a disc may become files and folders, and under what name.

#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

// True for CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with or without an
// extension or version, in any letter case: Windows opens the device instead.
bool IsWindowsDeviceName(std::string_view name);

// The output name for an identifier, or nothing when the record must be
// skipped because the name could reach outside its folder or name a device.
// Files lose an exact trailing ";1"; trailing full stops and spaces are
// dropped from every name, as Windows itself does, so all platforms leave
// the same tree.
std::optional<std::string> OutputNameFor(std::string_view identifier, bool isDirectory);

} // namespace quarrow
