#pragma once
// An output file that appears under its name only once it is complete.

#include <cstddef>
#include <cstdio>
#include <string>

namespace quarrow {

// Writes under a temporary name beside the target and renames it over the
// target on Commit, so a failed or stopped copy never leaves a truncated
// file in place of a good one. Destroying it uncommitted removes the
// temporary file.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& targetPath);
    bool Write(const void* data, std::size_t size);
    bool Commit();
    void Discard();

    // The temporary name used for targetPath; exposed for tests.
    static std::string TemporaryPathFor(const std::string& targetPath);

private:
    std::FILE* m_file = nullptr;
    std::string m_targetPath;
    std::string m_temporaryPath;
};

} // namespace quarrow
