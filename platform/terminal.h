#pragma once
// Whether output goes to a person or to a file, pipe or script.

#include <cstdio>

namespace quarrow {

// True when stream writes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// Makes the console show what the program prints as UTF-8, as every path
// inside it is; elsewhere the terminal already does.
void PrintUtf8ToConsole();

} // namespace quarrow
