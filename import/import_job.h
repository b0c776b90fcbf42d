#pragma once
// The two imports, shared by the dialog's workers and the command line.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data_track.h"
#include "folder_walk.h"
#include "iso_extract.h"
#include "wanted_path.h"

namespace quarrow {

// What an import tells its caller beyond the result.
struct ImportReport {
    // The space check's figures, set once the import has planned what it
    // writes; with ExtractNoRoom, bytesNeeded is more than bytesFree.
    std::uint64_t bytesNeeded = 0;
    std::uint64_t bytesFree = 0;
    // A checked image import: the sectors its checks judged.
    SectorTally sectors;
    // Called for each entry of a disc or folder that the copy passes over.
    std::function<void(const SkippedEntry&)> skipped;
};

// Each import first learns what it will write. It fails before writing
// anything with ExtractNothingToImport when DATA and FMV hold no file, with
// ExtractNoRoom when the destination cannot hold them, with
// ExtractDestinationLink when DATA or FMV there is a link or junction, and
// (disc only) with ExtractDestinationInSource when a destination folder is or
// lies inside a source folder. A destination folder that a bind mount shows
// inside the source is passed over as a folder copied before.

// Extracts DATA and FMV from a disc image into options.destination.
ExtractResult ImportImage(const std::string& imagePath, const ExtractOptions& options);
ExtractResult ImportImage(const std::string& imagePath, const ExtractOptions& options, ImportReport& report);
// The same from the data track FindDataTrack gave: a caller that has
// already found and reported it spares the image a second search.
ExtractResult ImportTrack(const DataTrack& track, const ExtractOptions& options, ImportReport& report);

// Copies DATA and then FMV from the root of a game disc ("D:\" or a mount
// point, or a folder that holds a copy of one) into options.destination.
// DATA and FMV are found in the root whatever their letter case, and
// written, with everything below them, under upper-case names.
ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options);
ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options, ImportReport& report);

// A file an import writes, as its plan lists it.
struct PlannedFile {
    std::string relativePath; // below the destination, native separator: DATA/SUB/MAP.DAT
    std::uint64_t size = 0;   // as the image's records or the folder's listing give it
};

// What ImportImage and ImportDisc would write, in the order they write it,
// from the image's directory walk or the disc's folder listing alone: no
// file's contents are read and nothing is written. The result is what the
// plan met: ExtractOk; for an image ExtractCannotOpen,
// ExtractDescriptorCut, ExtractNotPrimaryVolume, ExtractBadIdentifier, or the first problem of its
// directories; for a disc ExtractReadFailed when the root or a folder below
// cannot be listed. files holds what could be listed.
ExtractResult ListImageImport(const std::string& imagePath, std::vector<PlannedFile>& files);
ExtractResult ListDiscImport(const std::string& discRoot, std::vector<PlannedFile>& files);

// The folder name (DATA or FMV) of a disc root as the disc import finds it:
// a real folder in any letter case, the exact spelling first; empty when the
// root holds none or cannot be read.
std::string FindDiscFolder(const std::string& discRoot, const char* name);

// The first of DATA and FMV in destination that is a link or a junction,
// never looked through; null when neither is. An import refuses to write
// through one: the files would land outside the destination.
const char* LinkedImportedFolder(const std::string& destination);

// The disc import with another way to open the source files (for tests).
ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options, ImportReport& report,
                         const InputOpener& open);

} // namespace quarrow
