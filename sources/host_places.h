#pragma once
// What the host locators share: checks of host files and folders through
// the HostFileSystem, and the record of every place looked at. A check never
// throws; whatever goes wrong becomes the place's outcome.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host_file_system.h"
#include "native_file.h"
#include "sources.h"

namespace quarrow {

struct PlaceCheck {
    PlaceOutcome outcome = PlaceOutcome::Missing;
    std::string detail;
    bool Ok() const { return outcome == PlaceOutcome::Found; }
};

// Found for a folder (links followed) whose entries can be listed.
PlaceCheck CheckHostFolder(const HostFileSystem& host, const std::string& hostPath);
// Found for a regular file (links followed).
PlaceCheck CheckHostFile(const HostFileSystem& host, const std::string& hostPath);
// Found for a folder or a regular file as a copy of a disc takes it: the
// name itself must be one, not a link to one.
PlaceCheck CheckHostEntryNotFollowed(const HostFileSystem& host, const std::string& hostPath, bool wantFolder);
// Reads a whole regular file of at most maxBytes, opened once and judged by
// what was opened; a larger one is PassedOver before anything is read.
PlaceCheck ReadHostFile(const HostFileSystem& host, const std::string& hostPath, std::size_t maxBytes,
                        std::string& text);

// What one search reads at most, whatever the files it is told of: a home
// with thousands of settings files, or prefixes that all link one huge
// system.reg, still ends in moments.
inline constexpr std::size_t kMaxSearchFiles = 1000;
inline constexpr std::uint64_t kMaxSearchBytes = 64 * 1024 * 1024;
// Wine prefixes looked in by one search.
inline constexpr std::size_t kMaxSearchPrefixes = 500;
// Nesting of a settings file in JSON; Heroic's go three levels deep.
inline constexpr int kMaxJsonDepth = 64;

// "3.5 MiB", for what was passed over.
std::string SizeWords(std::uint64_t bytes);
// The names in a folder, sorted so that every run looks in the same order.
// Names with no UTF-8 spelling are left out. Empty when it cannot be listed.
std::vector<std::string> ListHostFolder(const HostFileSystem& host, const std::string& hostPath);
// The first entry of folder whose name is name in any ASCII letter case and
// that is a folder (wantFolder) or a regular file; empty when none is.
// Links are followed unless followLinks is false, as a copy of a disc sees it.
std::string FindHostEntryIgnoringCase(const HostFileSystem& host, const std::string& folder, std::string_view name,
                                      bool wantFolder, bool followLinks = true);

// Builds a SourceReport place by place.
class PlaceLog {
public:
    PlaceLog(SourceId source, const HostFileSystem& host);

    const HostFileSystem& Host() const { return m_host; }
    void Note(std::string place, PlaceOutcome outcome, std::string detail = {});
    void Note(std::string place, const PlaceCheck& check) { Note(std::move(place), check.outcome, check.detail); }
    // True, and noted as SameAsEarlier, when hostPath is the same file or
    // folder as one remembered before (two links to one Steam root);
    // otherwise it is remembered and nothing is noted.
    bool SeenBefore(const std::string& hostPath);
    // True when hostPath is a folder that can be listed and was not looked in
    // before; otherwise notes why it is passed over.
    bool EnterFolder(const std::string& hostPath);
    // ReadHostFile within what one search reads (kMaxSearchFiles,
    // kMaxSearchBytes): past that, the file is PassedOver unread.
    PlaceCheck ReadSettings(const std::string& hostPath, std::size_t maxBytes, std::string& text);
    // Notes the image file at hostPath: Found, and the report's path, when it
    // is a regular file; otherwise why not. True when found.
    bool TryImage(const std::string& hostPath);
    // Notes hostPath as where the source is; the report's path is its local form.
    void Found(const std::string& hostPath, std::string detail = {});
    // True when the host's home is known and a full path; otherwise notes
    // why the search cannot start ("HOME").
    bool HomeUsable();
    bool Done() const { return m_report.Found(); }
    SourceReport Take() { return std::move(m_report); }

private:
    const HostFileSystem& m_host;
    SourceReport m_report;
    std::unordered_map<FileIdentity, std::string, FileIdentityHash> m_seen; // and the path it was first met by
    std::size_t m_filesRead = 0;
    std::uint64_t m_bytesRead = 0;
};

} // namespace quarrow
