// The CD codecs on hunks made here with the same libraries, as chdman lays
// them out: cdzs, which Debian's chdman does not write, and the sync and
// parity chdman takes out of sectors that rebuild, put back exactly.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chd_codecs.h"
#include "chd_format.h"
#include "image_writer.h"
#include "sector_check.h"

#ifdef QUARROW_HAVE_CHD
#include <zstd.h>
#endif

namespace quarrow::test {
namespace {

// Eight frames, so that one flag byte holds a bit for each of them.
constexpr std::size_t kFrames = 8;
constexpr std::size_t kHunkBytes = kFrames * kChdFrameSize;

#ifdef QUARROW_HAVE_CHD

// The buffer starts at the largest size zstd may need for this input and is then cut to what was
// written.
Bytes Zstd(const Bytes& plain) {
    Bytes out(ZSTD_compressBound(plain.size()));
    const std::size_t size = ZSTD_compress(out.data(), out.size(), plain.data(), plain.size(), 3);
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_EQ(ZSTD_isError(size), 0u);
    out.resize(size);
    return out;
}

// Eight raw Mode 1 sectors and their subcode (a pattern); the hunk they make.
struct Frames {
    // The two patterns have different seeds, so sectors and subcode swapped by mistake would not
    // compare equal.
    Bytes sectors = WrapRawMode1(PatternBytes(kFrames * 2048, 7));
    Bytes subcode = PatternBytes(kFrames * kChdSubcodeBytes, 8);

    // In an unpacked hunk each sector is followed by its own subcode. The packed form keeps them
    // apart, with the sectors in one stream and the subcode in another, so unpacking has to
    // interleave them again.
    Bytes Hunk() const {
        Bytes hunk;
        for (std::size_t f = 0; f < kFrames; ++f) {
            hunk.insert(hunk.end(), sectors.begin() + static_cast<std::ptrdiff_t>(f * kChdSectorBytes),
                        sectors.begin() + static_cast<std::ptrdiff_t>((f + 1) * kChdSectorBytes));
            hunk.insert(hunk.end(), subcode.begin() + static_cast<std::ptrdiff_t>(f * kChdSubcodeBytes),
                        subcode.begin() + static_cast<std::ptrdiff_t>((f + 1) * kChdSubcodeBytes));
        }
        return hunk;
    }
};

// A cdzs hunk: the flagged frames' sync and parity cleared, as chdman does.
Bytes CdzsHunk(Bytes sectors, const Bytes& subcode, std::uint8_t flags) {
    for (std::size_t f = 0; f < kFrames; ++f) {
        // Bit f stands for frame f, lowest bit first: 0xA5 flags frames 0, 2, 5 and 7.
        if ((flags & (1u << f)) == 0) continue;
        std::uint8_t* sector = sectors.data() + f * kChdSectorBytes;
        std::memset(sector, 0, 12);
        // The parity of a raw Mode 1 sector begins at 2076, after 12 bytes of sync, 4 of header,
        // 2048 of data, 4 of checksum and 8 of zeros. The checksum stays in place.
        std::memset(sector + 2076, 0, kChdSectorBytes - 2076);
    }
    const Bytes base = Zstd(sectors);
    const Bytes sub = Zstd(subcode);
    // The flags come first, then the length of the packed sectors in two bytes, high byte first.
    // The subcode's length is not stored: it takes the rest of the hunk.
    Bytes packed{flags, static_cast<std::uint8_t>(base.size() >> 8), static_cast<std::uint8_t>(base.size())};
    packed.insert(packed.end(), base.begin(), base.end());
    packed.insert(packed.end(), sub.begin(), sub.end());
    return packed;
}

TEST(ChdCdCodecs, CdzsUnpacksAndRebuildsTheSyncAndParityOfFlaggedFrames) {
    const Frames frames;
    // No frame to rebuild, a mixture, and all eight. The mixture shows that flagged frames are
    // rebuilt at their own places among untouched ones.
    for (const std::uint8_t flags : {std::uint8_t{0x00}, std::uint8_t{0xA5}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(static_cast<int>(flags));
        const Bytes packed = CdzsHunk(frames.sectors, frames.subcode, flags);
        Bytes hunk(kHunkBytes);
        std::string error;
        ASSERT_TRUE(UnpackChdHunk(ChdTag("cdzs"), packed.data(), packed.size(), hunk.data(), hunk.size(), error))
            << error;
        EXPECT_TRUE(hunk == frames.Hunk());
    }
}

TEST(ChdCdCodecs, AZstdPartLongerThanTheHunkIsRefused) {
    const Frames frames;
    Bytes longer = frames.sectors;
    // The stream stays valid zstd and merely unpacks to 100 bytes more than eight sectors, so the
    // refusal has to come from the size.
    longer.resize(longer.size() + 100, 0);
    const Bytes packed = CdzsHunk(longer, frames.subcode, 0);
    Bytes hunk(kHunkBytes);
    std::string error;
    EXPECT_FALSE(UnpackChdHunk(ChdTag("cdzs"), packed.data(), packed.size(), hunk.data(), hunk.size(), error));
    EXPECT_NE(error.find("do not unpack to the hunk's size"), std::string::npos) << error;
}

#endif

// Stands outside the #ifdef: a build without the codec libraries must give the same answer.
TEST(ChdCdCodecs, OnesNotForCdsAreNamedAndRefused) {
    Bytes hunk(kHunkBytes);
    const Bytes packed(100, 0);
    std::string error;
    EXPECT_FALSE(UnpackChdHunk(ChdTag("zlib"), packed.data(), packed.size(), hunk.data(), hunk.size(), error));
    EXPECT_NE(error.find("zlib is not one of the CD codecs"), std::string::npos) << error;
}

} // namespace
} // namespace quarrow::test
