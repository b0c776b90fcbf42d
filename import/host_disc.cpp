#include "host_sources.h"

namespace quarrow {

SourceReport FindHostDisc(const HostFileSystem&) {
    SourceReport report;
    report.source = SourceId::Disc;
    return report;
}

} // namespace quarrow
