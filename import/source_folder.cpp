#include "source_folder.h"

#include "native_file.h"

#ifdef _WIN32
#include <windows.h>

#include "handles.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#endif

namespace quarrow {

#ifdef _WIN32

namespace {

using win::FileHandle;

// A reparse point (symbolic link, junction, mount point) is never followed.
constexpr DWORD kOpenOptions = FILE_FLAG_OPEN_REPARSE_POINT;

bool IsRealFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

SourceKind KindOf(DWORD attributes) {
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) return SourceKind::Other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? SourceKind::Folder : SourceKind::File;
}

class WindowsSourceStream : public SourceStream {
public:
    explicit WindowsSourceStream(FileHandle file) : m_file(std::move(file)) {}

    std::int64_t Read(void* buffer, std::size_t size) override {
        const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(m_file.Get(), buffer, wanted, &got, nullptr)) return -1;
        return got;
    }

private:
    FileHandle m_file;
};

} // namespace

bool ListSourceFolder(const std::string& folder, std::vector<SourceListing>& entries) {
    const std::wstring pattern = NativePath(JoinPath(folder, "*")).native();
    WIN32_FIND_DATAW found;
    const win::FindHandle search(
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search) return false; // a folder always lists "." at least
    for (;;) {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            SourceListing entry;
            // A name without a UTF-8 spelling cannot be written either.
            if (!Utf8FromNative(std::filesystem::path(std::wstring(name)), entry.name)) entry.name.clear();
            entry.kind = KindOf(found.dwFileAttributes);
            entry.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
            entries.push_back(std::move(entry));
        }
        if (!FindNextFileW(search.Get(), &found)) return GetLastError() == ERROR_NO_MORE_FILES;
    }
}

bool IdentifyFolder(const std::string& path, FolderIdentity& identity) {
    const FileHandle folder(CreateFileW(NativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | kOpenOptions, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!folder || !GetFileInformationByHandle(folder.Get(), &info) || !IsRealFolder(info.dwFileAttributes)) {
        return false;
    }
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

std::unique_ptr<SourceStream> OpenSourceFile(const std::string& path, SourceOpen& status) {
    FileHandle file(CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN | kOpenOptions, nullptr));
    if (!file) {
        status = SourceOpen::Failed;
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &info) ||
        KindOf(info.dwFileAttributes) != SourceKind::File) {
        status = SourceOpen::NotAFile;
        return nullptr;
    }
    status = SourceOpen::Opened;
    return std::make_unique<WindowsSourceStream>(std::move(file));
}

#else

namespace {

namespace fs = std::filesystem;

class PosixSourceStream : public SourceStream {
public:
    explicit PosixSourceStream(int fd) : m_fd(fd) {}
    ~PosixSourceStream() override { close(m_fd); }
    PosixSourceStream(const PosixSourceStream&) = delete;
    PosixSourceStream& operator=(const PosixSourceStream&) = delete;

    std::int64_t Read(void* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t got = read(m_fd, buffer, size);
            if (got >= 0) return got;
            if (errno != EINTR) return -1;
        }
    }
    int Descriptor() const override { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool ListSourceFolder(const std::string& folder, std::vector<SourceListing>& entries) {
    std::error_code error;
    fs::directory_iterator it(NativePath(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        SourceListing entry;
        Utf8FromNative(it->path().filename(), entry.name);
        std::error_code statError;
        const fs::file_type type = it->symlink_status(statError).type();
        if (statError) {
            entry.kind = SourceKind::Other;
        } else if (type == fs::file_type::directory) {
            entry.kind = SourceKind::Folder;
        } else if (type == fs::file_type::regular) {
            entry.kind = SourceKind::File;
            entry.size = it->file_size(statError);
            if (statError) entry.size = 0;
        }
        entries.push_back(std::move(entry));
    }
    return !error;
}

bool IdentifyFolder(const std::string& path, FolderIdentity& identity) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

std::unique_ptr<SourceStream> OpenSourceFile(const std::string& path, SourceOpen& status) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; O_NOFOLLOW: a
    // link fails instead of opening what it points at.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = errno == ELOOP ? SourceOpen::NotAFile : SourceOpen::Failed;
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        status = SourceOpen::NotAFile;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    status = SourceOpen::Opened;
    return std::make_unique<PosixSourceStream>(fd);
}

#endif

} // namespace quarrow
