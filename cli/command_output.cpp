#include "command_output.h"

#include <cstdio>

#include "shown_text.h"

namespace quarrow::cli {

int Fail(const std::string& what) {
    WriteText(stderr, "quarrow: " + Shown(what) + "\n");
    return 1;
}

void PrintLine(const std::string& text) {
    WriteText(stdout, Shown(text) + "\n");
}

} // namespace quarrow::cli
