#pragma once
// Copying a folder tree from a disc through the file system.

#include <string>

#include "iso_extract.h"
#include "progress_reporter.h"

namespace quarrow {

// Copies source (UTF-8) with all its sub-folders into destination, which is
// created or reused; files of the same name are replaced, each only once it
// is complete. Every file is tried; the result is the first failure, or
// ExtractOk. A missing source leaves destination empty and counts as done.
ExtractResult CopyFolder(const std::string& source, const std::string& destination, ProgressReporter& progress);

// Sum of the sizes of the files below folder; 0 when it cannot be read.
std::uint64_t FolderSize(const std::string& folder);

} // namespace quarrow
