#pragma once
// Debian's innoextract, the program that reads GOG's offline installers
// (setup_*.exe, with setup_*-N.bin parts): run without a shell, its reasons
// in its own words, and the installer's GOG id. Both the search (which
// installer is this game's) and the import (taking GAME.GOG out) use it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "program_run.h"

namespace quarrow {

// The program that reads Inno Setup installers.
inline constexpr char kInnoextractProgram[] = "innoextract";

// A Windows program file (its name ends in .exe, it starts "MZ"): an
// installer to read through innoextract, never an image.
bool IsProgramFile(const std::string& path);

// Runs innoextract over installer with arguments, quietly (-s), refusing an
// Inno Setup version it does not know (-n: 6.3 and later) rather than
// guessing at it.
ProgramRun RunInnoextract(std::vector<std::string> arguments, const std::string& installer,
                          const std::function<bool()>& stopRequested);

// Why a run failed, innoextract's own words on one line.
std::string InnoextractReason(const ProgramRun& run);

struct InstallerId {
    enum Result { Read, NoInnoextract, Refused, Stopped } result = Read;
    std::string id;     // with Read: the GOG id, empty when the installer has none
    std::string reason; // with Refused: innoextract's
};

// The GOG id of the installer as innoextract --gog-game-id reads it.
InstallerId ReadInstallerGameId(const std::string& installer, const std::function<bool()>& stopRequested);

// The one line of a listing (-l --list-sizes) that names fileName in any
// folder, "<size> <path>": its path and size. False when no line or more
// than one does.
bool ListedFile(const std::string& listing, const char* fileName, std::string& path, std::uint64_t& size);

// The id from a run given --gog-game-id, which prints it on its first line
// (before a listing, where the run was also given -l).
InstallerId InstallerIdFrom(const ProgramRun& run);

} // namespace quarrow
