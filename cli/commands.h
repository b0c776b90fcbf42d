#pragma once

#include "command_line.h"

namespace quarrow::cli {

// Each returns the process exit status: 0 done, 1 failed.
int RunInstall(const Command& command);
int RunList(const Command& command);

} // namespace quarrow::cli
