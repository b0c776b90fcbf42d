#include "native_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
// windows.h names ReplaceFileW so; ours is another function.
#undef ReplaceFile

#include "handles.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "open_for_reading.h"
#include "utf8.h"

namespace quarrow {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
std::string KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return kBlockDeviceKind;
    return "not a regular file";
}

// The identity a stat result gives.
FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}
#else
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Opens utf8Path only to learn about it. flags add to backup semantics,
// without which no folder opens.
bool FileInformationAt(const std::string& utf8Path, DWORD access, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
    const win::FileHandle file(CreateFileW(NativePath(utf8Path).c_str(), access,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    return file && GetFileInformationByHandle(file.Get(), &info);
}
#endif

} // namespace

fs::path NativePath(const std::string& utf8Path) {
#ifdef _WIN32
    return fs::path(WideFromUtf8(utf8Path));
#else
    return fs::path(utf8Path);
#endif
}

bool Utf8FromNative(const fs::path& path, std::string& out) {
#ifdef _WIN32
    return Utf8FromWide(path.native(), out);
#else
    out = path.native();
    return true;
#endif
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/' && joined.back() != kPathSeparator) {
        joined.push_back(kPathSeparator);
    }
    joined.append(name);
    return joined;
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
#ifdef _WIN32
    const std::wstring wideMode = WideFromUtf8(mode);
    return _wfopen(NativePath(utf8Path).c_str(), wideMode.c_str());
#else
    if (std::string_view(mode) != "rb") return std::fopen(utf8Path.c_str(), mode);
    struct stat info;
    const int fd = OpenForReading(utf8Path, LinkAtPath::Follow, info);
    if (fd < 0) return nullptr;
    // A block device is a disc read through its sectors; a FIFO or a
    // terminal could keep the reader waiting for ever.
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
        return nullptr;
    }
    ClearNonBlocking(fd);
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
#endif
}

bool IdentifyPath(const std::string& utf8Path, FileIdentity& identity) {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info;
    if (!FileInformationAt(utf8Path, 0, 0, info)) return false;
#else
    struct stat info;
    if (stat(utf8Path.c_str(), &info) != 0) return false;
#endif
    identity = IdentityOf(info);
    return true;
}

bool IdentifyFolder(const std::string& utf8Path, FileIdentity& identity) {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info;
    if (!FileInformationAt(utf8Path, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT, info)) return false;
    const DWORD attributes = info.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
#else
    struct stat info;
    if (lstat(utf8Path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
#endif
    identity = IdentityOf(info);
    return true;
}

bool IsLinkOrReparsePoint(const std::string& utf8Path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(NativePath(utf8Path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    struct stat info;
    return lstat(utf8Path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
#endif
}

std::string SpecialFileKind(const std::string& utf8Path) {
#ifdef _WIN32
    (void)utf8Path;
    return {};
#else
    struct stat info;
    if (stat(utf8Path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return {};
    return KindOfMode(info.st_mode);
#endif
}

namespace {

#ifdef _WIN32
using SmallFileHandle = HANDLE;
const SmallFileHandle kNoSmallFile = INVALID_HANDLE_VALUE;
#else
using SmallFileHandle = int;
const SmallFileHandle kNoSmallFile = -1;
#endif

// Opens a small file without waiting on a FIFO or device, and judges what
// was opened: out gets its size, or why it is not read (nothing stays open).
SmallFileHandle OpenSmallFile(const std::string& utf8Path, SmallFile& out) {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info;
    bool onDisk = false;
    win::FileHandle file = OpenForReading(utf8Path, LinkAtPath::Follow, info, onDisk);
    if (!file) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        out.result = missing ? SmallFileResult::Missing : SmallFileResult::Failed;
        out.error = missing ? std::make_error_code(std::errc::no_such_file_or_directory)
                            : std::error_code(static_cast<int>(error), std::system_category());
        return kNoSmallFile;
    }
    if (!onDisk) {
        out.result = SmallFileResult::NotAFile;
        out.kind = "a device";
        return kNoSmallFile;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        out.result = SmallFileResult::NotAFile;
        out.kind = "a folder";
        return kNoSmallFile;
    }
    out.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return file.Release();
#else
    struct stat info;
    const int fd = OpenForReading(utf8Path, LinkAtPath::Follow, info);
    if (fd < 0) {
        out.error = std::error_code(errno, std::generic_category());
        out.result = errno == ENOENT || errno == ENOTDIR ? SmallFileResult::Missing : SmallFileResult::Failed;
        return kNoSmallFile;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        out.result = SmallFileResult::NotAFile;
        out.kind = KindOfMode(info.st_mode);
        return kNoSmallFile;
    }
    out.size = static_cast<std::uint64_t>(info.st_size);
    ClearNonBlocking(fd);
    return fd;
#endif
}

// Bytes read into buffer, 0 at the end, -1 on a read error.
std::int64_t ReadSmallFileBlock(SmallFileHandle file, char* buffer, std::size_t size) {
#ifdef _WIN32
    DWORD got = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return got;
#else
    for (;;) {
        const ssize_t got = ::read(file, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
#endif
}

void CloseSmallFile(SmallFileHandle file) {
#ifdef _WIN32
    CloseHandle(file);
#else
    ::close(file);
#endif
}

// Reads the whole open file into text, in blocks up to one past the limit:
// a file that grows meanwhile is still refused.
void ReadSmallFileText(SmallFileHandle file, std::size_t maxBytes, SmallFile& out, std::string& text) {
    text.reserve(static_cast<std::size_t>(out.size));
    char block[64 * 1024];
    std::int64_t got = 0;
    while (text.size() <= maxBytes && (got = ReadSmallFileBlock(file, block, sizeof block)) > 0) {
        text.append(block, static_cast<std::size_t>(got));
    }
    if (got < 0) {
        text.clear();
        out.result = SmallFileResult::Failed;
        out.error = std::make_error_code(std::errc::io_error);
        return;
    }
    if (text.size() > maxBytes) {
        out.size = text.size();
        text.clear();
        out.result = SmallFileResult::TooLarge;
        return;
    }
    out.result = SmallFileResult::Read;
}

} // namespace

SmallFile ReadSmallFile(const std::string& utf8Path, std::size_t maxBytes, std::string& text) {
    text.clear();
    SmallFile out;
    const SmallFileHandle file = OpenSmallFile(utf8Path, out);
    if (file == kNoSmallFile) return out;
    if (out.size > maxBytes) {
        out.result = SmallFileResult::TooLarge;
    } else {
        ReadSmallFileText(file, maxBytes, out, text);
    }
    CloseSmallFile(file);
    return out;
}

std::FILE* CreateNewFile(const std::string& utf8Path, std::error_code& error) {
    error.clear();
#ifdef _WIN32
    int fd = -1;
    const errno_t opened = _wsopen_s(&fd, NativePath(utf8Path).c_str(),
                                     _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                                     _S_IREAD | _S_IWRITE);
    if (opened != 0) {
        error.assign(opened, std::generic_category());
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        error.assign(errno, std::generic_category());
        _close(fd);
    }
#else
    const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error.assign(errno, std::generic_category());
        ::close(fd);
    }
#endif
    if (file == nullptr) RemoveFileQuietly(utf8Path);
    return file;
}

bool SeekFile(std::FILE* file, std::uint64_t position) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(position), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

std::size_t ReadFileAt(std::FILE* file, std::uint64_t position, void* out, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t total = 0;
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE) return 0;
    while (total < count) {
        const std::uint64_t at = position + total;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - total, 1u << 30));
        DWORD got = 0;
        // A read from the end on is a failure with ERROR_HANDLE_EOF: the end.
        if (!ReadFile(handle, bytes + total, wanted, &got, &where) || got == 0) break;
        total += got;
    }
#else
    const int fd = fileno(file);
    while (total < count) {
        const ssize_t got = ::pread(fd, bytes + total, count - total, static_cast<off_t>(position + total));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
#endif
    return total;
}

bool FileLength(std::FILE* file, std::uint64_t& length) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return false;
    const __int64 end = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
#endif
    if (end < 0) return false;
    length = static_cast<std::uint64_t>(end);
    return true;
}

FolderStatus MakeFolder(const std::string& utf8Path) {
    std::error_code error;
    return MakeFolder(utf8Path, error);
}

FolderStatus MakeFolder(const std::string& utf8Path, std::error_code& error) {
    const fs::path path = NativePath(utf8Path);
    if (fs::create_directory(path, error)) return FolderStatus::Created;
    if (!error && fs::is_directory(path, error)) return FolderStatus::Existed;
    // create_directory reports no error for a file in the way.
    if (!error) error = std::make_error_code(std::errc::file_exists);
    return FolderStatus::Failed;
}

bool IsFolder(const std::string& utf8Path) {
    std::error_code error;
    return fs::is_directory(NativePath(utf8Path), error);
}

bool IsFolder(const std::string& utf8Path, std::error_code& error) {
    const fs::file_status status = fs::status(NativePath(utf8Path), error);
    if (status.type() == fs::file_type::directory) return true;
    if (!error) {
        error = std::make_error_code(status.type() == fs::file_type::not_found ? std::errc::no_such_file_or_directory
                                                                              : std::errc::not_a_directory);
    }
    return false;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    std::error_code error;
    return ReplaceFile(from, to, error);
}

bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& error) {
    error.clear();
    fs::rename(NativePath(from), NativePath(to), error);
#ifdef _WIN32
    // Windows refuses to replace a file for a moment while someone else
    // replaces or reads it (another import into the same folder, a virus
    // scanner): wait a little and try again.
    // A folder in the way stays in the way.
    for (int attempt = 0; error == std::errc::permission_denied && !IsFolder(to) && attempt < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        error.clear();
        fs::rename(NativePath(from), NativePath(to), error);
    }
#endif
    return !error;
}

void RemoveFileQuietly(const std::string& utf8Path) {
    std::error_code error;
    fs::remove(NativePath(utf8Path), error);
}

} // namespace quarrow
