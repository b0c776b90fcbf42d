/*
 * Turns GOG's installer into an image path the import can read, or, on Windows, only tells the
 * player to run the installer. Elsewhere the destination is made first because the extraction
 * writes into it. The returned path is good only while the caller's TemporaryFolder lives. Each
 * nullopt comes with either a printed reason or stopped set.
 */
#include "installer_source.h"

#include "command_line.h"
#include "command_output.h"
#include "game_facts.h"
#include "install_destination.h"

namespace quarrow::cli {

std::optional<std::string> ImageFromInstaller(const std::string& installer, const std::string& destination,
                                              const std::function<bool()>& stopRequested, TemporaryFolder& folder,
                                              bool& stopped) {
    stopped = false;
#ifdef _WIN32
    (void)destination;
    (void)stopRequested;
    (void)folder;
    Fail(installer + " is GOG's installer: run it to install the game, and then '" + kProgramName +
         " install gog' finds it");
    return std::nullopt;
#else
    // The copy goes into the destination, which must be there first.
    const std::string notMade = MakeDestination(destination);
    if (!notMade.empty()) {
        Fail(notMade);
        return std::nullopt;
    }
    const InstallerGame game{kGogGameId, kImageName};
    PrintLine(std::string("Taking ") + kImageName + " out of " + installer + " with innoextract");
    const InstallerImage image = ExtractInstallerImage(installer, game, destination, stopRequested, folder);
    if (image.result == InstallerResult::Ok) return image.imagePath;
    // A stop is no failure, so it prints nothing and the caller learns of it from this flag.
    stopped = image.result == InstallerResult::Stopped;
    if (!stopped) Fail(DescribeInstallerFailure(installer, game, image));
    return std::nullopt;
#endif
}

} // namespace quarrow::cli
