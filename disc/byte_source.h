#pragma once
// Random access to the bytes of a file, or of anything that stands for one
// (an unpacked ECM stream), for readers that need not know which.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace quarrow {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Places up to count bytes from position on; returns how many.
    virtual std::size_t ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) = 0;
    virtual std::uint64_t Size() const = 0;
};

// An open file the caller keeps open.
class OpenFileSource : public ByteSource {
public:
    OpenFileSource(std::FILE* file, std::uint64_t size) : m_file(file), m_size(size) {}
    std::size_t ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) override;
    std::uint64_t Size() const override { return m_size; }

protected:
    std::FILE* m_file;
    std::uint64_t m_size;
};

// An open file; takes ownership and closes it.
class FileByteSource final : public OpenFileSource {
public:
    explicit FileByteSource(std::FILE* file);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;
};

// Bytes held in memory (the caller keeps them alive).
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    std::size_t ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) override;
    std::uint64_t Size() const override { return m_size; }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
};

} // namespace quarrow
