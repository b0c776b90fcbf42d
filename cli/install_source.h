#pragma once
// What `quarrow install` takes its files from: a found source (gog, steam,
// cd), an image file, or a folder that holds DATA (a mounted disc or a copy).

#include <string>

namespace quarrow::cli {

struct InstallSource {
    bool isDisc = false; // copied as a disc; otherwise read as an image
    std::string path;    // the image, or the disc's root folder
    std::string error;   // why there is none; empty when path is good
};

// An existing file is an image whatever its name, so an image called "cd"
// can still be named; then the words gog, steam and cd in any letter case; then a folder (write
// ./cd for a folder of that name). Anything else is left to the image import
// to report as a file that cannot be opened. destination is the folder the
// import fills (empty: the current one), beside which gog finds a copy too.
InstallSource ResolveInstallSource(const std::string& argument, const std::string& destination = {});

// The same for a command that reads an image (list, verify): a folder is
// taken as the path it is, for the image reading to refuse; GOG's installer
// is refused, with the install that reads it.
InstallSource ResolveImageSource(const std::string& argument);

// Why path cannot be read as an image ("x is a FIFO, not an image file"),
// told before anything opens it; empty when it may be one (or is not there,
// which the open reports).
std::string NotAnImageFile(const std::string& path);

} // namespace quarrow::cli
