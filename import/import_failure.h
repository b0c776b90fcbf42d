#pragma once
// Why an import failed, in the words both front ends show: the command line
// prints them, the dialog shows them over a failed row.

#include <cstdint>
#include <string>

#include "import_job.h"

namespace quarrow {

// "1.5 MiB (1572864 bytes)": readable, and exact where two figures are close.
std::string DescribeSize(std::uint64_t bytes);

// Why the import failed, with the space check's figures when it did not fit.
std::string DescribeFailure(ExtractResult result, const ImportReport& report);

// Where the destination refused and why, in the system's words, as cp
// says it: "cannot create the folder 'ro/DATA': Read-only file system".
std::string DescribeOutputFailure(const OutputFailure& failure);

// The whole reason: where the destination refused, when it did and the
// result says so, else DescribeFailure. outputFailure: the first refusal,
// or null.
std::string DescribeImportFailure(ExtractResult result, const ImportReport& report,
                                  const OutputFailure* outputFailure);

} // namespace quarrow
