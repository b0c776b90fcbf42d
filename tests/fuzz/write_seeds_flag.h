#pragma once
// The --write-seeds DIR flag every fuzz target takes in LLVMFuzzerInitialize:
// writes the target's seeds into DIR and ends the program.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

// Writes each seed to DIR/seedN; false where one cannot be written.
inline bool WriteSeedFiles(const std::string& folder, const std::vector<std::vector<std::uint8_t>>& seeds) {
    int n = 0;
    for (const std::vector<std::uint8_t>& seed : seeds) {
        std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        if (!out) return false;
    }
    return true;
}

} // namespace quarrow::fuzz
