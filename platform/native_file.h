#pragma once
// The few file-system calls the extraction needs, on UTF-8 paths. Only this
// file knows how a platform spells a path.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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

// fopen on a UTF-8 path; null on failure.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode);
// Creates a new file for binary writing, failing where anything already is
// under that name, a link included (which is never followed): O_EXCL on
// POSIX, CREATE_NEW on Windows. On failure, taken says whether the name was
// in use (another name may do) rather than the folder refusing the file.
std::FILE* CreateNewFile(const std::string& utf8Path, bool& taken);
// Positions a stream anywhere in a file larger than 2 GiB. True on success.
bool SeekFile(std::FILE* file, std::uint64_t position);
// The length of an open file, also beyond 2 GiB; leaves the position at its
// end. False when it cannot be told.
bool FileLength(std::FILE* file, std::uint64_t& length);

enum class FolderStatus { Created, Existed, Failed };
// Creates one folder; an existing folder is reused, an existing file is a failure.
FolderStatus MakeFolder(const std::string& utf8Path);
bool IsFolder(const std::string& utf8Path);

// Moves from over to, replacing a file that is there.
bool ReplaceFile(const std::string& from, const std::string& to);
void RemoveFileQuietly(const std::string& utf8Path);

} // namespace quarrow
