#include "import_messages.h"

namespace quarrow::cli {

const char* DescribeSectorFault(SectorFault fault) {
    switch (fault) {
    case SectorFault::None: break;
    case SectorFault::Codes: return "its error codes cannot mend it";
    case SectorFault::Address: return "its header names another sector";
    case SectorFault::Mode: return "its header gives another sector mode";
    case SectorFault::Incomplete: return "the image ends inside it";
    case SectorFault::Unpacked: return "the packed block that holds it does not match its CRC";
    case SectorFault::Missing: return "the image ends before it";
    }
    return "it is damaged";
}

namespace {

std::string Sectors(std::uint32_t count) {
    return std::to_string(count) + (count == 1 ? " sector" : " sectors");
}

} // namespace

std::string DescribeSectorFindings(const SectorFindings& findings) {
    const SectorChecks& checks = findings.checks;
    if (findings.of == FindingsOf::Listing) {
        return "refused " + findings.path +
               ": the directory sector that lists it cannot be mended, so its name, place and size are unknown; "
               "nothing was written for it";
    }
    std::string what = findings.path;
    if (findings.of == FindingsOf::Directories) what = "a directory of the image";
    if (findings.of == FindingsOf::Descriptor) what = "the volume descriptor";
    if (checks.damaged == 0) return "mended " + what + ": " + Sectors(checks.mended) + " put right by the error codes";
    std::string text = "damaged " + what + ": ";
    text += checks.damaged == 1 ? "sector " : Sectors(checks.damaged) + " cannot be mended, the first sector ";
    text += std::to_string(checks.firstDamaged) + (checks.damaged == 1 ? " cannot be mended (" : " (");
    text += DescribeSectorFault(checks.firstFault);
    switch (findings.of) {
    case FindingsOf::File: text += "); the file was not written"; break;
    case FindingsOf::Directories: text += "); files it lists are not written"; break;
    case FindingsOf::Descriptor: text += "); where the files lie is unknown, so none was written"; break;
    case FindingsOf::Listing: break;
    }
    return text;
}

std::string DescribeRefusal(const std::string& path, const std::string& why) {
    return "refused " + path + ": " + why + "; nothing was written for it";
}

std::string DescribeSkip(const SkippedEntry& entry) {
    return "skipped " + entry.path + ": " + SkipReasonText(entry.reason);
}

} // namespace quarrow::cli
