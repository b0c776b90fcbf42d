#pragma once
// Windows hands wmain its arguments in UTF-16; the parser reads UTF-8.

#include <string>
#include <vector>

namespace quarrow::cli {

struct Utf8Arguments {
    std::vector<std::string> args; // without the program name
    std::string error;             // "argument 2 is not valid text"; empty when all converted
};

// argv[1] to argv[argc - 1] as UTF-8. A lone surrogate has no UTF-8 form,
// so its argument cannot be passed on changed: the first one is named.
Utf8Arguments ArgumentsFromWide(int argc, const wchar_t* const* argv);

} // namespace quarrow::cli
