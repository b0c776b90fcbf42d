/*
 * Builds the failure text from a result code, the space figures and the destination's refusal, if
 * there was one.
 */
#include "import_failure.h"

#include <cstdio>

namespace quarrow {

std::string DescribeSize(std::uint64_t bytes) {
    // The largest 64-bit size gives 49 characters, so the text is never cut.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MiB (%llu bytes)", static_cast<double>(bytes) / (1024.0 * 1024.0),
                  static_cast<unsigned long long>(bytes));
    return text;
}

std::string DescribeFailure(ExtractResult result, const ImportReport& report) {
    std::string text = ExtractResultMessage(result);
    if (result == ExtractNoRoom) {
        text += ": the import needs " + DescribeSize(report.bytesNeeded) + ", " + DescribeSize(report.bytesFree) +
                " is free";
    }
    return text;
}

std::string DescribeOutputFailure(const OutputFailure& failure) {
    return (failure.folder ? "cannot create the folder '" : "cannot write '") + failure.path +
           "': " + failure.error.message();
}

std::string DescribeImportFailure(ExtractResult result, const ImportReport& report,
                                  const OutputFailure* outputFailure) {
    // A refusal alone is not enough: if a read failed first and a write was refused later, the
    // result is still the read failure, and the text must match it.
    const bool refused = outputFailure != nullptr && (result == ExtractFolderFailed || result == ExtractWriteFailed);
    return refused ? DescribeOutputFailure(*outputFailure) : DescribeFailure(result, report);
}

} // namespace quarrow
