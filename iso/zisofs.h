#pragma once
// Inflating a zisofs file: a Rock Ridge ZF entry says the file's data is
// stored compressed, as a header, a table of block pointers and one zlib
// stream per block. The file is inflated one block at a time, so memory stays
// bounded whatever the file's size.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace quarrow {

// What a ZF entry says of its file.
struct ZisofsEntry {
    std::uint32_t size = 0;         // the file's size once inflated
    std::uint8_t headerSizeDiv4 = 0; // the stored header's size, in units of 4 bytes
    std::uint8_t blockSizeLog2 = 0;  // 15, 16 or 17
};

// The data of a ZF entry (behind its 4-byte header); nothing when it is too
// short, names another algorithm than zisofs's "pz" or gives two sizes.
std::optional<ZisofsEntry> DecodeZisofsEntry(std::span<const unsigned char> data);

enum class ZisofsResult {
    Ok,
    BadHeader,   // no zisofs magic, or a header that disagrees with the ZF entry
    BadPointers, // block pointers out of order or past the stored data
    BadBlock,    // a block that is not one zlib stream of exactly its block's size
    Truncated,   // the image ended before the stored data did
    SinkFailed,  // the sink refused the data
};

// Why a file cannot be inflated, in words: "a block pointer lies past its data".
const char* ZisofsResultText(ZisofsResult result);

// Reads up to count bytes at offset from the start of the stored data and
// returns how many it read; fewer means the image ended there.
using StoredReader = std::function<std::uint32_t(std::uint32_t offset, std::uint32_t count, unsigned char* out)>;
// Takes the next size bytes of the inflated file; false ends the inflation.
using InflatedSink = std::function<bool(const unsigned char* data, std::uint32_t size)>;

// Inflates the storedSize bytes that read gives, as entry describes them,
// into sink, which then has had exactly entry.size bytes. On any result but
// Ok the sink's bytes are not the file.
ZisofsResult InflateZisofs(const ZisofsEntry& entry, std::uint32_t storedSize, const StoredReader& read,
                           const InflatedSink& sink);

} // namespace quarrow
