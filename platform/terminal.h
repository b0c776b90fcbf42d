#pragma once
// Whether output goes to a person or to a file, pipe or script.

#include <cstdio>

namespace quarrow {

// True when stream writes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

} // namespace quarrow
