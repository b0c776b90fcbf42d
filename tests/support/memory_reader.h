#pragma once

#include <algorithm>
#include <cstring>

#include "file_reader.h"
#include "image_writer.h"

namespace quarrow::test {

// A FileReader over logical bytes held in memory; counts its reads.
class MemoryReader final : public FileReader {
public:
    explicit MemoryReader(Bytes bytes) : m_bytes(std::move(bytes)) {}

    std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) override {
        ++reads;
        if (offset >= m_bytes.size()) return 0;
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, m_bytes.size() - offset));
        std::memcpy(buffer, m_bytes.data() + offset, n);
        return n;
    }

    int reads = 0;

private:
    Bytes m_bytes;
};

} // namespace quarrow::test
