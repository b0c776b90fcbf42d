#include "output_file.h"

#include "native_file.h"

namespace quarrow {

OutputFile::~OutputFile() {
    Discard();
}

std::string OutputFile::TemporaryPathFor(const std::string& targetPath) {
    const std::size_t cut = targetPath.find_last_of(std::string("/") + kPathSeparator);
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    return targetPath.substr(0, nameStart) + ".quarrow-" + targetPath.substr(nameStart) + ".part";
}

bool OutputFile::Open(const std::string& targetPath) {
    Discard();
    m_targetPath = targetPath;
    m_temporaryPath = TemporaryPathFor(targetPath);
    m_file = OpenFile(m_temporaryPath, "wb");
    return m_file != nullptr;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    return m_file != nullptr && std::fwrite(data, 1, size, m_file) == size;
}

bool OutputFile::Commit() {
    if (m_file == nullptr) return false;
    const bool flushed = std::fflush(m_file) == 0 && !std::ferror(m_file);
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!flushed || !closed || !ReplaceFile(m_temporaryPath, m_targetPath)) {
        RemoveFileQuietly(m_temporaryPath);
        m_temporaryPath.clear();
        return false;
    }
    m_temporaryPath.clear();
    return true;
}

void OutputFile::Discard() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporaryPath.empty()) {
        RemoveFileQuietly(m_temporaryPath);
        m_temporaryPath.clear();
    }
}

} // namespace quarrow
