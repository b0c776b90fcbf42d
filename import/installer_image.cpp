#include "installer_image.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "ascii_case.h"
#include "file_closer.h"
#include "free_space.h"
#include "import_failure.h"
#include "native_file.h"
#include "program_run.h"
#include "space_check.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;

// innoextract's answers are a few lines; its listing of one file, one.
constexpr std::size_t kOutputLimit = 64 * 1024;

bool StartsWith(const std::string& path, std::uint64_t offset, std::string_view magic) {
    const OwnedFile file(OpenFile(path, "rb"));
    if (!file) return false;
    std::string head(magic.size(), '\0');
    return ReadFileAt(file.get(), offset, head.data(), head.size()) == head.size() && head == magic;
}

// A path innoextract cannot take for an option.
std::string AsOperand(const std::string& path) {
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

ProgramRun Innoextract(std::vector<std::string> arguments, const std::string& installer,
                       const std::function<bool()>& stopRequested) {
    // -s: errors and warnings only; -n: an Inno Setup version it does not
    // know (6.3 and later) is refused, not guessed at.
    arguments.insert(arguments.begin(), {"-s", "-n", "--color=0", "--progress=0"});
    arguments.push_back(AsOperand(installer));
    return RunProgram(kInnoextractProgram, arguments, stopRequested, kOutputLimit);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == '\n' || text[start] == ' ')) ++start;
    return text.substr(start);
}

// innoextract's reason on one line, without its tree drawing, its tally
// ("Done with 1 error.") and its plea to file a bug.
std::string Reason(const ProgramRun& run) {
    const std::string& said = Trimmed(run.err).empty() ? run.out : run.err;
    std::string reason;
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        std::string line = Trimmed(said.substr(start, end - start));
        start = end + 1;
        for (const char* branch : {"\u251c\u2500 ", "\u2514\u2500 "}) {
            if (line.rfind(branch, 0) == 0) line.erase(0, std::string_view(branch).size());
        }
        if (line.empty() || line.rfind("Done", 0) == 0 || line.rfind("If you are sure", 0) == 0 ||
            line.rfind("filing a bug report", 0) == 0) {
            continue;
        }
        reason += (reason.empty() ? "" : "; ") + line;
    }
    if (reason.empty()) reason = "innoextract ended with status " + std::to_string(run.exitStatus);
    return reason;
}

// A failed run's outcome; nothing when it ran and exited 0.
std::optional<InstallerResult> RunFailure(const ProgramRun& run, InstallerResult failed, InstallerImage& image) {
    if (run.stopped) return InstallerResult::Stopped;
    if (!run.started) return InstallerResult::NoInnoextract;
    if (run.exitStatus == 0) return std::nullopt;
    image.detail = Reason(run);
    return failed;
}

// "setup_x-1.bin" beside "setup_x.exe" begins "Rar!": GOG's installers of
// before 2015 kept the game in RAR archives, which innoextract reads only
// with --gog and unrar.
bool HasRarParts(const std::string& installer) {
    const fs::path path = NativePath(installer);
    std::string part;
    if (!Utf8FromNative(path.parent_path() / (path.stem().native() + fs::path("-1.bin").native()), part)) return false;
    return StartsWith(part, 0, "Rar!\x1a\x07");
}

// The one line of the listing that names GAME.GOG: "<size> <path>".
bool ListedImage(const std::string& listing, const char* imageName, std::string& path, std::uint64_t& size) {
    int found = 0;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line = Trimmed(listing.substr(start, end - start));
        start = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string name = line.substr(space + 1);
        const std::size_t slash = name.find_last_of('/');
        if (!EqualsIgnoringAsciiCase(slash == std::string::npos ? name : name.substr(slash + 1), imageName)) continue;
        std::uint64_t value = 0;
        bool digits = space > 0;
        for (std::size_t i = 0; i < space && digits; ++i) {
            digits = line[i] >= '0' && line[i] <= '9';
            value = value * 10 + static_cast<std::uint64_t>(line[i] - '0');
        }
        if (!digits) continue;
        path = name;
        size = value;
        ++found;
    }
    // Two images would leave the choice to a guess.
    return found == 1;
}

} // namespace

bool IsProgramFile(const std::string& path) {
    const std::string name = NativePath(path).extension().string();
    return EqualsIgnoringAsciiCase(name, ".exe") && StartsWith(path, 0, "MZ");
}

TemporaryFolder::~TemporaryFolder() {
    if (m_path.empty()) return;
    std::error_code error;
    fs::remove_all(NativePath(m_path), error);
}

InstallerImage ExtractInstallerImage(const std::string& installer, const InstallerGame& game,
                                     const std::string& destination,
                                     const std::function<bool()>& stopRequested, TemporaryFolder& folder) {
    InstallerImage image;
    const ProgramRun id = Innoextract({"--gog-game-id"}, installer, stopRequested);
    if (const auto failed = RunFailure(id, InstallerResult::Refused, image)) {
        image.result = *failed;
        return image;
    }
    const std::string gameId = Trimmed(id.out);
    if (gameId != game.gogId) {
        image.result = InstallerResult::OtherGame;
        // innoextract says "No GOG.com game ID found!" where there is none.
        image.detail = gameId.find_first_not_of("0123456789") == std::string::npos ? gameId : std::string();
        return image;
    }

    const ProgramRun list = Innoextract({"-l", "--list-sizes", "-I", game.imageName}, installer, stopRequested);
    if (const auto failed = RunFailure(list, InstallerResult::Refused, image)) {
        image.result = *failed;
        return image;
    }
    std::string listedPath;
    if (!ListedImage(list.out, game.imageName, listedPath, image.imageSize)) {
        image.result = HasRarParts(installer) ? InstallerResult::RarParts : InstallerResult::NoImage;
        return image;
    }

    SpaceNeeded room;
    room.AddFile(image.imageSize, 0);
    const std::optional<std::uint64_t> free = FreeSpace(destination);
    if (free && room.Needed() > *free) {
        image.result = InstallerResult::NoRoom;
        image.bytesFree = *free;
        return image;
    }

    // innoextract writes through a link at its output path: the folder is
    // new, and no one else may put anything in it.
    folder.Take(MakePrivateFolder(destination, ".quarrow-installer-"));
    if (folder.Path().empty()) {
        image.result = InstallerResult::NoFolder;
        return image;
    }
    // -t: a checksum that does not match fails the run; without it, damaged
    // data stored uncompressed is written and the run exits 0.
    const ProgramRun extract =
        Innoextract({"-e", "-t", "-I", game.imageName, "-d", folder.Path()}, installer, stopRequested);
    if (const auto failed = RunFailure(extract, InstallerResult::ExtractFailed, image)) {
        image.result = *failed;
        return image;
    }
    image.imagePath = JoinPath(folder.Path(), listedPath);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(NativePath(image.imagePath), error);
    if (!fs::is_regular_file(status) || fs::file_size(NativePath(image.imagePath), error) != image.imageSize) {
        image.result = InstallerResult::ExtractFailed;
        image.detail = "it did not write " + listedPath + " as it listed it";
    }
    return image;
}

std::string DescribeInstallerFailure(const std::string& installer, const InstallerGame& game,
                                     const InstallerImage& image) {
    switch (image.result) {
    case InstallerResult::Ok: return {};
    case InstallerResult::NoInnoextract:
        return "reading GOG's installer needs innoextract, which is not installed: install your distribution's "
               "innoextract package (apt install innoextract, dnf install innoextract, pacman -S innoextract), "
               "or on a Mac 'brew install innoextract'";
    case InstallerResult::Refused: return "innoextract cannot read " + installer + ": " + image.detail;
    case InstallerResult::OtherGame:
        return installer + " is not GOG's installer of this game: " +
               (image.detail.empty() ? std::string("it has no GOG game id")
                                     : "its GOG game id is " + image.detail + ", not " + game.gogId);
    case InstallerResult::NoImage: return installer + " holds no " + game.imageName;
    case InstallerResult::RarParts:
        return installer + " is an older GOG installer whose .bin parts are RAR archives: take " + game.imageName +
               " out with 'innoextract --gog' (which needs unrar) and install from that";
    case InstallerResult::NoRoom:
        return "the destination cannot hold the " + std::string(game.imageName) + " taken out of the installer: it needs " +
               DescribeSize(image.imageSize) + ", " + DescribeSize(image.bytesFree) + " is free";
    case InstallerResult::NoFolder: return "no temporary folder could be made in the destination";
    case InstallerResult::ExtractFailed:
        return "innoextract could not take " + std::string(game.imageName) + " out of " + installer + ": " + image.detail;
    case InstallerResult::Stopped: return "stopped";
    }
    return {};
}

} // namespace quarrow
