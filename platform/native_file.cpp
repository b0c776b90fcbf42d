#include "native_file.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "utf8.h"

namespace quarrow {

namespace fs = std::filesystem;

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
    return std::fopen(utf8Path.c_str(), mode);
#endif
}

std::FILE* CreateNewFile(const std::string& utf8Path, bool& taken) {
    taken = false;
#ifdef _WIN32
    int fd = -1;
    const errno_t error = _wsopen_s(&fd, NativePath(utf8Path).c_str(),
                                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                                    _S_IREAD | _S_IWRITE);
    if (error != 0) {
        taken = error == EEXIST;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
#else
    const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        taken = errno == EEXIST;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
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
    const fs::path path = NativePath(utf8Path);
    if (fs::create_directory(path, error)) return FolderStatus::Created;
    if (!error && fs::is_directory(path, error)) return FolderStatus::Existed;
    return FolderStatus::Failed;
}

bool IsFolder(const std::string& utf8Path) {
    std::error_code error;
    return fs::is_directory(NativePath(utf8Path), error);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    std::error_code error;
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
