#include "host_places.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "native_file.h"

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

bool LocalPath(const HostFileSystem& host, const std::string& hostPath, fs::path& local) {
    const std::string path = host.Local(hostPath);
    if (path.empty()) return false;
    local = NativePath(path);
    return true;
}

const PlaceCheck kNoLocalPath{PlaceOutcome::Missing, "not reachable from here"};

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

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
    if (!fs::is_regular_file(status)) return {PlaceOutcome::Missing, "not a file"};
    return {PlaceOutcome::Found, {}};
}

PlaceCheck ReadHostFile(const HostFileSystem& host, const std::string& hostPath, std::size_t maxBytes,
                        std::string& text) {
    text.clear();
    PlaceCheck check = CheckHostFile(host, hostPath);
    if (!check.Ok()) return check;
    std::FILE* file = OpenFile(host.Local(hostPath), "rb");
    if (file == nullptr) return {PlaceOutcome::Unreadable, "cannot be opened"};
    text.resize(maxBytes + 1);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return {PlaceOutcome::Unreadable, "cannot be read"};
    if (text.size() > maxBytes) {
        text.clear();
        return {PlaceOutcome::Malformed, "too large"};
    }
    return check;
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
                                      bool wantFolder) {
    for (const std::string& entry : ListHostFolder(host, folder)) {
        if (!EqualsIgnoringAsciiCase(entry, name)) continue;
        const std::string path = HostJoin(folder, entry);
        const PlaceCheck check = wantFolder ? CheckHostFolder(host, path) : CheckHostFile(host, path);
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

bool PlaceLog::SeenBefore(const std::string& hostPath) {
    fs::path local;
    if (!LocalPath(m_host, hostPath, local)) return false;
    for (const std::string& earlier : m_seen) {
        fs::path earlierLocal;
        std::error_code error;
        if (LocalPath(m_host, earlier, earlierLocal) && fs::equivalent(local, earlierLocal, error)) {
            Note(hostPath, PlaceOutcome::SameAsEarlier, "same as " + earlier);
            return true;
        }
    }
    m_seen.push_back(hostPath);
    return false;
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
