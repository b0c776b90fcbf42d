/*
 * Adds up the room an import needs at its destination. Both AddFile overloads feed the same
 * totals, the one with a path first measuring the file it replaces, and Needed joins them. Sums
 * stop at the largest 64-bit value, so a huge total cannot wrap round and look small.
 */
#include "space_check.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "native_file.h"

namespace quarrow {

namespace fs = std::filesystem;

namespace {

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

void SpaceNeeded::AddFile(std::uint64_t size, const std::string& target) {
    std::error_code error;
    const fs::path path = NativePath(target);
    std::uint64_t replaced = 0;
    // A link is replaced itself, not what it points at.
    if (fs::symlink_status(path, error).type() == fs::file_type::regular) {
        const std::uintmax_t existing = fs::file_size(path, error);
        if (!error) replaced = existing;
    }
    AddFile(size, replaced);
}

void SpaceNeeded::AddFile(std::uint64_t size, std::uint64_t replacedSize) {
    ++m_files;
    m_bytes = SaturatingAdd(m_bytes, size);
    m_growth = SaturatingAdd(m_growth, size > replacedSize ? size - replacedSize : 0);
    // Size 10 over 4 adds a growth of 6 and an overlap of 4: together 10, the whole temporary
    // file.
    m_overlap = std::max(m_overlap, std::min(size, replacedSize));
}

std::uint64_t SpaceNeeded::Needed() const {
    return SaturatingAdd(m_growth, m_overlap);
}

} // namespace quarrow
