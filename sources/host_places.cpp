#include "host_places.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ascii_case.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;

// Missing when the name leads nowhere, a dangling link included; Unreadable
// when the system would not say (a folder on the way without permission).
PlaceCheck Absent(const fs::path& path, const std::error_code& error) {
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        return {PlaceOutcome::Unreadable, error.message()};
    }
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(path, linkError))) return {PlaceOutcome::Missing, "dangling link"};
    return {PlaceOutcome::Missing, "not there"};
}

// Says what stands where a file was wanted: a folder, a FIFO, a device.
std::string NotAFile(const fs::path& local, const fs::file_status& status) {
    if (fs::is_directory(status)) return "a folder, not a file";
    std::string utf8;
    std::string kind;
    if (Utf8FromNative(local, utf8)) kind = SpecialFileKind(utf8);
    return kind.empty() ? "not a file" : kind + ", not a file";
}

bool LocalPath(const HostFileSystem& host, const std::string& hostPath, fs::path& local) {
    const std::string path = host.Local(hostPath);
    if (path.empty()) return false;
    local = NativePath(path);
    return true;
}

const PlaceCheck kNoLocalPath{PlaceOutcome::Missing, "not reachable from here"};

} // namespace

PlaceCheck CheckHostFolder(const HostFileSystem& host, const std::string& hostPath) {
    fs::path local;
    if (!LocalPath(host, hostPath, local)) return kNoLocalPath;
    std::error_code error;
    const fs::file_status status = fs::status(local, error);
    if (!fs::exists(status)) return Absent(local, error);
    if (!fs::is_directory(status)) return {PlaceOutcome::Missing, "not a folder"};
    fs::directory_iterator entries(local, error);
    if (error) return {PlaceOutcome::Unreadable, error.message()};
    return {PlaceOutcome::Found, {}};
}

PlaceCheck CheckHostFile(const HostFileSystem& host, const std::string& hostPath) {
    fs::path local;
    if (!LocalPath(host, hostPath, local)) return kNoLocalPath;
    std::error_code error;
    const fs::file_status status = fs::status(local, error);
    if (!fs::exists(status)) return Absent(local, error);
    if (fs::is_directory(status)) return {PlaceOutcome::Missing, "a folder, not a file"};
    if (!fs::is_regular_file(status)) return {PlaceOutcome::Unreadable, NotAFile(local, status)};
    return {PlaceOutcome::Found, {}};
}

PlaceCheck CheckHostEntryNotFollowed(const HostFileSystem& host, const std::string& hostPath, bool wantFolder) {
    fs::path local;
    if (!LocalPath(host, hostPath, local)) return kNoLocalPath;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(local, error);
    if (!fs::exists(status)) return Absent(local, error);
    std::string utf8;
    if (fs::is_symlink(status) || (Utf8FromNative(local, utf8) && IsLinkOrReparsePoint(utf8))) {
        return {PlaceOutcome::Missing, "a link, which a copy does not follow"};
    }
    if (wantFolder && !fs::is_directory(status)) return {PlaceOutcome::Missing, "not a folder"};
    if (!wantFolder && !fs::is_regular_file(status)) return {PlaceOutcome::Missing, NotAFile(local, status)};
    return {PlaceOutcome::Found, {}};
}

std::string SizeWords(std::uint64_t bytes) {
    char text[32];
    if (bytes >= 1024 * 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    } else if (bytes >= 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    }
    return text;
}

PlaceCheck ReadHostFile(const HostFileSystem& host, const std::string& hostPath, std::size_t maxBytes,
                        std::string& text) {
    text.clear();
    fs::path local;
    if (!LocalPath(host, hostPath, local)) return kNoLocalPath;
    const SmallFile read = ReadSmallFile(host.Local(hostPath), maxBytes, text);
    switch (read.result) {
    case SmallFileResult::Read: return {PlaceOutcome::Found, {}};
    case SmallFileResult::Missing: return Absent(local, {});
    case SmallFileResult::NotAFile:
        // A folder is no file; a FIFO or device is there but never read.
        return {read.kind == "a folder" ? PlaceOutcome::Missing : PlaceOutcome::Unreadable, read.kind + ", not a file"};
    case SmallFileResult::TooLarge:
        return {PlaceOutcome::PassedOver, SizeWords(read.size) + ", larger than such a file is (at most " +
                                              SizeWords(maxBytes) + ")"};
    case SmallFileResult::Failed: break;
    }
    return {PlaceOutcome::Unreadable, read.error ? read.error.message() : "cannot be read"};
}

std::vector<std::string> ListHostFolder(const HostFileSystem& host, const std::string& hostPath) {
    std::vector<std::string> names;
    fs::path local;
    if (!LocalPath(host, hostPath, local)) return names;
    std::error_code error;
    fs::directory_iterator entries(local, error);
    // Incrementing can fail too (a folder removed meanwhile); what was read stays.
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::string name;
        if (Utf8FromNative(entries->path().filename(), name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string FindHostEntryIgnoringCase(const HostFileSystem& host, const std::string& folder, std::string_view name,
                                      bool wantFolder, bool followLinks) {
    std::vector<std::string> names = ListHostFolder(host, folder);
    // The exact spelling first, as the disc import takes it; then sorted.
    std::stable_partition(names.begin(), names.end(), [name](const std::string& entry) { return entry == name; });
    for (const std::string& entry : names) {
        if (!EqualsIgnoringAsciiCase(entry, name)) continue;
        const std::string path = HostJoin(folder, entry);
        const PlaceCheck check = !followLinks ? CheckHostEntryNotFollowed(host, path, wantFolder)
                                 : wantFolder ? CheckHostFolder(host, path)
                                              : CheckHostFile(host, path);
        if (check.Ok()) return path;
    }
    return {};
}

PlaceLog::PlaceLog(SourceId source, const HostFileSystem& host) : m_host(host) {
    m_report.source = source;
}

void PlaceLog::Note(std::string place, PlaceOutcome outcome, std::string detail) {
    m_report.searched.push_back({std::move(place), outcome, std::move(detail)});
}

bool PlaceLog::EnterFolder(const std::string& hostPath) {
    const PlaceCheck folder = CheckHostFolder(m_host, hostPath);
    if (!folder.Ok()) {
        Note(hostPath, folder);
        return false;
    }
    return !SeenBefore(hostPath);
}

PlaceCheck PlaceLog::ReadSettings(const std::string& hostPath, std::size_t maxBytes, std::string& text) {
    text.clear();
    if (m_filesRead >= kMaxSearchFiles) {
        return {PlaceOutcome::PassedOver, "the search read " + std::to_string(kMaxSearchFiles) + " files already"};
    }
    const std::uint64_t left = kMaxSearchBytes - m_bytesRead;
    const bool budgetSmaller = left < maxBytes;
    PlaceCheck check = ReadHostFile(m_host, hostPath, budgetSmaller ? static_cast<std::size_t>(left) : maxBytes, text);
    // Only what was read counts: looking for files that are not there is cheap.
    if (check.Ok()) ++m_filesRead;
    m_bytesRead += text.size();
    if (check.outcome == PlaceOutcome::PassedOver && budgetSmaller) {
        check.detail = "the search read " + SizeWords(kMaxSearchBytes) + " already";
    }
    return check;
}

bool PlaceLog::SeenBefore(const std::string& hostPath) {
    const std::string local = m_host.Local(hostPath);
    FileIdentity identity;
    if (local.empty() || !IdentifyPath(local, identity)) return false;
    const auto [earlier, added] = m_seen.emplace(identity, hostPath);
    if (added) return false;
    Note(hostPath, PlaceOutcome::SameAsEarlier, "same as " + earlier->second);
    return true;
}

bool PlaceLog::HomeUsable() {
    const std::string home = m_host.Home();
    if (home.empty()) {
        Note("HOME", PlaceOutcome::Missing, "the home folder is not known");
        return false;
    }
    // A relative one would be taken from wherever quarrow was started.
    if (home.front() != '/') {
        Note("HOME", PlaceOutcome::Malformed, "not a full path: " + home);
        return false;
    }
    return true;
}

bool PlaceLog::TryImage(const std::string& hostPath) {
    PlaceCheck check = CheckHostFile(m_host, hostPath);
    if (check.Ok()) {
        Found(hostPath);
        return true;
    }
    if (check.outcome == PlaceOutcome::Missing) check.outcome = PlaceOutcome::ImageAbsent;
    Note(hostPath, check);
    return false;
}

void PlaceLog::Found(const std::string& hostPath, std::string detail) {
    Note(hostPath, PlaceOutcome::Found, std::move(detail));
    m_report.path = m_host.Local(hostPath);
}

} // namespace quarrow
