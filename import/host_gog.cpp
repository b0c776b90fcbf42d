#include "host_sources.h"

namespace quarrow {

SourceReport FindHostGogImage(const HostFileSystem&) {
    SourceReport report;
    report.source = SourceId::Gog;
    return report;
}

} // namespace quarrow
