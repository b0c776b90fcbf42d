#pragma once
// An output file that appears under its name only once it is complete.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

namespace quarrow {

// Writes under a temporary name beside the target and renames it over the
// target on Commit, so a failed or stopped copy never leaves a truncated
// file in place of a good one. The temporary file is made new, never
// opened where something already is (a link planted there, another
// import's file, a file of the image), under a random name that no other
// import picks. Destroying it uncommitted removes the temporary file.
class OutputFile {
public:
    // Supplies the random part of each temporary name tried.
    using TokenSource = std::function<std::uint64_t()>;

    OutputFile();
    // For tests: names from tokens instead of random ones.
    explicit OutputFile(TokenSource tokens);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& targetPath);
    // Tells the file system the file will hold size bytes, so that it finds
    // their room once instead of a block at a time (a quarter of the time of
    // writing a large file on ext4). Only a hint: the size stays what is
    // written, and where the system cannot, nothing changes.
    void Reserve(std::uint64_t size);
    bool Write(const void* data, std::size_t size);
    // The open file's descriptor, with everything written so far flushed, for
    // a copy the kernel makes itself; -1 when none is open or flushing failed.
    // The stream holds nothing back, so Write goes on where the descriptor's
    // writes ended.
    int Descriptor();
    bool Commit();
    void Discard();
    // The system's reason why Open, Write or Commit last failed.
    const std::error_code& Error() const { return m_error; }

    // The temporary name for targetPath with a given token:
    // ".quarrow-" and 16 hex digits ".part", in the target's folder.
    static std::string TemporaryPathFor(const std::string& targetPath, std::uint64_t token);
    // How many names Open tries before it gives up.
    static constexpr int kAttempts = 16;

private:
    TokenSource m_tokens;
    std::FILE* m_file = nullptr;
    std::string m_targetPath;
    std::string m_temporaryPath;
    std::error_code m_error;
};

} // namespace quarrow
