#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "sources.h"

namespace quarrow::cli {

// One row per source in the dialog's order, with the places looked at when
// verbose; the same as a JSON document when json. Always 0.
int RunStatus(const Command& command);

// The text and the JSON document of the reports, as RunStatus prints them.
std::string StatusText(const std::vector<SourceReport>& reports, bool verbose);
std::string StatusJson(const std::vector<SourceReport>& reports, bool verbose);

} // namespace quarrow::cli
