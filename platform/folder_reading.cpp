#include "folder_reading.h"

#include "native_file.h"
#include "open_for_reading.h"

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

EntryKind KindOf(DWORD attributes) {
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) return EntryKind::Other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
}

class WindowsInputFile : public InputFile {
public:
    explicit WindowsInputFile(win::FileHandle file) : m_file(std::move(file)) {}

    std::int64_t Read(void* buffer, std::size_t size) override {
        const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(m_file.Get(), buffer, wanted, &got, nullptr)) return -1;
        return got;
    }

private:
    win::FileHandle m_file;
};

} // namespace

bool ListFolder(const std::string& folder, std::vector<ListedEntry>& entries) {
    const std::wstring pattern = NativePath(JoinPath(folder, "*")).native();
    WIN32_FIND_DATAW found;
    const win::FindHandle search(
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search) return false; // a folder always lists "." at least
    for (;;) {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            ListedEntry entry;
            // A name without a UTF-8 spelling cannot be written either.
            if (!Utf8FromNative(std::filesystem::path(std::wstring(name)), entry.name)) entry.name.clear();
            entry.kind = KindOf(found.dwFileAttributes);
            entry.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
            entries.push_back(std::move(entry));
        }
        if (!FindNextFileW(search.Get(), &found)) return GetLastError() == ERROR_NO_MORE_FILES;
    }
}

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputOpen& status) {
    BY_HANDLE_FILE_INFORMATION info;
    bool onDisk = false;
    win::FileHandle file = OpenForReading(path, LinkAtPath::Refuse, info, onDisk);
    if (!file) {
        status = InputOpen::Failed;
        return nullptr;
    }
    if (!onDisk || KindOf(info.dwFileAttributes) != EntryKind::File) {
        status = InputOpen::NotAFile;
        return nullptr;
    }
    status = InputOpen::Opened;
    return std::make_unique<WindowsInputFile>(std::move(file));
}

#else

namespace {

namespace fs = std::filesystem;

class PosixInputFile : public InputFile {
public:
    explicit PosixInputFile(int fd) : m_fd(fd) {}
    ~PosixInputFile() override { close(m_fd); }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;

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

bool ListFolder(const std::string& folder, std::vector<ListedEntry>& entries) {
    std::error_code error;
    fs::directory_iterator it(NativePath(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        ListedEntry entry;
        Utf8FromNative(it->path().filename(), entry.name);
        std::error_code statError;
        const fs::file_type type = it->symlink_status(statError).type();
        if (statError) {
            entry.kind = EntryKind::Other;
        } else if (type == fs::file_type::directory) {
            entry.kind = EntryKind::Folder;
        } else if (type == fs::file_type::regular) {
            entry.kind = EntryKind::File;
            entry.size = it->file_size(statError);
            if (statError) entry.size = 0;
        }
        entries.push_back(std::move(entry));
    }
    return !error;
}

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputOpen& status) {
    struct stat info;
    const int fd = OpenForReading(path, LinkAtPath::Refuse, info);
    if (fd < 0) {
        status = errno == ELOOP ? InputOpen::NotAFile : InputOpen::Failed;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        status = InputOpen::NotAFile;
        return nullptr;
    }
    ClearNonBlocking(fd);
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    status = InputOpen::Opened;
    return std::make_unique<PosixInputFile>(fd);
}

#endif

} // namespace quarrow
