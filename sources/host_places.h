#pragma once
// What the host locators share: checks of host files and folders through
// the HostFileSystem, and the record of every place looked at. A check never
// throws; whatever goes wrong becomes the place's outcome.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host_file_system.h"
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
// Reads a whole file of at most maxBytes; a larger one is Malformed.
PlaceCheck ReadHostFile(const HostFileSystem& host, const std::string& hostPath, std::size_t maxBytes,
                        std::string& text);
// The names in a folder, sorted so that every run looks in the same order.
// Names with no UTF-8 spelling are left out. Empty when it cannot be listed.
std::vector<std::string> ListHostFolder(const HostFileSystem& host, const std::string& hostPath);
// The first entry of folder whose name is name in any ASCII letter case and
// that is a folder (wantFolder) or a regular file; empty when none is.
std::string FindHostEntryIgnoringCase(const HostFileSystem& host, const std::string& folder, std::string_view name,
                                      bool wantFolder);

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
    // Notes the image file at hostPath: Found, and the report's path, when it
    // is a regular file; otherwise why not. True when found.
    bool TryImage(const std::string& hostPath);
    // Notes hostPath as where the source is; the report's path is its local form.
    void Found(const std::string& hostPath, std::string detail = {});
    bool Done() const { return m_report.Found(); }
    SourceReport Take() { return std::move(m_report); }

private:
    const HostFileSystem& m_host;
    SourceReport m_report;
    std::vector<std::string> m_seen;
};

} // namespace quarrow
