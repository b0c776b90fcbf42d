// CloneCD images found through their .ccd: the .img beside it is its
// namesake in whatever letter case, which is no news to the player.

#include <gtest/gtest.h>

#include "clone_cd.h"
#include "container_fixture.h"
#include "data_track.h"
#include "image_writer.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

TEST(CloneCd, TheImageBesideInCapitalsIsReadWithoutANote) {
    ScratchDir scratch("quarrow-ccd");
    const Bytes& plain = SmallGameImage();
    const auto sectors = static_cast<std::uint32_t>(plain.size() / kSector);
    WriteBytes(scratch / "game.ccd", Text(CloneCdDescriptor(1, sectors)));
    WriteBytes(scratch / "GAME.IMG", WrapRawMode1(plain));
    const DataTrackSearch search = FindDataTrack(scratch / "game.ccd");
    ASSERT_TRUE(search.track) << search.error;
    EXPECT_TRUE(search.track->notes.empty()) << search.track->notes[0];
}

} // namespace
} // namespace quarrow::test
