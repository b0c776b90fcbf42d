#include "host_sources.h"

namespace quarrow {

SourceReport FindHostSteamImage(const HostFileSystem&) {
    SourceReport report;
    report.source = SourceId::Steam;
    return report;
}

} // namespace quarrow
