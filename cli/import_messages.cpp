#include "import_messages.h"

#include <cstdio>

namespace quarrow::cli {

std::string DescribeSize(std::uint64_t bytes) {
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

std::string DescribeSkip(const SkippedEntry& entry) {
    return "skipped " + entry.path + ": " + SkipReasonText(entry.reason);
}

} // namespace quarrow::cli
