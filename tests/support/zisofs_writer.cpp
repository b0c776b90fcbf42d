/*
 * Builds zisofs fixtures in memory: the stored form of a file and the data of its System Use
 * entry. Content is cut into blocks, each is compressed on its own, and a table of offsets in
 * front tells where each stream begins and ends.
 */
#include "zisofs_writer.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace quarrow::test {
namespace {

void PutLittleEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

Bytes ZlibStream(const std::uint8_t* data, std::size_t size) {
    uLongf length = compressBound(static_cast<uLong>(size));
    Bytes out(length);
    if (compress2(out.data(), &length, data, static_cast<uLong>(size), 9) != Z_OK) {
        throw std::runtime_error("zlib's compress2 failed");
    }
    // compress2 took length as the room available and left the stream's real size in it, so the
    // spare room is cut off.
    out.resize(length);
    return out;
}

Bytes ZisofsStored(const Bytes& content, std::uint8_t blockSizeLog2,
                   const std::function<void(std::size_t block, Bytes& stream)>& spoil) {
    const std::size_t blockSize = std::size_t{1} << blockSizeLog2;
    const std::size_t blocks = (content.size() + blockSize - 1) / blockSize;
    Bytes stored{0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07, 0, 0, 0, 0, 4, blockSizeLog2, 0, 0};
    PutLittleEndian32(stored, 8, static_cast<std::uint32_t>(content.size()));
    // One pointer more than blocks, as the last marks the end: 100000 bytes at blockSizeLog2 15
    // make 4 blocks and 5 pointers, so data begins at 16 + 20 = 36.
    stored.resize(16 + (blocks + 1) * 4);
    PutLittleEndian32(stored, 16, static_cast<std::uint32_t>(stored.size()));
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::uint8_t* data = content.data() + block * blockSize;
        const std::size_t size = std::min(blockSize, content.size() - block * blockSize);
        Bytes stream;
        if (std::any_of(data, data + size, [](std::uint8_t b) { return b != 0; })) stream = ZlibStream(data, size);
        // Called for all-zero blocks too, with an empty stream that it may fill.
        if (spoil) spoil(block, stream);
        stored.insert(stored.end(), stream.begin(), stream.end());
        // An empty stream leaves this pointer equal to the one before.
        PutLittleEndian32(stored, 16 + (block + 1) * 4, static_cast<std::uint32_t>(stored.size()));
    }
    return stored;
}

Bytes ZisofsEntryData(std::uint32_t size, std::uint8_t blockSizeLog2, const char* algorithm) {
    Bytes data{static_cast<std::uint8_t>(algorithm[0]), static_cast<std::uint8_t>(algorithm[1]), 4, blockSizeLog2};
    // The size goes in twice, low byte first and then high byte first.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    for (int i = 3; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    return data;
}

} // namespace quarrow::test
