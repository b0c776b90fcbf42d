#include "import_job.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "copy_folder.h"
#include "ecm_image.h"
#include "free_space.h"
#include "native_file.h"
#include "space_check.h"
#include "wanted_path.h"
#include "written_records.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;

bool StopRequested(const ExtractOptions& options) {
    return options.stopRequested && options.stopRequested();
}

// Fills in the report's figures; false when the import cannot fit. A free
// space that cannot be learnt lets the import try.
bool HasRoom(const std::string& destination, const SpaceNeeded& room, ImportReport& report) {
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
    std::vector<ListedEntry> listing;
    if (!ListFolder(discRoot, listing)) return false;
    for (const char* name : kImportedFolders) {
        DiscFolder folder{name, {}, name};
        for (const ListedEntry& entry : listing) {
            if (entry.kind != EntryKind::Folder || !IsWantedDiscFolder(entry.name, name)) continue;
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

// The disc import's plan: each file the copy of DATA and FMV would write.
ExtractResult WalkDiscFiles(const std::vector<DiscFolder>& folders, const FolderListing::FileVisitor& file,
                            const std::vector<std::string>& avoided = {}) {
    FolderListing listing(file);
    for (const std::string& folder : avoided) listing.Avoid(folder);
    for (const DiscFolder& folder : folders) listing.Add(folder.path, folder.name, folder.shownName);
    return listing.Failures();
}

bool IsSourceFolder(const fs::path& path, const std::unordered_set<FileIdentity, FileIdentityHash>& sources) {
    std::string utf8;
    FileIdentity identity;
    return Utf8FromNative(path, utf8) && IdentifyFolder(utf8, identity) && sources.count(identity) != 0;
}

// True when a folder the import writes into (the destination, DATA or FMV
// there, reached through links or not) is a source folder or lies inside
// one: the copy would then read what it writes, or copy files onto
// themselves.
bool DestinationInSource(const std::string& destination, const std::vector<DiscFolder>& folders) {
    std::unordered_set<FileIdentity, FileIdentityHash> sources;
    for (const DiscFolder& folder : folders) {
        FileIdentity identity;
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

const char* LinkedImportedFolder(const std::string& destination) {
    for (const char* name : kImportedFolders) {
        if (IsLinkOrReparsePoint(JoinPath(destination, name))) return name;
    }
    return nullptr;
}

ExtractResult ImportImage(const std::string& imagePath, const ExtractOptions& options) {
    ImportReport report;
    return ImportImage(imagePath, options, report);
}

ExtractResult ImportImage(const std::string& imagePath, const ExtractOptions& options, ImportReport& report) {
    const DataTrackSearch search = FindDataTrack(imagePath);
    if (!search.track) return ExtractCannotOpen;
    return ImportTrack(*search.track, options, report);
}

ExtractResult ImportTrack(const DataTrack& track, const ExtractOptions& options, ImportReport& report) {
    const std::unique_ptr<FileReader> reader =
        OpenTrackReader(track, options.checkSectors ? SectorReading::Checked : SectorReading::AsTheyAre);
    if (!reader) return ExtractCannotOpen;
    if (LinkedImportedFolder(options.destination)) return ExtractDestinationLink;

    // The same choices as the extraction's own walk, so the plan counts what
    // it will write.
    // A record in a damaged sector is refused, so its size counts for nothing.
    SpaceNeeded room;
    reader->TakeSectorChecks();
    const ExtractResult walk = WalkWrittenFiles(
        *reader, IsWantedPath, [&options] { return StopRequested(options); }, [&](const TreeEntry& entry) {
            room.AddFile(entry.WrittenSize(), JoinPath(options.destination, entry.relativePath));
            return true;
        });
    if (NoVolumeToWalk(walk) || walk == ExtractStopped) return walk;
    // The extraction names what damaged sectors keep out, even when that is
    // every file.
    const bool damaged = reader->TakeSectorChecks().damaged != 0;
    // An image of another disc: saying "done" would send the player off to
    // a game that cannot start.
    if (room.Files() == 0 && !damaged) return walk != ExtractOk ? walk : ExtractNothingToImport;
    if (!HasRoom(options.destination, room, report)) return ExtractNoRoom;
    // An ECM image's one check is its checksum over the whole stream, and a
    // mismatch cannot say which file is wrong: it is checked before anything
    // is written, so the files already in place stay as they were.
    if (track.ecmPacked) {
        std::string why;
        switch (CheckEcmFile(track.path, [&options] { return StopRequested(options); }, why)) {
        case EcmStream::Checksum::Matches: break;
        case EcmStream::Checksum::Stopped: return ExtractStopped;
        case EcmStream::Checksum::Broken:
        case EcmStream::Checksum::Differs: return ExtractPackedDamaged;
        }
    }

    // Links and devices are passed over and named as the folder copy names them.
    ExtractOptions named = options;
    named.notAFile = [&report](const std::string& path) {
        if (report.skipped) report.skipped({path, SkipReason::NotAFile});
    };
    const ExtractResult result = ExtractTree(*reader, IsWantedPath, named);
    report.sectors = reader->TallySectors();
    return result;
}

ExtractResult ListImageImport(const std::string& imagePath, std::vector<PlannedFile>& files) {
    const std::unique_ptr<FileReader> reader = OpenImageReader(imagePath, SectorReading::AsTheyAre);
    if (!reader) return ExtractCannotOpen;
    return WalkWrittenFiles(*reader, IsWantedPath, {}, [&files](const TreeEntry& entry) {
        files.push_back({entry.relativePath, entry.WrittenSize()});
        return true;
    });
}

ExtractResult ListDiscImport(const std::string& discRoot, std::vector<PlannedFile>& files) {
    std::vector<DiscFolder> folders;
    if (!FindDiscFolders(discRoot, folders)) return ExtractReadFailed;
    return WalkDiscFiles(folders,
                         [&files](const FolderEntry& entry) { files.push_back({entry.relativePath, entry.size}); });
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
    return ImportDisc(discRoot, options, report, OpenInputFile);
}

ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options, ImportReport& report,
                         const InputOpener& open) {
    std::vector<DiscFolder> folders;
    if (!FindDiscFolders(discRoot, folders)) return ExtractReadFailed; // no disc in the drive, say
    if (DestinationInSource(options.destination, folders)) return ExtractDestinationInSource;
    if (LinkedImportedFolder(options.destination)) return ExtractDestinationLink;

    // A DATA or FMV of the destination met inside the source (a bind mount
    // puts it there unseen) is passed over: the copy would read what it writes.
    std::vector<std::string> written;
    for (const char* name : kImportedFolders) written.push_back(JoinPath(options.destination, name));
    SpaceNeeded room;
    const ExtractResult planned = WalkDiscFiles(
        folders,
        [&](const FolderEntry& entry) { room.AddFile(entry.size, JoinPath(options.destination, entry.relativePath)); },
        written);
    if (StopRequested(options)) return ExtractStopped;
    if (room.Files() == 0) return planned != ExtractOk ? planned : ExtractNothingToImport;
    if (!HasRoom(options.destination, room, report)) return ExtractNoRoom;

    ProgressReporter progress(options);
    progress.AddToTotal(room.Bytes());
    FolderCopy copy(options.destination, progress, report.skipped, open, options.outputFailed);
    for (const std::string& folder : written) copy.Avoid(folder);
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
