// `quarrow install --verify`: the files it mends and the files it refuses,
// named on the way, and what it says of sources that carry no sector codes.

#include <gtest/gtest.h>

#include <filesystem>

#include "image_writer.h"
#include "imported_game.h"
#include "memory_reader.h"
#include "scratch_dir.h"
#include "tool_runner.h"
#include "tree_walker.h"

namespace quarrow::test {
namespace {

const std::vector<FileSpec> kDisc = {
    {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
    {"DATA/SUB/MAP.DAT;1", PatternBytes(12, 2)},
    {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)},
};

// The first sector of a file of the plain image ("DATA\\CRED1.PCX;1").
std::uint32_t FirstSectorOf(const Bytes& plain, const std::string& path) {
    MemoryReader reader(plain);
    std::uint32_t sector = 0;
    WalkTree(reader, [&](const TreeEntry& entry) {
        if (entry.path == ".\\" + path) sector = entry.offset / kSector;
        return WalkStep::Take;
    });
    if (sector == 0) throw std::runtime_error("no " + path + " in the image");
    return sector;
}

class CheckedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(Dest());
        m_plain = BuildImage(kDisc);
        WriteBytes(m_dir / "GAME.ISO", m_plain);
    }

    std::string Dest() const { return m_dir / "dest"; }
    RunResult Install(const std::string& source) {
        return Quarrow({"install", source, "--dest", Dest(), "--verify"}, m_dir.Path());
    }

    ScratchDir m_dir{"quarrow-checked"};
    Bytes m_plain;
};

TEST_F(CheckedInstall, IntactImageSaysEverySectorWasChecked) {
    WriteBytes(m_dir / "GAME.GOG", WrapRawMode2Form1(m_plain));
    const RunResult run = Install(m_dir / "GAME.GOG");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("none needed mending"), std::string::npos) << run.out;
    EXPECT_EQ(SnapshotTree(Dest()), kImported);
}

TEST_F(CheckedInstall, MendsOneFileAndRefusesAnotherNamingBoth) {
    Bytes raw = WrapRawMode1(m_plain);
    DamageSector(raw, FirstSectorOf(m_plain, "DATA\\CRED1.PCX;1") + 1, SectorDamage::OneByte);
    const std::uint32_t intro = FirstSectorOf(m_plain, "FMV\\INTRO.AVI;1");
    DamageSector(raw, intro, SectorDamage::Unmendable);
    WriteBytes(m_dir / "GAME.GOG", raw);

    const RunResult run = Install(m_dir / "GAME.GOG");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("mended DATA/CRED1.PCX: 1 sector"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("damaged FMV/INTRO.AVI: sector " + std::to_string(intro) + " cannot be mended"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("damaged beyond"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("quarrow verify"), std::string::npos) << run.err;
    Tree expected = kImported;
    expected.erase("FMV/INTRO.AVI"); // nothing of it, not even a partial file
    EXPECT_EQ(SnapshotTree(Dest()), expected);
}

// Without --verify the same image imports "successfully", damage and all.
TEST_F(CheckedInstall, WithoutVerifyTheDamageGoesUnseen) {
    Bytes raw = WrapRawMode1(m_plain);
    DamageSector(raw, FirstSectorOf(m_plain, "FMV\\INTRO.AVI;1"), SectorDamage::Unmendable);
    WriteBytes(m_dir / "GAME.GOG", raw);
    const RunResult run = Quarrow({"install", m_dir / "GAME.GOG", "--dest", Dest()}, m_dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(SnapshotTree(Dest()), kImported);
}

TEST_F(CheckedInstall, SourcesWithoutCodesAreCopiedUncheckedAndSaySo) {
    std::filesystem::create_directories(m_dir / "disc/DATA/SUB");
    std::filesystem::create_directories(m_dir / "disc/FMV");
    for (const auto& [path, bytes] : kImported) {
        if (path.back() != '/') WriteBytes(m_dir / ("disc/" + path), bytes);
    }
    for (const char* source : {"GAME.ISO", "disc"}) {
        SCOPED_TRACE(source);
        std::filesystem::remove_all(Dest());
        std::filesystem::create_directory(Dest());
        const RunResult run = Install(m_dir / std::string(source));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("carry no"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Every sector"), std::string::npos) << run.out;
        EXPECT_EQ(SnapshotTree(Dest()), kImported);
    }
}

} // namespace
} // namespace quarrow::test
