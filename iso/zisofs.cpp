#include "zisofs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace quarrow {
namespace {

constexpr unsigned char kMagic[8] = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};
constexpr std::uint32_t kFileHeaderSize = 16;
// Compressed input is read in pieces of this size, however long a block's
// stream claims to be.
constexpr std::uint32_t kInputChunk = 64 * 1024;
// Block pointers are read this many at a time.
constexpr std::uint32_t kPointerBatch = 1024;

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

class ZlibStream {
public:
    ZlibStream() { m_ready = inflateInit(&m_stream) == Z_OK; }
    ~ZlibStream() {
        if (m_ready) inflateEnd(&m_stream);
    }
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

    bool Ready() const { return m_ready; }
    z_stream& Get() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

class Inflation {
public:
    Inflation(const ZisofsEntry& entry, std::uint32_t storedSize, const StoredReader& read, const InflatedSink& sink)
        : m_entry(entry), m_storedSize(storedSize), m_read(read), m_sink(sink) {}

    ZisofsResult Run() {
        if (m_entry.blockSizeLog2 < 15 || m_entry.blockSizeLog2 > 17) return ZisofsResult::BadHeader;
        if (m_entry.headerSizeDiv4 < kFileHeaderSize / 4) return ZisofsResult::BadHeader;
        if (m_storedSize < kFileHeaderSize) return ZisofsResult::BadHeader;
        unsigned char header[kFileHeaderSize];
        if (m_read(0, kFileHeaderSize, header) < kFileHeaderSize) return ZisofsResult::Truncated;
        if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || LittleEndian32(header + 8) != m_entry.size ||
            header[12] != m_entry.headerSizeDiv4 || header[13] != m_entry.blockSizeLog2) {
            return ZisofsResult::BadHeader;
        }

        const std::uint32_t blockSize = std::uint32_t{1} << m_entry.blockSizeLog2;
        const std::uint32_t blocks = m_entry.size / blockSize + (m_entry.size % blockSize != 0 ? 1 : 0);
        m_tableStart = std::uint32_t{m_entry.headerSizeDiv4} * 4;
        const std::uint64_t tableEnd = m_tableStart + (std::uint64_t{blocks} + 1) * 4;
        if (tableEnd > m_storedSize) return ZisofsResult::BadPointers;
        if (!m_stream.Ready()) return ZisofsResult::BadBlock;
        m_pointerCount = blocks + 1;
        m_output.resize(std::size_t{blockSize} + 1);

        std::uint32_t start = 0;
        ZisofsResult result = Pointer(0, start);
        if (result != ZisofsResult::Ok) return result;
        if (start < tableEnd) return ZisofsResult::BadPointers;
        for (std::uint32_t block = 0; block < blocks; ++block) {
            std::uint32_t end = 0;
            result = Pointer(block + 1, end);
            if (result != ZisofsResult::Ok) return result;
            if (end < start || end > m_storedSize) return ZisofsResult::BadPointers;
            const std::uint32_t done = block * blockSize;
            const std::uint32_t size = std::min(blockSize, m_entry.size - done);
            if (end == start) {
                // An empty block stands for one of zeros.
                std::fill_n(m_output.begin(), size, static_cast<unsigned char>(0));
            } else {
                result = InflateBlock(start, end - start, size);
                if (result != ZisofsResult::Ok) return result;
            }
            if (!m_sink(m_output.data(), size)) return ZisofsResult::SinkFailed;
            start = end;
        }
        return ZisofsResult::Ok;
    }

private:
    ZisofsResult Pointer(std::uint32_t index, std::uint32_t& pointer) {
        const std::uint32_t batch = index / kPointerBatch;
        if (!m_havePointers || batch != m_pointerBatch) {
            // The table lies within the stored data: Run checked its end.
            const std::uint32_t first = batch * kPointerBatch;
            const std::uint32_t count = std::min(kPointerBatch, m_pointerCount - first);
            m_pointers.resize(std::size_t{count} * 4);
            if (m_read(m_tableStart + first * 4, count * 4, m_pointers.data()) < count * 4) {
                return ZisofsResult::Truncated;
            }
            m_pointerBatch = batch;
            m_havePointers = true;
        }
        pointer = LittleEndian32(m_pointers.data() + std::size_t{index % kPointerBatch} * 4);
        return ZisofsResult::Ok;
    }

    // Inflates the stream of length bytes at offset into m_output, which it
    // must fill with exactly size bytes and nothing after.
    ZisofsResult InflateBlock(std::uint32_t offset, std::uint32_t length, std::uint32_t size) {
        z_stream& stream = m_stream.Get();
        if (inflateReset(&stream) != Z_OK) return ZisofsResult::BadBlock;
        if (m_input.empty()) m_input.resize(kInputChunk);
        stream.next_out = m_output.data();
        stream.avail_out = size + 1; // room for one byte too many, to tell a longer block
        stream.avail_in = 0;
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (stream.avail_in == 0) {
                if (length == 0) return ZisofsResult::BadBlock; // the stream breaks off
                const std::uint32_t chunk = std::min(length, kInputChunk);
                if (m_read(offset, chunk, m_input.data()) < chunk) return ZisofsResult::Truncated;
                offset += chunk;
                length -= chunk;
                stream.next_in = m_input.data();
                stream.avail_in = chunk;
            }
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) return ZisofsResult::BadBlock;
        }
        // Bytes after the stream's end are not part of any block.
        if (stream.avail_in != 0 || length != 0 || stream.total_out != size) return ZisofsResult::BadBlock;
        return ZisofsResult::Ok;
    }

    const ZisofsEntry& m_entry;
    std::uint32_t m_storedSize;
    const StoredReader& m_read;
    const InflatedSink& m_sink;
    std::uint32_t m_tableStart = 0;
    std::uint32_t m_pointerCount = 0;
    std::vector<unsigned char> m_pointers;
    std::uint32_t m_pointerBatch = 0;
    bool m_havePointers = false;
    std::vector<unsigned char> m_input;
    std::vector<unsigned char> m_output;
    ZlibStream m_stream;
};

} // namespace

std::optional<ZisofsEntry> DecodeZisofsEntry(std::span<const unsigned char> data) {
    if (data.size() < 12 || data[0] != 'p' || data[1] != 'z') return std::nullopt;
    const std::uint32_t size = LittleEndian32(data.data() + 4);
    const std::uint32_t bigEndian = std::uint32_t{data[8]} << 24 | std::uint32_t{data[9]} << 16 |
                                    std::uint32_t{data[10]} << 8 | std::uint32_t{data[11]};
    if (size != bigEndian) return std::nullopt;
    return ZisofsEntry{size, data[2], data[3]};
}

const char* ZisofsResultText(ZisofsResult result) {
    switch (result) {
    case ZisofsResult::Ok: return "it was inflated";
    case ZisofsResult::BadHeader: return "its zisofs header is missing or disagrees with its ZF entry";
    case ZisofsResult::BadPointers: return "its block pointers are out of order or lie past its data";
    case ZisofsResult::BadBlock: return "a block does not inflate to exactly its size";
    case ZisofsResult::Truncated: return "the image ends before its data";
    case ZisofsResult::SinkFailed: return "it could not be written";
    }
    return "it cannot be inflated";
}

ZisofsResult InflateZisofs(const ZisofsEntry& entry, std::uint32_t storedSize, const StoredReader& read,
                           const InflatedSink& sink) {
    return Inflation(entry, storedSize, read, sink).Run();
}

} // namespace quarrow
