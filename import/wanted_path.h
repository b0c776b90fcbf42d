#pragma once
// What an import takes, for each kind of source. The two rules differ on
// purpose: an image's names are exactly as mastered (upper case, and a walk
// gives them whole paths), while a mounted disc or a copied folder shows the
// same names in whatever case its file system chose (Linux mounts ISO 9660
// in lower case), and only its two root folders are chosen by name.

#include <string>
#include <string_view>

namespace quarrow {

// The folders an import writes, under these names, in this order.
inline constexpr const char* kImportedFolders[] = {"DATA", "FMV"};

// The image import: keeps .\DATA and .\FMV with everything below them, but
// not .\DATA.NOW (a save-game folder of some releases). Case-sensitive
// prefixes, as the walk gives them.
bool IsWantedPath(std::string path);

// The disc and folder copy: true when a folder of the root named rootName is
// the imported folder imported (one of kImportedFolders): exactly that name,
// in any letter case.
bool IsWantedDiscFolder(std::string_view rootName, std::string_view imported);

} // namespace quarrow
