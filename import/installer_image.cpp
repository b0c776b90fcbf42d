/*
 * Checks that a GOG installer belongs to the expected game, has innoextract write that game's
 * image into a temporary folder, and words the outcome for the user. Control passes a row of
 * gates, each returning early with its own result: id, listing, free space, folder, extraction,
 * and last a look at the written file. InstallerImage carries the outcome from the extraction to
 * the failure text, so both must agree on which fields a result fills. The extracted image lasts
 * only as long as the caller's TemporaryFolder.
 */
#include "installer_image.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "file_closer.h"
#include "free_space.h"
#include "import_failure.h"
#include "innoextract.h"
#include "native_file.h"
#include "space_check.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened, or is shorter than magic, counts as not starting with it, so
// callers need not check that it exists.
bool StartsWith(const std::string& path, std::string_view magic) {
    const OwnedFile file(OpenFile(path, "rb"));
    std::string head(magic.size(), '\0');
    return file && ReadFileAt(file.get(), 0, head.data(), head.size()) == head.size() && head == magic;
}

// A failed run's outcome; nothing when it ran and exited 0.
std::optional<InstallerResult> RunFailure(const ProgramRun& run, InstallerResult failed, InstallerImage& image) {
    // The stop is tested first, so it wins over whatever started and exitStatus hold; exitStatus
    // counts only for a run that started.
    if (run.stopped) return InstallerResult::Stopped;
    if (!run.started) return InstallerResult::NoInnoextract;
    if (run.exitStatus == 0) return std::nullopt;
    image.detail = InnoextractReason(run);
    return failed;
}

// "setup_x-1.bin" beside "setup_x.exe" begins "Rar!": GOG's installers of
// before 2015 kept the game in RAR archives, which innoextract reads only
// with --gog and unrar.
bool HasRarParts(const std::string& installer) {
    const fs::path path = NativePath(installer);
    std::string part;
    // The inner + joins stem and suffix as plain native strings; a / there would make the suffix a
    // path component of its own.
    if (!Utf8FromNative(path.parent_path() / (path.stem().native() + fs::path("-1.bin").native()), part)) return false;
    return StartsWith(part, "Rar!\x1a\x07");
}

} // namespace

TemporaryFolder::~TemporaryFolder() {
    // An empty path means no folder was taken, so nothing is removed.
    if (m_path.empty()) return;
    std::error_code error;
    // The error_code form drops a failed removal, as a filesystem exception leaving a destructor
    // would end the program.
    fs::remove_all(NativePath(m_path), error);
}

InstallerImage ExtractInstallerImage(const std::string& installer, const InstallerGame& game,
                                     const std::string& destination,
                                     const std::function<bool()>& stopRequested, TemporaryFolder& folder) {
    InstallerImage image;
    // The id and the image's listing in one run: each run reads the
    // installer's headers again.
    const ProgramRun list =
        RunInnoextract({"--gog-game-id", "-l", "--list-sizes", "-I", game.imageName}, installer, stopRequested);
    const InstallerId id = InstallerIdFrom(list);
    if (id.result != InstallerId::Read || id.id != game.gogId) {
        // The last arm takes whatever the others leave, a different id above all; detail may then
        // be empty, which DescribeInstallerFailure words separately.
        image.result = id.result == InstallerId::Stopped         ? InstallerResult::Stopped
                       : id.result == InstallerId::NoInnoextract ? InstallerResult::NoInnoextract
                       : id.result == InstallerId::Refused       ? InstallerResult::Refused
                                                                 : InstallerResult::OtherGame;
        image.detail = id.result == InstallerId::Refused ? id.reason : id.id;
        return image;
    }

    std::string listedPath;
    if (!ListedFile(list.out, game.imageName, listedPath, image.imageSize)) {
        // The listing alone does not tell an installer without the image from one that keeps it in
        // RAR parts, so the first part's signature decides.
        image.result = HasRarParts(installer) ? InstallerResult::RarParts : InstallerResult::NoImage;
        return image;
    }

    SpaceNeeded room;
    // The copy goes into a new folder and replaces nothing, so the need is the image's size: 700
    // bytes give a growth of 700 and an overlap of 0.
    room.AddFile(image.imageSize, 0);
    const std::optional<std::uint64_t> free = FreeSpace(destination);
    // Free space that cannot be determined does not hold the extraction back, and an exact fit
    // passes.
    if (free && room.Needed() > *free) {
        image.result = InstallerResult::NoRoom;
        image.bytesFree = *free;
        return image;
    }

    // innoextract writes through a link at its output path: the folder is
    // new, and no one else may put anything in it.
    folder.Take(MakePrivateFolder(destination, ".quarrow-installer-"));
    // From here on the caller's object owns the folder, so each return below leaves its removal,
    // partial output included, to that object.
    if (folder.Path().empty()) {
        image.result = InstallerResult::NoFolder;
        return image;
    }
    // -t: a checksum that does not match fails the run; without it, damaged
    // data stored uncompressed is written and the run exits 0.
    const ProgramRun extract =
        RunInnoextract({"-e", "-t", "-I", game.imageName, "-d", folder.Path()}, installer, stopRequested);
    if (const auto failed = RunFailure(extract, InstallerResult::ExtractFailed, image)) {
        image.result = *failed;
        return image;
    }
    image.imagePath = JoinPath(folder.Path(), listedPath);
    std::error_code error;
    // An exit status of 0 is not enough: the path must itself be a regular file, not a link to
    // one, and have exactly the listed size.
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
        // imageName is a const char*, and + cannot join two C strings, so one side becomes a
        // std::string.
        return "the destination cannot hold the " + std::string(game.imageName) + " taken out of the installer: it needs " +
               DescribeSize(image.imageSize) + ", " + DescribeSize(image.bytesFree) + " is free";
    case InstallerResult::NoFolder: return "no temporary folder could be made in the destination";
    case InstallerResult::ExtractFailed:
        return "innoextract could not take " + std::string(game.imageName) + " out of " + installer + ": " + image.detail;
    case InstallerResult::Stopped: return "stopped";
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return {};
}

} // namespace quarrow
