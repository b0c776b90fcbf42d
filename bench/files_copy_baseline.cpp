// files_copy_baseline: the yardstick for an import that writes many files.
// raw_copy_baseline writes the user data of every sector to one file; an
// import has to create each of the game's files as well, which on a tree of
// a few hundred small files costs more than the checks and the container
// do. This program does only that work: for each file of a list, it reads
// the raw sectors that hold it in large blocks and writes its user data to
// a file of its own. No temporary name, no check, no progress. Its room is
// reserved and its blocks are page-aligned, as the import's are.
//
//   files_copy_baseline [--sector-size N] [--start BYTES] LIST RAW.bin OUT_FOLDER
//
// LIST has one file a line, "FIRST_SECTOR SIZE PATH", PATH relative to
// OUT_FOLDER with "/" between folders (the benchmark makes it with isoinfo).
// Sectors are Mode 1: 2048 bytes of user data at offset 16.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "io_buffer.h"

namespace {

constexpr std::size_t kUserData = 2048;
constexpr std::size_t kUserOffset = 16;
constexpr std::size_t kSectorsPerBlock = 512; // as many as the import reads at a time

// Creates every folder on the way to path's last "/".
bool MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (::mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t rawSector = 2352;
    long long start = 0;
    int first = 1;
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (std::strcmp(argv[first], "--sector-size") == 0) {
            rawSector = std::strtoul(argv[first + 1], nullptr, 10);
        } else if (std::strcmp(argv[first], "--start") == 0) {
            start = std::strtoll(argv[first + 1], nullptr, 10);
        }
    }
    if (argc - first != 3 || rawSector < kUserOffset + kUserData) {
        std::fprintf(stderr, "usage: files_copy_baseline [--sector-size N] [--start BYTES] LIST RAW.bin OUT_FOLDER\n");
        return 2;
    }
    std::ifstream list(argv[first]);
    const int in = ::open(argv[first + 1], O_RDONLY);
    const std::string folder = argv[first + 2];
    if (!list || in < 0) {
        std::fprintf(stderr, "files_copy_baseline: cannot open %s or %s\n", argv[first], argv[first + 1]);
        return 1;
    }

    quarrow::IoBuffer raw(kSectorsPerBlock * rawSector);
    quarrow::IoBuffer user(kSectorsPerBlock * kUserData);
    unsigned long long sector = 0;
    unsigned long long size = 0;
    std::string path;
    std::string lastParent;
    bool ok = true;
    while (ok && list >> sector >> size >> path) {
        const std::string target = folder + "/" + path;
        const std::string parent = target.substr(0, target.rfind('/') + 1);
        if (parent != lastParent) {
            ok = MakeParents(target);
            lastParent = parent;
        }
        const int out = ok ? ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1;
        ok = out >= 0;
        // As the import does: the file's room asked for at once.
        if (ok && size > 0) (void)fallocate(out, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
        while (ok && size > 0) {
            const std::size_t wanted = static_cast<std::size_t>(std::min<unsigned long long>(size, user.size()));
            const std::size_t sectors = (wanted + kUserData - 1) / kUserData;
            const auto position = static_cast<off_t>(start + static_cast<long long>(sector * rawSector));
            const ssize_t got = ::pread(in, raw.data(), sectors * rawSector, position);
            if (got < static_cast<ssize_t>((sectors - 1) * rawSector + kUserOffset + (wanted - (sectors - 1) * kUserData))) {
                ok = false;
                break;
            }
            for (std::size_t i = 0; i < sectors; ++i) {
                const std::size_t length = std::min(kUserData, wanted - i * kUserData);
                std::memcpy(user.data() + i * kUserData, raw.data() + i * rawSector + kUserOffset, length);
            }
            ok = WriteAll(out, user.data(), wanted);
            sector += sectors;
            size -= wanted;
        }
        if (out >= 0) ok = ::close(out) == 0 && ok;
    }
    ::close(in);
    if (!ok) std::fprintf(stderr, "files_copy_baseline: reading or writing failed at %s\n", path.c_str());
    return ok ? 0 : 1;
}
