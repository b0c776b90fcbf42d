#pragma once
// The folder a fuzz target writes its files in: one per process, in memory
// where /dev/shm allows, removed when the fuzzer ends.

#include <stdlib.h> // mkdtemp
#include <unistd.h> // access

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace quarrow::fuzz {

namespace detail {
// Never destroyed, so that the exit handler that removes the folder can name it.
inline const std::string*& ScratchPath() {
    static const std::string* path = nullptr;
    return path;
}
} // namespace detail

// prefix names the folder: "quarrow-import-fuzz" gives /dev/shm/quarrow-import-fuzz.XXXXXX.
inline const std::string& ScratchFolder(const char* prefix) {
    const std::string*& path = detail::ScratchPath();
    if (path == nullptr) {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        auto* pattern = new std::string(std::string(base) + "/" + prefix + ".XXXXXX");
        if (mkdtemp(pattern->data()) == nullptr) {
            std::fprintf(stderr, "%s: no scratch folder\n", prefix);
            std::abort();
        }
        path = pattern;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(*detail::ScratchPath(), e);
        });
    }
    return *path;
}

} // namespace quarrow::fuzz
