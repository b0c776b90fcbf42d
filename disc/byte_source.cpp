/*
 * Serves reads at any position from an open file or from bytes in memory, with a file's length
 * taken once, when its source is built.
 */
#include "byte_source.h"

#include <algorithm>
#include <cstring>

#include "native_file.h"

namespace quarrow {
namespace {

// A null file, or one whose length cannot be had, counts as empty.
std::uint64_t LengthOf(std::FILE* file) {
    std::uint64_t length = 0;
    return file != nullptr && FileLength(file, length) ? length : 0;
}

} // namespace

std::size_t OpenFileSource::ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) {
    return m_file == nullptr ? 0 : ReadFileAt(m_file, position, out, count);
}

FileByteSource::FileByteSource(std::FILE* file) : OpenFileSource(file, LengthOf(file)) {}

FileByteSource::~FileByteSource() {
    if (m_file != nullptr) std::fclose(m_file);
}

std::size_t MemoryByteSource::ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) {
    if (position >= m_size || count == 0) return 0;
    // Cut at the end: 8 bytes asked at position 6 of 10 give 4.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - position));
    std::memcpy(out, m_bytes + position, n);
    return n;
}

} // namespace quarrow
