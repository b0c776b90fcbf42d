#pragma once
// `quarrow install setup_….exe`: GOG's offline installer, whose GAME.GOG is
// taken out with innoextract and then imported as any image.

#include <functional>
#include <optional>
#include <string>

#include "installer_image.h"

namespace quarrow::cli {

// The image taken out of installer into a private folder in destination
// (made first if missing), which folder removes when it goes; nothing after
// the reason is printed, or with stopped set after a stop request.
// On Windows the player is sent to run the installer instead.
std::optional<std::string> ImageFromInstaller(const std::string& installer, const std::string& destination,
                                              const std::function<bool()>& stopRequested, TemporaryFolder& folder,
                                              bool& stopped);

} // namespace quarrow::cli
