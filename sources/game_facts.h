#pragma once
// What the search knows of the game itself, each fact written once: how the
// stores name it and where they put its image, and what marks its disc.

#include <string>

namespace quarrow {

// GOG's product id: Heroic's "appName", and the registry key
// SOFTWARE\GOG.com\Games\<id> of the GOG client.
inline constexpr char kGogGameId[] = "1207663463";
// GOG's installers leave goggame-<id>.info in the game's folder; launchers
// that unpack them without the GOG client (Lutris, minigalaxy) keep it.
inline std::string GogInfoFileName() {
    return std::string("goggame-") + kGogGameId + ".info";
}
// The key below SOFTWARE in which the GOG client registers its games.
inline constexpr char kGogVendorKey[] = "GOG.com";
// "GOG.com\Games\<id>": the game's key below SOFTWARE, or below
// SOFTWARE\WOW6432Node in the 32-bit view.
inline std::string GogGameKey() {
    return std::string(kGogVendorKey) + "\\Games\\" + kGogGameId;
}

// The key below SOFTWARE (or SOFTWARE\WOW6432Node) in which GOG's installer
// registers its uninstaller, InstallLocation the game's folder: there even
// when the GOG client's key is not.
inline std::string GogUninstallKey() {
    return std::string("Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kGogGameId + "_is1";
}

// Part of the names GOG gives the game's offline installers
// (setup_tomb_raider_1_….exe), in lower case.
inline constexpr char kGogInstallerNamePart[] = "tomb_raider";

// The game's folder in steamapps/common of a Steam library.
inline constexpr char kSteamGameFolder[] = "Tomb Raider (I)";

// The raw CD image both stores install.
inline constexpr char kImageName[] = "GAME.GOG";

// A disc of the game holds DATA/CRED1.PCX; a drive or mount point that does
// is taken for the disc.
inline constexpr char kDiscMarkerFolder[] = "DATA";
inline constexpr char kDiscMarkerFile[] = "CRED1.PCX";

} // namespace quarrow
