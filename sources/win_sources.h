#pragma once
// Where the game's files are on Windows: the registry entries of the GOG and
// Steam clients and a scan of the drive letters. Wide strings, as the
// registry and the drive functions give them; nothing here writes anything
// or keeps state between calls.

#include <string>

namespace quarrow {

// SteamPath of the Steam client with "/" turned into "\", followed by
// "\steamapps\common\Tomb Raider (I)\GAME.GOG". When no image is there, the
// further Steam libraries are looked through and the first that holds the
// image wins; when none does, the path below SteamPath is returned. Never
// empty: with no Steam entry it is the bare "\steamapps\...\GAME.GOG".
// Under Wine, when no image is at that path, the host's Steam libraries give
// it if they hold one (see wine_host.h).
std::wstring GetSteamImagePath();

// The "path" of the game's entry of the GOG client, read in the 64-bit view
// and, when that gives nothing or an empty text, below WOW6432Node; followed
// by "\GAME.GOG". Never empty. Under Wine, when no image is at that path,
// the host's GOG installs give it if they hold one.
std::wstring GetGogImagePath();

// "X:\" for the first letter A to Z whose drive holds DATA\CRED1.PCX, or
// empty. Drives without a medium are passed over without a system prompt.
// Under Wine, when no drive holds it, a host mount that does gives its root
// ("Z:\media\deck\TR1\").
std::wstring FindDiscRoot();

} // namespace quarrow
