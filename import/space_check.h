#pragma once
// Whether an import fits at its destination, decided before it writes.

#include <cstdint>
#include <string>

namespace quarrow {

// What an import will write. Each file is written under a temporary name and
// renamed over its target; only where a file is already there do both take
// room for a moment, so only a replaced file needs room twice.
class SpaceNeeded {
public:
    // A file of size bytes to be written at target (UTF-8); a regular file
    // already there gives its space back once replaced.
    void AddFile(std::uint64_t size, const std::string& target);
    void AddFile(std::uint64_t size, std::uint64_t replacedSize);

    std::uint64_t Files() const { return m_files; }
    std::uint64_t Bytes() const { return m_bytes; }
    // What each file adds over the one it replaces, summed (a file that
    // shrinks gives nothing back ahead of the others, as the order is not
    // known), plus the largest moment a replaced file and its temporary
    // file stand side by side: the smaller of the two, over what the sum
    // already counts.
    std::uint64_t Needed() const;

private:
    std::uint64_t m_files = 0;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_growth = 0;
    std::uint64_t m_overlap = 0;
};

} // namespace quarrow
