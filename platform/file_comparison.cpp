#include "file_comparison.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "native_file.h"

namespace quarrow {

namespace fs = std::filesystem;

bool FileComparison::Open(const std::string& targetPath, std::uint64_t size) {
    m_file.reset();
    m_differs = false;
    std::error_code error;
    const fs::path path = NativePath(targetPath);
    if (fs::symlink_status(path, error).type() != fs::file_type::regular) return false;
    const std::uintmax_t length = fs::file_size(path, error);
    if (error || length != size) return false;
    InputOpen opened = InputOpen::Failed;
    m_file = OpenInputFile(targetPath, opened);
    return m_file != nullptr;
}

bool FileComparison::Matches(const void* data, std::size_t size) {
    if (m_differs || !m_file) return false;
    if (size == 0) return true;
    if (m_buffer.size() < size) m_buffer.resize(size);
    std::size_t filled = 0;
    while (filled < size) {
        const std::int64_t got = m_file->Read(m_buffer.data() + filled, size - filled);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    m_differs = filled != size || std::memcmp(m_buffer.data(), data, size) != 0;
    return !m_differs;
}

bool FileComparison::Equal() {
    if (m_differs || !m_file) return false;
    unsigned char extra = 0;
    return m_file->Read(&extra, 1) == 0;
}

} // namespace quarrow
