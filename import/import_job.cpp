#include "import_job.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "ascii_case.h"
#include "copy_folder.h"
#include "native_file.h"
#include "room_check.h"
#include "tree_walker.h"
#include "wanted_path.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;

bool StopRequested(const ExtractOptions& options) {
    return options.stopRequested && options.stopRequested();
}

// Fills in the report's figures; false when the import cannot fit. A free
// space that cannot be learnt lets the import try.
bool HasRoom(const std::string& destination, const RoomNeeded& room, ImportReport& report) {
    report.bytesNeeded = room.Needed();
    const std::optional<std::uint64_t> free = FreeSpace(destination);
    if (!free) return true;
    report.bytesFree = *free;
    return report.bytesNeeded <= *free;
}

// One of the imported folders as the disc root holds it.
struct DiscFolder {
    const char* name;      // DATA or FMV: the name it is written under
    std::string path;      // empty when the root has no such folder
    std::string shownName; // as the root spells it
};

// Finds DATA and FMV in the root whatever their case (Linux shows ISO 9660
// names in lower case); the exact spelling wins where both are there.
bool FindDiscFolders(const std::string& discRoot, std::vector<DiscFolder>& folders) {
    std::vector<SourceListing> listing;
    if (!ListSourceFolder(discRoot, listing)) return false;
    for (const char* name : kImportedFolders) {
        DiscFolder folder{name, {}, name};
        for (const SourceListing& entry : listing) {
            if (entry.kind != SourceKind::Folder || !EqualsIgnoringAsciiCase(entry.name, name)) continue;
            const bool better = folder.path.empty() || entry.name == name ||
                                (folder.shownName != name && entry.name < folder.shownName);
            if (!better) continue;
            folder.path = JoinPath(discRoot, entry.name);
            folder.shownName = entry.name;
        }
        folders.push_back(std::move(folder));
    }
    return true;
}

bool IsSourceFolder(const fs::path& path, const std::unordered_set<FolderIdentity, FolderIdentityHash>& sources) {
    std::string utf8;
    FolderIdentity identity;
    return Utf8FromNative(path, utf8) && IdentifyFolder(utf8, identity) && sources.count(identity) != 0;
}

// True when a folder the import writes into (the destination, DATA or FMV
// there, reached through links or not) is a source folder or lies inside
// one: the copy would then read what it writes, or copy files onto
// themselves.
bool DestinationInSource(const std::string& destination, const std::vector<DiscFolder>& folders) {
    std::unordered_set<FolderIdentity, FolderIdentityHash> sources;
    for (const DiscFolder& folder : folders) {
        FolderIdentity identity;
        if (!folder.path.empty() && IdentifyFolder(folder.path, identity)) sources.insert(identity);
    }
    if (sources.empty()) return false;

    std::vector<fs::path> written = {NativePath(destination)};
    for (const char* name : kImportedFolders) written.push_back(NativePath(JoinPath(destination, name)));
    for (const fs::path& folder : written) {
        std::error_code error;
        fs::path real = fs::canonical(folder, error);
        if (error) continue; // not there yet
        for (;;) {
            if (IsSourceFolder(real, sources)) return true;
            fs::path parent = real.parent_path();
            if (parent.empty() || parent == real) break;
            real = std::move(parent);
        }
    }
    return false;
}

} // namespace

ExtractResult ImportImage(const std::string& imagePath, const ExtractOptions& options) {
    ImportReport report;
    return ImportImage(imagePath, options, report);
}

ExtractResult ImportImage(const std::string& imagePath, const ExtractOptions& options, ImportReport& report) {
    const std::unique_ptr<FileReader> reader = OpenImageReader(
        imagePath, options.checkSectors ? SectorReading::Checked : SectorReading::AsTheyAre);
    if (!reader) return ExtractCannotOpen;

    // The same choices as the extraction's own walk, so the plan counts what
    // it will write.
    // A record in a damaged sector is refused, so its size counts for nothing.
    RoomNeeded room;
    reader->TakeSectorChecks();
    const ExtractResult walk = WalkTree(*reader, [&](const TreeEntry& entry) {
        if (StopRequested(options)) return WalkStep::Stop;
        if (entry.problem != ExtractOk || entry.recordDamaged || !IsWantedPath(entry.path)) return WalkStep::Skip;
        if (!entry.isDirectory) room.AddFile(entry.size, JoinPath(options.destination, entry.relativePath));
        return WalkStep::Take;
    });
    if (walk == ExtractNotPrimaryVolume || walk == ExtractBadIdentifier || walk == ExtractStopped) return walk;
    // The extraction names what damaged sectors keep out, even when that is
    // every file.
    const bool damaged = reader->TakeSectorChecks().damaged != 0;
    // An image of another disc: saying "done" would send the player off to
    // a game that cannot start.
    if (room.Files() == 0 && !damaged) return walk != ExtractOk ? walk : ExtractNothingToImport;
    if (!HasRoom(options.destination, room, report)) return ExtractNoRoom;

    return ExtractTree(*reader, IsWantedPath, options);
}

std::string FindDiscFolder(const std::string& discRoot, const char* name) {
    std::vector<DiscFolder> folders;
    if (!FindDiscFolders(discRoot, folders)) return {};
    for (const DiscFolder& folder : folders) {
        if (std::string_view(folder.name) == name) return folder.path;
    }
    return {};
}

ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options) {
    ImportReport report;
    return ImportDisc(discRoot, options, report);
}

ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options, ImportReport& report) {
    return ImportDisc(discRoot, options, report, OpenSourceFile);
}

ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options, ImportReport& report,
                         const SourceOpener& open) {
    std::vector<DiscFolder> folders;
    if (!FindDiscFolders(discRoot, folders)) return ExtractReadFailed; // no disc in the drive, say
    if (DestinationInSource(options.destination, folders)) return ExtractDestinationInSource;

    FolderCopyPlan plan(options.destination);
    for (const DiscFolder& folder : folders) plan.Add(folder.path, folder.name, folder.shownName);
    if (StopRequested(options)) return ExtractStopped;
    if (plan.Room().Files() == 0) return plan.Failures() != ExtractOk ? plan.Failures() : ExtractNothingToImport;
    if (!HasRoom(options.destination, plan.Room(), report)) return ExtractNoRoom;

    ProgressReporter progress(options);
    progress.AddToTotal(plan.Room().Bytes());
    FolderCopy copy(options.destination, progress, report.skipped, open);
    for (const DiscFolder& folder : folders) {
        const ExtractResult copied = copy.Copy(folder.path, folder.name, folder.shownName);
        if (copied == ExtractStopped) return ExtractStopped;
        // Without a DATA folder to write into, FMV is not attempted.
        if (copied == ExtractFolderFailed) break;
    }
    progress.Finish();
    return copy.Result();
}

} // namespace quarrow
