#pragma once
// The folder `quarrow install` writes into: --dest, made with its parents
// when missing (as innoextract -d and 7z -o do), or the current folder, but
// never the home folder or the root by default: a typo there would fill
// them with the game's files.

#include <string>

namespace quarrow::cli {

// given is --dest, empty for none. Why the install must not write there, or
// empty when it may.
std::string RefusedDestination(const std::string& given);

// Makes the folder and the missing folders above it; empty when it is
// there, or why it cannot be made.
std::string MakeDestination(const std::string& path);

// The folder as an absolute path, for the summary ("/home/ann/Velmarc").
std::string AbsoluteFolder(const std::string& path);

} // namespace quarrow::cli
