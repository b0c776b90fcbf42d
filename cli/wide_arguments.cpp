/*
 * Converts the arguments in order and stops at the first failure, returning either all of them or
 * just an error.
 */
#include "wide_arguments.h"

#include "utf8.h"

namespace quarrow::cli {

Utf8Arguments ArgumentsFromWide(int argc, const wchar_t* const* argv) {
    Utf8Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string arg;
        if (!Utf8FromWide(argv[i], arg)) {
            // Keeps a caller from acting on half a command line.
            arguments.args.clear();
            arguments.error = "argument " + std::to_string(i) + " is not valid text";
            return arguments;
        }
        arguments.args.push_back(std::move(arg));
    }
    return arguments;
}

} // namespace quarrow::cli
