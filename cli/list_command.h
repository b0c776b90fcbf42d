#pragma once

#include "command_line.h"

namespace quarrow::cli {

// Prints every entry of the image, one path a line, with its size. Returns
// the process exit status: 0 done, 1 failed.
int RunList(const Command& command);

} // namespace quarrow::cli
