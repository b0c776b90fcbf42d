#pragma once
// Steam keeps a game either below its own folder or in one of the further
// library folders listed in steamapps\libraryfolders.vdf. Portable: paths are
// UTF-8 with the platform's separators.

#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

// The library folders that a libraryfolders.vdf lists, in the order of the
// file. Both layouts are read: the current one, where each numbered block
// holds a "path", and the older one, where each numbered key's value is the
// path itself. Escapes \\ and \" are undone. Malformed text gives whatever
// could be read before the damage; a path that holds a NUL is left out. It
// never fails.
std::vector<std::string> ParseSteamLibraryFolders(std::string_view vdfText);
// The same, and whole tells whether the text was a sound list: a
// "libraryfolders" block, every block closed, no string left open, no path
// left out.
std::vector<std::string> ParseSteamLibraryFolders(std::string_view vdfText, bool& whole);

// folder + "\steamapps\common\Tomb Raider (I)\GAME.GOG", with the platform's
// separator. An empty folder still gets the leading separator.
std::string SteamImagePathIn(const std::string& folder);

// Where the game's image is for the Steam folder steamPath: the path below
// steamPath when a file is there; otherwise the first library of
// steamPath\steamapps\libraryfolders.vdf that holds it; otherwise, when none
// does, the path below steamPath all the same.
std::string FindSteamImage(const std::string& steamPath);

} // namespace quarrow
