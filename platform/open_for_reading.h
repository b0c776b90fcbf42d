#pragma once
// The one open for reading behind ReadSmallFile, OpenInputFile and, outside
// Windows, OpenFile: it never waits on a FIFO's writer or a device, and
// tells what it opened, so the caller judges the file by what is open
// rather than by its name.

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "handles.h"
#else
#include <sys/stat.h>
#endif

namespace quarrow {

enum class LinkAtPath {
    Follow, // what a link points at is opened
    Refuse, // a link is never followed: a folder's copy reads only what it lists
};

#ifdef _WIN32
// Empty (GetLastError set) when the open fails. onDisk is false for a
// device or pipe, whose info is then not read. Follow also opens a folder,
// so that it can be named, and lets others go on writing the file (a store
// client keeps its settings open); Refuse opens a reparse point itself and
// lets nobody write the file while it is read, so a copy sees one version.
win::FileHandle OpenForReading(const std::string& utf8Path, LinkAtPath links, BY_HANDLE_FILE_INFORMATION& info,
                               bool& onDisk);
#else
// -1 (errno set; ELOOP for a link refused) when the open fails. The open
// does not block; reads of a regular file should (ClearNonBlocking).
int OpenForReading(const std::string& utf8Path, LinkAtPath links, struct stat& info);
void ClearNonBlocking(int fd);
#endif

} // namespace quarrow
