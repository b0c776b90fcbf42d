#pragma once
// Reading a source folder (a disc, or a copy of one) without ever following a
// link or opening anything but a regular file. Only this file knows how a
// platform lists folders, tells files apart and opens them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarrow {

enum class SourceKind {
    File,   // a regular file
    Folder, // a real folder, not a link or junction to one
    Other,  // a link, FIFO, device, socket or reparse point: never opened
};

struct SourceListing {
    std::string name; // UTF-8
    SourceKind kind = SourceKind::Other;
    std::uint64_t size = 0; // for files
};

// Lists folder (UTF-8) in no particular order. False when the folder cannot
// be opened or its listing fails part way; entries then holds what was read.
bool ListSourceFolder(const std::string& folder, std::vector<SourceListing>& entries);

// What tells one folder from every other on the machine, however it is
// reached: device and inode, or volume serial and file index.
struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FolderIdentity&) const = default;
};
struct FolderIdentityHash {
    std::size_t operator()(const FolderIdentity& id) const {
        return std::hash<std::uint64_t>()(id.index) ^ (std::hash<std::uint64_t>()(id.volume) << 1);
    }
};

// The identity of the real folder at path, which is not followed if it is a
// link. False when it cannot be read or is no folder.
bool IdentifyFolder(const std::string& path, FolderIdentity& identity);

// One source file open for reading.
class SourceStream {
public:
    virtual ~SourceStream() = default;
    // Bytes read into buffer, 0 at the end, -1 on a read error.
    virtual std::int64_t Read(void* buffer, std::size_t size) = 0;
    // The open file's descriptor, for a copy the kernel makes itself; -1
    // where there is none. Reading through it moves the stream on.
    virtual int Descriptor() const { return -1; }
};

enum class SourceOpen { Opened, NotAFile, Failed };

// Opens the regular file at path without following a link and without
// blocking on a FIFO or device; anything else gives NotAFile.
std::unique_ptr<SourceStream> OpenSourceFile(const std::string& path, SourceOpen& status);

// How a folder copy opens its files; tests put in one that fails.
using SourceOpener = std::function<std::unique_ptr<SourceStream>(const std::string& path, SourceOpen& status)>;

} // namespace quarrow
