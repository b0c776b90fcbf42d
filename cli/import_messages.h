#pragma once
// The texts the command line prints about an import.

#include <cstdint>
#include <string>

#include "import_job.h"

namespace quarrow::cli {

// "1.5 MiB (1572864 bytes)": readable, and exact where two figures are close.
std::string DescribeSize(std::uint64_t bytes);

// Why the import failed, with the room check's figures when it did not fit.
std::string DescribeFailure(ExtractResult result, const ImportReport& report);

// "skipped data/LINK: not a regular file or folder"
std::string DescribeSkip(const SkippedEntry& entry);

} // namespace quarrow::cli
