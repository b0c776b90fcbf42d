#include "destination_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "native_file.h"

namespace quarrow::cli {
namespace {

namespace fs = std::filesystem;

enum class Presence { Absent, Folder, Link, Other };

// DATA or FMV as the import names them, never followed: asking the file
// system for the name finds it as the import's writes would, in whatever
// letter case the file system compares. A link is what the import refuses
// as one (IsLinkOrReparsePoint), below DATA and FMV too.
Presence LookAt(const std::string& path) {
    if (IsLinkOrReparsePoint(path)) return Presence::Link;
    FileIdentity identity;
    if (IdentifyFolder(path, identity)) return Presence::Folder;
    std::error_code error;
    if (fs::symlink_status(NativePath(path), error).type() == fs::file_type::not_found) return Presence::Absent;
    return Presence::Other;
}

// What each folder on the way to a file is, from the destination down: a
// folder below a link, or below something absent, is not looked at.
class FoldersOnTheWay {
public:
    explicit FoldersOnTheWay(const std::string& destination) : m_destination(destination) {}

    // The presence of relative, or of the first folder above it that is not
    // a real folder; that folder's path in blocker.
    Presence Of(const std::string& relative, std::string& blocker) {
        if (relative.empty()) return Presence::Folder;
        const auto known = m_known.find(relative);
        if (known != m_known.end()) {
            blocker = known->second.second;
            return known->second.first;
        }
        const std::size_t cut = relative.rfind(kPathSeparator);
        Presence presence = Of(cut == std::string::npos ? std::string() : relative.substr(0, cut), blocker);
        if (presence == Presence::Folder) {
            presence = LookAt(JoinPath(m_destination, relative));
            blocker = relative;
        }
        m_known.emplace(relative, std::make_pair(presence, blocker));
        return presence;
    }

private:
    std::string m_destination;
    std::map<std::string, std::pair<Presence, std::string>> m_known;
};

// The relative path as the report gives it, "/" between levels on every platform.
std::string SlashSeparated(std::string relative) {
    std::replace(relative.begin(), relative.end(), kPathSeparator, '/');
    return relative;
}

void CompareWithPlan(const std::string& destination, const std::vector<PlannedFile>& planned,
                     DestinationCheck& check) {
    FoldersOnTheWay folders(destination);
    check.files = planned.size();
    for (const PlannedFile& file : planned) {
        const std::size_t cut = file.relativePath.rfind(kPathSeparator);
        std::string blocker;
        const Presence folder =
            folders.Of(cut == std::string::npos ? std::string() : file.relativePath.substr(0, cut), blocker);
        if (folder == Presence::Link) {
            // The import would write through it: the count would be a guess.
            check.state = DestinationState::Link;
            check.link = SlashSeparated(blocker);
            check.missing.clear();
            check.differing.clear();
            return;
        }
        // A link in a file's place is no file of the game; the import
        // replaces the link itself.
        std::error_code error;
        const fs::path path = NativePath(JoinPath(destination, file.relativePath));
        if (folder != Presence::Folder || fs::symlink_status(path, error).type() != fs::file_type::regular) {
            check.missing.push_back(SlashSeparated(file.relativePath));
            continue;
        }
        const std::uintmax_t size = fs::file_size(path, error);
        if (error) {
            check.missing.push_back(SlashSeparated(file.relativePath));
        } else if (size != file.size) {
            check.differing.push_back({SlashSeparated(file.relativePath), size, file.size});
        }
    }
    check.state = check.missing.empty() && check.differing.empty() ? DestinationState::Complete
                                                                   : DestinationState::Incomplete;
}

} // namespace

DestinationCheck CheckDestination(const std::string& destination, const std::vector<SourceReport>& reports) {
    DestinationCheck check;
    bool copiedAsFolder = false;
    for (const SourceReport& report : reports) {
        if (!report.Found()) continue;
        check.firstSource = report.source;
        check.sourcePath = report.path;
        copiedAsFolder = report.CopiedAsFolder();
        break;
    }
    std::error_code notAFolder;
    if (!IsFolder(destination, notAFolder)) {
        check.notAFolder = notAFolder.message();
        return check;
    }

    // The import's own check, so status never calls a destination fine
    // that install refuses.
    if (const char* linked = LinkedImportedFolder(destination)) {
        check.state = DestinationState::Link;
        check.link = linked;
        return check;
    }
    bool any = false;
    for (const char* name : kImportedFolders) any = any || LookAt(JoinPath(destination, name)) != Presence::Absent;
    if (!any) {
        check.state = DestinationState::Empty;
        return check;
    }

    check.state = DestinationState::NotCompared;
    if (!check.firstSource) return check;
    std::vector<PlannedFile> planned;
    check.listing = copiedAsFolder ? ListDiscImport(check.sourcePath, planned)
                                   : ListImageImport(check.sourcePath, planned);
    // A listing cut short by damage still tells what the import would write;
    // one that ends before any file tells nothing.
    if (planned.empty()) {
        if (check.listing == ExtractOk) check.listing = ExtractNothingToImport;
        return check;
    }
    CompareWithPlan(destination, planned, check);
    return check;
}

} // namespace quarrow::cli
