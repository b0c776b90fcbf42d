#pragma once
// Extraction of an ISO 9660 file system into a folder.

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

#include "file_reader.h"
#include "progress.h"

namespace quarrow {

// The outcome of an extraction. The first failure met is kept; the walk
// still extracts everything it can after a failure from ExtractFolderFailed
// on.
enum ExtractResult : int {
    ExtractOk = 0,
    ExtractCannotOpen = 2,
    ExtractNotPrimaryVolume = 3,
    ExtractBadIdentifier = 4,
    ExtractFolderFailed = 5,   // a folder could not be created
    ExtractWriteFailed = 6,    // an output file could not be opened, written or put in place
    ExtractImageTruncated = 7, // the image ends before data or records it lists
    ExtractBadDirectory = 8,   // a malformed record, a loop or nesting too deep
    ExtractStopped = 9,        // the caller asked the extraction to stop
    ExtractReadFailed = 10,    // a source file or folder of a folder copy, or a file's data in an image, could not be read
    ExtractNoRoom = 11,        // the destination has too little free space; nothing was written
    ExtractNothingToImport = 12, // the source holds no file in DATA or FMV; nothing was written
    ExtractDestinationInSource = 13, // the destination is or lies inside the source; nothing was written
    ExtractSectorDamaged = 14, // a sector a file or directory needs is damaged beyond what its codes mend
    ExtractFolderInTheWay = 15, // a folder stands where a file is to be put
    ExtractDestinationLink = 16, // DATA or FMV in the destination is a link elsewhere; nothing was written
    ExtractDescriptorCut = 17, // the image ends inside or before its volume descriptor (sector 16)
    ExtractPackedDamaged = 18, // an ECM image does not unpack to what its checksum holds; nothing was written
    ExtractCompressedFileBad = 19, // a file stored compressed (zisofs) cannot be inflated; it was not written
};

// A short English sentence for the command line and logs of callers.
const char* ExtractResultMessage(ExtractResult result);

// Decides for each candidate path (".\DATA\CRED1.PCX;1", backslashes, version
// suffix still on) whether it is created or extracted.
using PathFilter = std::function<bool(std::string path)>;

// What a report of sector checks is about.
enum class FindingsOf : std::uint8_t {
    File,        // a file: written from mended sectors, or refused for a damaged one
    Directories, // the directory records read since the last file
    Descriptor,  // the primary volume descriptor: when damaged, nothing is written
    Listing,     // a file or folder refused unread: the sector of its record is damaged
};

// The sector checks of one file written or refused, of the image's
// directories or of its descriptor, when any sector was not intact.
struct SectorFindings {
    std::string path; // relative to the destination, like Progress::currentName; empty for directories and descriptor
    SectorChecks checks;
    FindingsOf of = FindingsOf::File;
};

// Where the destination refused a write, and the system's reason: what
// ExtractFolderFailed and ExtractWriteFailed leave out.
struct OutputFailure {
    std::string path; // the folder or file, as the destination joined with its relative path
    bool folder = false;
    std::error_code error;
};

struct ExtractOptions {
    // Folder that stands for the image's root directory (UTF-8).
    std::string destination = ".";
    // Called when each file starts, at most every 100 ms while data is copied,
    // and once at the end. Setting it costs one extra walk of the directories
    // to learn the total, so the filter is then asked twice per entry.
    ProgressCallback progress;
    // Polled between chunks and records; true ends the extraction with
    // ExtractStopped, leaving no partial file behind.
    std::function<bool()> stopRequested;
    // Check every sector of a raw image against its own error codes as it
    // is read: files are written from mended sectors where the parity can
    // mend them, and a file or directory with a sector beyond mending fails
    // with ExtractSectorDamaged, leaving no partial file. Plain images have
    // no codes and are read as they are.
    bool checkSectors = false;
    // Called with every file (and the directories and descriptor) whose
    // sectors were mended or found damaged, and with every file and folder
    // refused because the record that lists it is damaged.
    std::function<void(const SectorFindings&)> sectorFindings;
    // Read a file already at a target of the same size beside the source
    // and leave it as it is when every byte is equal, instead of writing it
    // again (the command line; the dialog always writes). A file with a
    // sector beyond mending is never taken as equal; one that differs is
    // replaced as any other.
    bool keepEqualFiles = false;
    // Called with each file put in place, relative to the destination:
    // written true when it was written, false when it was found equal.
    std::function<void(const std::string& path, bool written)> filePlaced;
    // Called with every file refused for its compression (zisofs): its path
    // relative to the destination and why, in words. Nothing is written for it.
    std::function<void(const std::string& path, const std::string& why)> refusedFiles;
    // Called with each wanted record passed over as no file, a Rock Ridge
    // symbolic link or device, named as the image names it: "FMV/LINK.;1".
    std::function<void(const std::string&)> notAFile;
    // Called for each folder that cannot be made and each file that cannot
    // be written into the destination.
    std::function<void(const OutputFailure&)> outputFailed;
};

// Opens the image at imagePath (UTF-8; raw Mode 1, raw Mode 2 Form 1 or plain
// 2048-byte sectors) and extracts what filter accepts.
ExtractResult ExtractImage(const std::string& imagePath, PathFilter filter,
                           const ExtractOptions& options = {});

// Checks the primary volume descriptor and walks the directory tree.
ExtractResult ExtractTree(FileReader& reader, PathFilter filter, const ExtractOptions& options = {});

// Copies size bytes of file data at logical offset to outputPath (UTF-8),
// replacing the file only once every byte is written.
ExtractResult ExtractFile(FileReader& reader, std::uint32_t offset, std::uint32_t size,
                          const std::string& outputPath);

} // namespace quarrow
