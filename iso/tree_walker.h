#pragma once
// The depth-first walk of an ISO 9660 directory tree, with every guard a
// hostile image needs. Extraction and listing are visitors of it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_reader.h"
#include "first_failure.h"
#include "iso_extract.h"
#include "iso_records.h"
#include "zisofs.h"

namespace quarrow {

inline constexpr int kMaxDirectoryDepth = 64;

// One run of a file's data in the logical byte space.
struct FileExtent {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct TreeEntry {
    std::string path;         // filter form: ".\DATA\CRED1.PCX;1"
    std::string relativePath; // output form below the destination: DATA/CRED1.PCX (native separator)
    bool isDirectory = false;
    std::uint32_t offset = 0; // logical offset of the file data (its first extent) or the directory's records
    std::uint32_t size = 0;   // Data Length; for a file of several extents, their sum
    // A file stored compressed (its record's ZF entry): its extents hold the
    // zisofs data, and the file written is zisofs->size bytes.
    std::optional<ZisofsEntry> zisofs;
    // A file's data in order: one extent, or one for each record of a file
    // recorded in several. Empty for directories.
    std::vector<FileExtent> extents;
    int depth = 1;            // 1 for entries of the root directory
    // Why the entry cannot be taken even if wanted (ExtractOk when it can):
    // ExtractImageTruncated for an extent out of reach, ExtractBadDirectory
    // for a directory that loops back or nests too deep, or for a file whose
    // records of further extents break off or whose System Use field is
    // malformed, ExtractCompressedFileBad for a ZF entry that is not zisofs.
    ExtractResult problem = ExtractOk;
    // The record (or one of a file's records) lies in a sector that failed
    // its error codes: what it says may be wrong. Only a checking reader
    // finds such sectors. The walk never enters such a directory.
    bool recordDamaged = false;
    // A Rock Ridge symbolic link or device: only passed over, never offered.
    bool notAFile = false;

    // The size of the file as written: inflated where it is stored compressed.
    std::uint32_t WrittenSize() const { return zisofs ? zisofs->size : size; }
};

enum class WalkStep {
    Skip, // leave the entry alone; nothing below a directory is offered
    Take, // the entry is wanted; what a directory holds is offered next
    Stop, // end the walk now with ExtractStopped
};

using TreeVisitor = std::function<WalkStep(const TreeEntry&)>;

// Told of each record the walk passes over in a directory it offers: a name
// that is unsafe or that an earlier record of its directory gave, or a
// symbolic link or device (notAFile). Such a record is never offered, and
// nothing below such a directory is walked. path holds the identifier as
// recorded; relativePath is empty but for a link or device.
using PassedOverVisitor = std::function<void(const TreeEntry&)>;

// "DATA/CRED1.PCX;1" from ".\DATA\CRED1.PCX;1": the entry as the image
// names it, "/" between levels; folders end in "/".
std::string ListedPath(const TreeEntry& entry);

// With Rock Ridge (an SP entry on the root's "." record), a record with a
// CL entry is the folder it names, walked at that place with the guards of
// any folder, and the relocated folder (RE) is passed over where it lies;
// symbolic links and devices (SL, PN) are passed over. A file of size 0
// has no extent, wherever its record points.
//
// Checks the primary volume descriptor, then offers every record with a safe
// name to visit in disc order. A record whose output name an earlier record
// of its directory already gave (compared as NameKey does) is passed over:
// the first one wins, as the highest version comes first on a disc.
// Returns ExtractDescriptorCut where the image ends inside or before the
// descriptor, ExtractNotPrimaryVolume or ExtractBadIdentifier for a bad
// one, otherwise the first problem met below what was taken: a taken
// entry's problem, a damaged record (ExtractBadDirectory), or records past
// the end of the image (ExtractImageTruncated). The walk goes on after
// problems.
//
// Every walk of one image meets the same records in the same order, whatever
// the visitor answers: a skipped directory is still walked, unseen, so that
// the guards against loops and shared sectors decide the same way in a walk
// that totals sizes and in the walk that extracts.
ExtractResult WalkTree(FileReader& reader, const TreeVisitor& visit);

// The same, noting each problem in failures the moment it is met, so that a
// visitor noting failures of its own in the same place keeps their order.
// Returns the first failure noted there (or ExtractNotPrimaryVolume,
// ExtractBadIdentifier, ExtractStopped).
ExtractResult WalkTree(FileReader& reader, const TreeVisitor& visit, FirstFailure& failures);

// Reads the primary volume descriptor (logical sector 16) into descriptor
// (kLogicalSectorSize bytes); false when the image ends inside or before it.
bool ReadVolumeDescriptor(FileReader& reader, unsigned char* descriptor);

// The results that say there is no volume to walk: a descriptor cut short,
// not primary, or not ISO 9660.
bool NoVolumeToWalk(ExtractResult result);

// The walk of a volume whose primary descriptor the caller has read: the
// descriptor's sector is not read again.
ExtractResult WalkVolume(FileReader& reader, const PrimaryVolume& volume, const TreeVisitor& visit,
                         FirstFailure& failures, const PassedOverVisitor& passedOver = {});

} // namespace quarrow
