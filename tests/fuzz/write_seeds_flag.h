#pragma once
// The --write-seeds DIR flag every fuzz target takes in LLVMFuzzerInitialize:
// writes the target's seeds into DIR and ends the program.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quarrow::fuzz {

inline void HandleWriteSeedsFlag(int argc, char** argv, const char* program,
                                 bool (*writeSeeds)(const std::string& folder)) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write-seeds") != 0) continue;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: %s --write-seeds DIR\n", program);
            std::exit(2);
        }
        std::exit(writeSeeds(argv[i + 1]) ? 0 : 1);
    }
}

} // namespace quarrow::fuzz
