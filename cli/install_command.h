#pragma once

#include "command_line.h"

namespace quarrow::cli {

// Imports DATA and FMV from the source into the destination. Returns the
// process exit status: 0 done, 1 failed, 130 interrupted.
int RunInstall(const Command& command);

} // namespace quarrow::cli
