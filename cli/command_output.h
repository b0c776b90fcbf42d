#pragma once
// What the install and list commands print. Their messages name paths from
// the source, which are shown escaped.

#include <string>

namespace quarrow::cli {

// "quarrow: what" on stderr; returns 1, the exit status of a failure.
int Fail(const std::string& what);

// text and a newline on stdout.
void PrintLine(const std::string& text);

} // namespace quarrow::cli
