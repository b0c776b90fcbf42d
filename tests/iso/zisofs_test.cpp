// Inflating zisofs files, from stored data made with zlib's compress():
// good files of every block size, empty blocks, and each way a file refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "zisofs.h"
#include "zisofs_writer.h"

namespace quarrow::test {
namespace {

using ByteVector = std::vector<unsigned char>;

void PutLittleEndian32(ByteVector& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// Random bytes do not compress; text does.
ByteVector Incompressible(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    ByteVector bytes(size);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

ByteVector Compressible(std::size_t size) {
    ByteVector bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>("DATA and FMV "[i % 13]);
    return bytes;
}

// A zisofs file's stored data and the ZF entry that describes it.
struct StoredFile {
    ByteVector bytes;
    ZisofsEntry entry;
    std::size_t pointersAt = 16;
};

StoredFile Store(const ByteVector& content, std::uint8_t blockSizeLog2,
                 const std::function<void(std::size_t block, ByteVector& stream)>& spoil = {}) {
    return {ZisofsStored(content, blockSizeLog2, spoil), {static_cast<std::uint32_t>(content.size()), 4, blockSizeLog2}};
}

struct Inflated {
    ZisofsResult result = ZisofsResult::Ok;
    ByteVector bytes;
    std::uint32_t largestRead = 0;
};

// shownSize is the stored size the caller gives; the reader itself ends at
// readable bytes, as an image that ends early does.
Inflated Inflate(const StoredFile& file, std::size_t readable = SIZE_MAX, std::size_t shownSize = SIZE_MAX,
                 std::size_t sinkLimit = SIZE_MAX) {
    Inflated out;
    const std::size_t available = std::min(readable, file.bytes.size());
    const StoredReader read = [&](std::uint32_t offset, std::uint32_t count, unsigned char* buffer) -> std::uint32_t {
        out.largestRead = std::max(out.largestRead, count);
        if (offset >= available) return 0;
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, available - offset));
        std::memcpy(buffer, file.bytes.data() + offset, n);
        return n;
    };
    const InflatedSink sink = [&](const unsigned char* data, std::uint32_t size) {
        if (out.bytes.size() + size > sinkLimit) return false;
        out.bytes.insert(out.bytes.end(), data, data + size);
        return true;
    };
    const auto stored = static_cast<std::uint32_t>(std::min(shownSize, file.bytes.size()));
    out.result = InflateZisofs(file.entry, stored, read, sink);
    return out;
}

ByteVector Joined(std::initializer_list<ByteVector> parts) {
    ByteVector all;
    for (const ByteVector& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct GoodCase {
    const char* name;
    ByteVector content;
    std::uint8_t blockSizeLog2;
};

TEST(InflateZisofs, GivesTheOriginalBytes) {
    const GoodCase cases[] = {
        {"Empty", {}, 15},
        {"OneByte", {'A'}, 15},
        {"TextOfSeveralBlocks", Compressible(3 * 32768 + 1000), 15},
        {"RandomOfSeveralBlocks", Incompressible(2 * 32768 + 77, 1), 15},
        {"ExactlyTwoBlocks", Compressible(2 * 32768), 15},
        {"Blocks64KiB", Joined({Incompressible(70000, 2), Compressible(90000)}), 16},
        {"Blocks128KiB", Incompressible(3 * 131072 - 5, 3), 17},
        // Blocks of zeros are stored as empty blocks: in the middle and as
        // the short last block.
        {"ZeroBlockBetween", Joined({Compressible(32768), ByteVector(32768), Compressible(100)}), 15},
        {"ZeroLastBlock", Joined({Incompressible(32768, 4), ByteVector(500)}), 15},
        {"AllZeros", ByteVector(100000), 16},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredFile file = Store(c.content, c.blockSizeLog2);
        const Inflated inflated = Inflate(file);
        EXPECT_EQ(inflated.result, ZisofsResult::Ok);
        EXPECT_TRUE(inflated.bytes == c.content) << inflated.bytes.size() << " bytes, not " << c.content.size();
        // Memory stays bounded: no read is larger than one piece of input.
        EXPECT_LE(inflated.largestRead, 64u * 1024);
    }
}

struct RefusalCase {
    const char* name;
    std::function<void(StoredFile&)> spoil;
    ZisofsResult expected;
    std::size_t readable = SIZE_MAX;
    std::size_t shownSize = SIZE_MAX;
};

// Each case spoils one thing in a good file of three 32 KiB blocks and a
// short fourth one.
TEST(InflateZisofs, RefusesWhatItCannotInflateExactly) {
    const ByteVector content = Joined({Compressible(40000), Incompressible(40000, 5), Compressible(30000)});
    const auto pointer = [](StoredFile& f, std::size_t index, std::uint32_t value) {
        PutLittleEndian32(f.bytes, f.pointersAt + index * 4, value);
    };
    const auto pointerAt = [](const StoredFile& f, std::size_t index) {
        const unsigned char* p = f.bytes.data() + f.pointersAt + index * 4;
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    };
    const std::uint32_t storedSize = Store(content, 15).bytes.size();
    const RefusalCase cases[] = {
        {"BadMagic", [](StoredFile& f) { f.bytes[3] ^= 1; }, ZisofsResult::BadHeader},
        {"SizeDisagreesWithZF", [](StoredFile& f) { f.entry.size += 1; }, ZisofsResult::BadHeader},
        {"HeaderSizeDisagrees", [](StoredFile& f) { f.bytes[12] = 5; }, ZisofsResult::BadHeader},
        {"BlockSizeDisagrees", [](StoredFile& f) { f.bytes[13] = 16; }, ZisofsResult::BadHeader},
        {"BlockSizeTooSmall", [](StoredFile& f) { f.entry.blockSizeLog2 = f.bytes[13] = 14; }, ZisofsResult::BadHeader},
        {"BlockSizeTooLarge", [](StoredFile& f) { f.entry.blockSizeLog2 = f.bytes[13] = 18; }, ZisofsResult::BadHeader},
        {"HeaderSizeTooSmall", [](StoredFile& f) { f.entry.headerSizeDiv4 = f.bytes[12] = 3; }, ZisofsResult::BadHeader},
        {"StoredShorterThanHeader", {}, ZisofsResult::BadHeader, SIZE_MAX, 15},
        {"TableBeyondStoredData", {}, ZisofsResult::BadPointers, SIZE_MAX, 30},
        {"FirstPointerInsideTable", [&](StoredFile& f) { pointer(f, 0, 20); }, ZisofsResult::BadPointers},
        {"PointersOutOfOrder", [&](StoredFile& f) { pointer(f, 2, pointerAt(f, 1) - 1); }, ZisofsResult::BadPointers},
        {"LastPointerPastStoredData", [&](StoredFile& f) { pointer(f, 4, storedSize + 1); }, ZisofsResult::BadPointers},
        {"PointerFarPastStoredData", [&](StoredFile& f) { pointer(f, 1, 0xFFFFFFF0u); }, ZisofsResult::BadPointers},
        // Blocks that move their neighbour's bytes in or out of their stream.
        {"BlockTakesNextBlocksStart", [&](StoredFile& f) { pointer(f, 1, pointerAt(f, 1) + 1); }, ZisofsResult::BadBlock},
        {"BlockStreamCutShort", [&](StoredFile& f) { pointer(f, 1, pointerAt(f, 1) - 1); }, ZisofsResult::BadBlock},
        {"ImageEndsInsideTheData", {}, ZisofsResult::Truncated, storedSize - 10},
        {"ImageEndsInsideTheHeader", {}, ZisofsResult::Truncated, 10},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoredFile file = Store(content, 15);
        if (c.spoil) c.spoil(file);
        EXPECT_EQ(Inflate(file, c.readable, c.shownSize).result, c.expected);
    }
}

// Block streams that are sound zlib but not of their block's size, or not
// zlib at all.
TEST(InflateZisofs, RefusesABlockOfTheWrongSizeOrNotZlib) {
    const ByteVector content = Compressible(3 * 32768);
    const ByteVector longer = Compressible(32769);
    const ByteVector shorter = Compressible(32767);
    struct BlockCase {
        const char* name;
        std::function<void(ByteVector&)> replace;
    };
    const BlockCase cases[] = {
        {"InflatesToMore", [&](ByteVector& s) { s = ZlibStream(longer.data(), longer.size()); }},
        {"InflatesToLess", [&](ByteVector& s) { s = ZlibStream(shorter.data(), shorter.size()); }},
        {"BytesAfterTheStream", [](ByteVector& s) { s.push_back(0); }},
        {"NotZlib", [](ByteVector& s) { s.assign(s.size(), 0x55); }},
        {"ChecksumSpoilt", [](ByteVector& s) { s.back() ^= 0xFF; }},
        {"RawBytesOfTheBlock", [&](ByteVector& s) { s.assign(content.begin(), content.begin() + 32768); }},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredFile file = Store(content, 15, [&](std::size_t block, ByteVector& stream) {
            if (block == 1) c.replace(stream);
        });
        EXPECT_EQ(Inflate(file).result, ZisofsResult::BadBlock);
    }
}

TEST(InflateZisofs, StopsWhenTheSinkRefuses) {
    const StoredFile file = Store(Compressible(100000), 15);
    const Inflated inflated = Inflate(file, SIZE_MAX, SIZE_MAX, 40000);
    EXPECT_EQ(inflated.result, ZisofsResult::SinkFailed);
    EXPECT_EQ(inflated.bytes.size(), 32768u);
}

} // namespace
} // namespace quarrow::test
