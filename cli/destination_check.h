#pragma once
// Whether a destination already holds what an import from the first source
// found would write there: by names and sizes alone, from the source's own
// listing and the destination's, without reading any file's contents.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import_job.h"
#include "sources.h"

namespace quarrow::cli {

enum class DestinationState {
    NotAFolder,  // the destination is missing or not a folder
    Empty,       // neither DATA nor FMV is there
    Link,        // DATA, FMV or a folder below them is a link, never looked through
    NotCompared, // DATA or FMV is there, but no source could be listed
    Complete,    // every file the source lists, each with its listed size
    Incomplete,  // files missing or of another size
};

struct DifferingFile {
    std::string path;        // "/" between levels: DATA/SUB/MAP.DAT
    std::uint64_t size = 0;  // in the destination
    std::uint64_t listed = 0; // as the source lists it
};

struct DestinationCheck {
    DestinationState state = DestinationState::NotAFolder;
    std::string notAFolder;             // with NotAFolder, the system's reason: "Not a directory"
    std::string link;                   // with Link, the first link met: "DATA", "DATA/SUB"
    std::optional<SourceId> firstSource; // the first source found, compared with when Complete or Incomplete
    std::string sourcePath;             // its image or disc root
    ExtractResult listing = ExtractOk;  // what listing the source met; NotCompared says why
    std::uint64_t files = 0;            // files the source lists
    std::vector<std::string> missing;   // in the import's order, "/" between levels
    std::vector<DifferingFile> differing;
};

// Looks at destination (UTF-8) against the first found source of reports.
DestinationCheck CheckDestination(const std::string& destination, const std::vector<SourceReport>& reports);

} // namespace quarrow::cli
