/*
 * Opens a path and takes its metadata from the open handle or descriptor, so a rename in between
 * cannot mix two files; judging the type is left to the caller.
 */
#include "open_for_reading.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "native_file.h"

namespace quarrow {

#ifdef _WIN32

win::FileHandle OpenForReading(const std::string& utf8Path, LinkAtPath links, BY_HANDLE_FILE_INFORMATION& info,
                               bool& onDisk) {
    const bool follow = links == LinkAtPath::Follow;
    const DWORD share = follow ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
    // CreateFileW opens a folder only with backup semantics.
    const DWORD flags =
        FILE_FLAG_SEQUENTIAL_SCAN | (follow ? FILE_FLAG_BACKUP_SEMANTICS : FILE_FLAG_OPEN_REPARSE_POINT);
    win::FileHandle file(
        CreateFileW(NativePath(utf8Path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr));
    onDisk = file && GetFileType(file.Get()) == FILE_TYPE_DISK && GetFileInformationByHandle(file.Get(), &info);
    return file;
}

#else

int OpenForReading(const std::string& utf8Path, LinkAtPath links, struct stat& info) {
    const int noFollow = links == LinkAtPath::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0) {
        // close may overwrite errno, so fstat's reason is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void ClearNonBlocking(int fd) {
    // F_SETFL replaces all the status flags, so the current ones are read and put back without
    // O_NONBLOCK.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

#endif

} // namespace quarrow
