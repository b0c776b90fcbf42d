#pragma once
// The depth-first walk of an ISO 9660 directory tree, with every guard a
// hostile image needs. Extraction and listing are visitors of it.

#include <cstdint>
#include <functional>
#include <string>

#include "file_reader.h"
#include "first_failure.h"
#include "iso_extract.h"

namespace quarrow {

inline constexpr int kMaxDirectoryDepth = 64;

struct TreeEntry {
    std::string path;         // filter form: ".\DATA\CRED1.PCX;1"
    std::string relativePath; // output form below the destination: DATA/CRED1.PCX (native separator)
    bool isDirectory = false;
    std::uint32_t offset = 0; // logical offset of the file data or the directory's records
    std::uint32_t size = 0;   // Data Length
    int depth = 1;            // 1 for entries of the root directory
    // Why the entry cannot be taken even if wanted (ExtractOk when it can):
    // ExtractImageTruncated for an extent out of reach, ExtractBadDirectory
    // for a directory that loops back or nests too deep.
    ExtractResult problem = ExtractOk;
};

enum class WalkStep {
    Skip, // leave the entry (and a directory's contents) alone
    Take, // the entry is wanted; a directory is walked into
    Stop, // end the walk now with ExtractStopped
};

using TreeVisitor = std::function<WalkStep(const TreeEntry&)>;

// Checks the primary volume descriptor, then offers every record with a safe
// name to visit in disc order. Returns 3 or 4 for a bad descriptor, otherwise
// the first problem met: a taken entry's problem, a damaged record (8), or
// records past the end of the image (7). The walk goes on after problems.
ExtractResult WalkTree(FileReader& reader, const TreeVisitor& visit);

// The same, noting each problem in failures the moment it is met, so that a
// visitor noting failures of its own in the same place keeps their order.
// Returns the first failure noted there (or 3, 4, ExtractStopped).
ExtractResult WalkTree(FileReader& reader, const TreeVisitor& visit, FirstFailure& failures);

} // namespace quarrow
