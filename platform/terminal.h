#pragma once
// Whether output goes to a person or to a file, pipe or script.

#include <cstdio>

namespace quarrow {

// True when stream writes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// The width of the terminal stream writes to, in columns, read anew on
// each call so a resized window is seen; 80 when it cannot be told.
int TerminalColumns(std::FILE* stream);

// A write to a pipe whose reader went away fails (EPIPE) instead of ending
// the program by SIGPIPE: a finished import piped into head ends as it
// should. Nothing to do on Windows.
void IgnoreBrokenPipe();

// Makes the console show what the program prints as UTF-8, as every path
// inside it is; elsewhere the terminal already does.
void PrintUtf8ToConsole();

} // namespace quarrow
