#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "destination_check.h"
#include "sources.h"

namespace quarrow::cli {

// One row per source in the dialog's order, with the places looked at when
// verbose, then what the destination holds against the first source found;
// the same as a JSON document when json. 0, or with check 1 when the
// destination is not complete.
int RunStatus(const Command& command);

// What RunStatus prints about the destination.
struct DestinationReport {
    std::string path;        // as shown: absolute
    std::string destOption;  // --dest as given; empty for the current folder
    DestinationCheck check;
};

// The text and the JSON document of the reports, as RunStatus prints them.
std::string StatusText(const std::vector<SourceReport>& reports, const DestinationReport& destination, bool verbose);
std::string StatusJson(const std::vector<SourceReport>& reports, const DestinationReport& destination, bool verbose);

} // namespace quarrow::cli
