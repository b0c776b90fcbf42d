#pragma once
// zisofs files as mkzftree and xorriso store them, made with zlib's own
// compress(), for exact fixtures.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "image_writer.h"

namespace quarrow::test {

// The stored data of content: header, block pointers, then each block as a
// zlib stream, or empty where the block is all zeros. spoil may change each
// block's stream before it is placed; the pointers follow what it leaves.
Bytes ZisofsStored(const Bytes& content, std::uint8_t blockSizeLog2,
                   const std::function<void(std::size_t block, Bytes& stream)>& spoil = {});

// One block's stream: content as zlib's compress2 gives it.
Bytes ZlibStream(const std::uint8_t* data, std::size_t size);

// The data of a ZF entry (behind its 4-byte header), as ImageWriter::SystemUseEntry("ZF", ...) takes it.
Bytes ZisofsEntryData(std::uint32_t size, std::uint8_t blockSizeLog2, const char* algorithm = "pz");

} // namespace quarrow::test
