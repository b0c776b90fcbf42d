#pragma once
// Finding a file a descriptor names, as a sheet written on Windows may spell
// it: another letter case, backslashes, an absolute path from another disk.

#include <cstdint>
#include <string>

namespace quarrow {

bool IsRegularFile(const std::string& utf8Path);
// 0 when it is no file or cannot be read.
std::uint64_t FileSizeOf(const std::string& utf8Path);

// The file called name in folder, its letters matched without regard to
// ASCII case (an exact match first); empty when there is none.
std::string FindInFolderIgnoringCase(const std::string& folder, const std::string& name);

// The folder part of a UTF-8 path ("" for a bare name), and the last part
// of a name written with "/" or "\" between its parts.
std::string FolderOf(const std::string& utf8Path);
std::string LastComponent(const std::string& name);
// The last part without its extension: "GAME" of "CD/GAME.CCD".
std::string StemOf(const std::string& name);

} // namespace quarrow
