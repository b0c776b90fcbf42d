#pragma once
// Whether an import fits at its destination, decided before it writes.

#include <cstdint>
#include <string>

namespace quarrow {

// What an import will write. Each file is written beside the one it replaces
// and renamed over it, so the largest file needs space twice for a moment.
class SpaceNeeded {
public:
    // A file of size bytes to be written at target (UTF-8); a regular file
    // already there gives its space back once replaced.
    void AddFile(std::uint64_t size, const std::string& target);
    void AddFile(std::uint64_t size, std::uint64_t replacedSize);

    std::uint64_t Files() const { return m_files; }
    std::uint64_t Bytes() const { return m_bytes; }
    // The written total less what the replaced files take now, plus the largest file.
    std::uint64_t Needed() const;

private:
    std::uint64_t m_files = 0;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_replaced = 0;
    std::uint64_t m_largest = 0;
};

} // namespace quarrow
