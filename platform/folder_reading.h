#pragma once
// Reading a folder tree (a disc, or a copy of one) without ever following a
// link or opening anything but a regular file: its listings and its files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarrow {

enum class EntryKind {
    File,   // a regular file
    Folder, // a real folder, not a link or junction to one
    Other,  // a link, FIFO, device, socket or reparse point: never opened
};

struct ListedEntry {
    std::string name; // UTF-8
    EntryKind kind = EntryKind::Other;
    std::uint64_t size = 0; // for files
};

// Lists folder (UTF-8) in no particular order. False when the folder cannot
// be opened or its listing fails part way; entries then holds what was read.
bool ListFolder(const std::string& folder, std::vector<ListedEntry>& entries);

// One file of the tree, open for reading.
class InputFile {
public:
    virtual ~InputFile() = default;
    // Bytes read into buffer, 0 at the end, -1 on a read error.
    virtual std::int64_t Read(void* buffer, std::size_t size) = 0;
    // The open file's descriptor, for a copy the kernel makes itself; -1
    // where there is none. Reading through it moves the file on.
    virtual int Descriptor() const { return -1; }
};

enum class InputOpen { Opened, NotAFile, Failed };

// Opens the regular file at path without following a link and without
// blocking on a FIFO or device; anything else gives NotAFile.
std::unique_ptr<InputFile> OpenInputFile(const std::string& path, InputOpen& status);

// How a folder copy opens its files; tests put in one that fails.
using InputOpener = std::function<std::unique_ptr<InputFile>(const std::string& path, InputOpen& status)>;

} // namespace quarrow
