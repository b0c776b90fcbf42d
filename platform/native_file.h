#pragma once
// The few file-system calls the extraction needs, on UTF-8 paths. Only this
// file knows how a platform spells a path.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace quarrow {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

std::filesystem::path NativePath(const std::string& utf8Path);
// False when the native name has no UTF-8 spelling (a lone surrogate).
bool Utf8FromNative(const std::filesystem::path& path, std::string& out);

// folder + separator + name; folder "" gives name.
std::string JoinPath(std::string_view folder, std::string_view name);

// fopen on a UTF-8 path; null on failure. For reading ("rb") outside
// Windows, only a regular file or a block device is opened, and the open
// never waits on a FIFO or a terminal: the type is that of what was opened.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode);

// What tells one file or folder from every other on the machine, however it
// is reached: device and inode, or volume serial and file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const {
        return std::hash<std::uint64_t>()(id.index) ^ (std::hash<std::uint64_t>()(id.volume) << 1);
    }
};
// The identity of what utf8Path names, links followed. False when it cannot be learnt.
bool IdentifyPath(const std::string& utf8Path, FileIdentity& identity);
// The identity of the real folder at utf8Path, which is not followed if it
// is a link (or a junction). False when it cannot be read or is no folder.
bool IdentifyFolder(const std::string& utf8Path, FileIdentity& identity);

// True when utf8Path is itself a symbolic link, or on Windows any reparse
// point (a junction or mount point too).
bool IsLinkOrReparsePoint(const std::string& utf8Path);

// What stands at utf8Path when it is neither a regular file nor a folder,
// for messages ("a FIFO", "a socket", "a device"); links followed. Empty for
// a file, a folder or nothing at all.
std::string SpecialFileKind(const std::string& utf8Path);
// SpecialFileKind of a block device: a disc drive's, read as an image.
inline constexpr char kBlockDeviceKind[] = "a block device";

enum class SmallFileResult {
    Read,     // text holds the whole file
    Missing,  // nothing there (error tells why)
    NotAFile, // a folder, FIFO, socket or device: kind says which
    TooLarge, // larger than the limit: size tells how large; nothing read
    Failed,   // there, but it could not be opened or read (error tells why)
};
struct SmallFile {
    SmallFileResult result = SmallFileResult::Failed;
    std::string kind;        // for NotAFile
    std::uint64_t size = 0;  // the file's size as the open file gives it
    std::error_code error;   // for Missing and Failed
};
// Reads a whole regular file of at most maxBytes. The file is opened once,
// without waiting on a FIFO or device, and judged by what was opened: its
// type, then its size, before a byte is read.
SmallFile ReadSmallFile(const std::string& utf8Path, std::size_t maxBytes, std::string& text);
// Creates a new file for binary writing, failing where anything already is
// under that name, a link included (which is never followed): O_EXCL on
// POSIX, CREATE_NEW on Windows. On failure, taken says whether the name was
// in use (another name may do) rather than the folder refusing the file.
std::FILE* CreateNewFile(const std::string& utf8Path, std::error_code& error);
// Positions a stream anywhere in a file larger than 2 GiB. True on success.
bool SeekFile(std::FILE* file, std::uint64_t position);
// Reads up to count bytes from position on, past the stream's buffer: one
// system call for a large block, where fread would split it around its own
// small buffer and copy part of it twice. Fewer than count at the file's
// end or on a read error. Whoever reads the stream itself next seeks first
// (SeekFile), as every reader here does.
std::size_t ReadFileAt(std::FILE* file, std::uint64_t position, void* out, std::size_t count);
// The length of an open file, also beyond 2 GiB; leaves the position at its
// end. False when it cannot be told.
bool FileLength(std::FILE* file, std::uint64_t& length);

enum class FolderStatus { Created, Existed, Failed };
// Creates one folder; an existing folder is reused, an existing file is a failure.
FolderStatus MakeFolder(const std::string& utf8Path);
// The same, with the system's reason for a failure in error.
FolderStatus MakeFolder(const std::string& utf8Path, std::error_code& error);
bool IsFolder(const std::string& utf8Path);
// The same; when it is not, the system's reason in error ("Not a
// directory" for a file, "No such file or directory").
bool IsFolder(const std::string& utf8Path, std::error_code& error);

// Moves from over to, replacing a file that is there.
bool ReplaceFile(const std::string& from, const std::string& to);
bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& error);
void RemoveFileQuietly(const std::string& utf8Path);

} // namespace quarrow
