// What the judgement of a sector knows of the image around it.

#include <gtest/gtest.h>

#include <cstdio>

#include "image_writer.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "sector_context.h"

namespace quarrow::test {
namespace {

// Whether an image was written with codes is told from sectors across the
// whole file, never from the sector being judged.
TEST(SectorContext, TellsFromASampleWhetherTheImageWasWrittenWithCodes) {
    struct Case {
        const char* name;
        bool mode2;
        std::uint32_t withoutCodes; // sectors from 0 saved without codes
        ImageCodes expected;
    };
    constexpr std::uint32_t kSectors = 1000;
    const Case cases[] = {
        {"Written", false, 0, ImageCodes::Written},
        {"SavedWithout", false, kSectors, ImageCodes::Absent},
        {"SavedWithoutMode2", true, kSectors, ImageCodes::Absent},
        // Codes only near the end: the first 64 sectors alone would say none.
        {"CodesOnlyAtTheEnd", false, 950, ImageCodes::Written},
        {"CodesOnlyAtTheEndMode2", true, 950, ImageCodes::Written},
    };
    ScratchDir dir("quarrow-survey");
    const Bytes plain = PatternBytes(std::size_t{kSectors} * kSector, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes raw = c.mode2 ? WrapRawMode2Form1(plain) : WrapRawMode1(plain);
        for (std::uint32_t s = 0; s < c.withoutCodes; ++s) DamageSector(raw, s, SectorDamage::NoCodes);
        WriteBytes(dir / "image", raw);
        std::FILE* file = OpenFile(dir / "image", "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(SurveyImageCodes(file, c.mode2 ? SectorMode::Mode2 : SectorMode::Mode1), c.expected);
        std::fclose(file);
    }
}

} // namespace
} // namespace quarrow::test
