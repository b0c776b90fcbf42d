#include "host_places.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ascii_case.h"
#include "native_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

#ifdef _WIN32
// libstdc++ for Windows cannot open a folder in std::filesystem::equivalent,
// so folders are compared by volume and file index here (Wine gives the
// host's inode as the index).
bool SameFile(const fs::path& a, const fs::path& b) {
    const auto identity = [](const fs::path& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(file, &info) != FALSE;
        CloseHandle(file);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return identity(a, first) && identity(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}
#else
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}
#endif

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
    // In blocks, so memory follows the file's size and not the limit; room
    // for the size it has now, so that a registry of a few MiB is not
    // copied again at every doubling.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(NativePath(host.Local(hostPath)), error);
    if (!error) text.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxBytes) + 1));
    char block[64 * 1024];
    std::size_t got = 0;
    while (text.size() <= maxBytes && (got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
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

bool PlaceLog::EnterFolder(const std::string& hostPath) {
    const PlaceCheck folder = CheckHostFolder(m_host, hostPath);
    if (!folder.Ok()) {
        Note(hostPath, folder);
        return false;
    }
    return !SeenBefore(hostPath);
}

bool PlaceLog::SeenBefore(const std::string& hostPath) {
    fs::path local;
    if (!LocalPath(m_host, hostPath, local)) return false;
    for (const std::string& earlier : m_seen) {
        fs::path earlierLocal;
        if (LocalPath(m_host, earlier, earlierLocal) && SameFile(local, earlierLocal)) {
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
