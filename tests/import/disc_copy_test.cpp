// The disc import: DATA and FMV copied whole from a disc root into the
// destination, through the portable folder copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "copy_folder.h"
#include "import_job.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "unreadable.h"

namespace quarrow::test {
namespace {

class DiscCopy : public ::testing::Test {
protected:
    ExtractResult Import() {
        ExtractOptions options;
        options.destination = m_work.Path();
        return ImportDisc(m_disc.Path(), options);
    }

    const Bytes m_cred = PatternBytes(3000, 1);
    const Bytes m_level = PatternBytes(70000, 2);
    const Bytes m_intro = PatternBytes(5000, 3);
    const Tree m_fullDisc = {
        {"DATA/", {}},
        {"DATA/CRED1.PCX", m_cred},
        {"DATA/LEVELS/", {}},
        {"DATA/LEVELS/LEVEL1.PHD", m_level},
        {"DATA/EMPTY/", {}},
        {"FMV/", {}},
        {"FMV/INTRO.RPL", m_intro},
    };
    ScratchDir m_disc{"quarrow-disc"};
    ScratchDir m_work{"quarrow-work"};
};

TEST_F(DiscCopy, CopiesBothTreesWithTheirSubFolders) {
    PlantTree(m_disc.Path(), m_fullDisc);
    PlantTree(m_disc.Path(), {{"SETUP.EXE", Bytes{1, 2}}, {"DATA.NOW/SAVE.0", Bytes{3}}});

    EXPECT_EQ(Import(), ExtractOk);
    EXPECT_EQ(SnapshotTree(m_work.Path()), m_fullDisc);
}

TEST_F(DiscCopy, ReusesExistingFoldersAndReplacesSameNamedFiles) {
    PlantTree(m_disc.Path(), m_fullDisc);
    PlantTree(m_work.Path(), {{"DATA/CRED1.PCX", Bytes(9000, 0x55)}, {"DATA/MINE.TXT", Bytes{7}}, {"FMV/", {}}});

    EXPECT_EQ(Import(), ExtractOk);
    Tree expected = m_fullDisc;
    expected["DATA/MINE.TXT"] = Bytes{7}; // files the disc does not have stay
    EXPECT_EQ(SnapshotTree(m_work.Path()), expected);
}

TEST_F(DiscCopy, MissingSourceFolderGivesAnEmptyFolderAndSuccess) {
    const Tree withoutFmv = {{"DATA/", {}}, {"DATA/CRED1.PCX", m_cred}};
    struct Case {
        const char* name;
        Tree disc;
        Tree expected;
    };
    const Case cases[] = {
        {"disc without FMV", withoutFmv, {{"DATA/", {}}, {"DATA/CRED1.PCX", m_cred}, {"FMV/", {}}}},
        {"disc without DATA", {{"FMV/INTRO.RPL", m_intro}}, {{"DATA/", {}}, {"FMV/", {}}, {"FMV/INTRO.RPL", m_intro}}},
    };
    for (const Case& c : cases) {
        ScratchDir disc("quarrow-disc");
        ScratchDir work("quarrow-work");
        PlantTree(disc.Path(), c.disc);
        ExtractOptions options;
        options.destination = work.Path();
        EXPECT_EQ(ImportDisc(disc.Path(), options), ExtractOk) << c.name;
        EXPECT_EQ(SnapshotTree(work.Path()), c.expected) << c.name;
    }
}

TEST_F(DiscCopy, UnreadableFileFailsTheImportAfterEveryOtherFileIsCopied) {
    PlantTree(m_disc.Path(), m_fullDisc);
    Unreadable::OpenToAnyone(m_work.Path());
    const Unreadable locked(m_disc / "DATA/CRED1.PCX");

    EXPECT_EQ(Import(), ExtractReadFailed);
    Tree expected = m_fullDisc;
    expected.erase("DATA/CRED1.PCX");
    EXPECT_EQ(SnapshotTree(m_work.Path()), expected); // FMV too, and no temporary file
}

TEST_F(DiscCopy, UnwritableFileFailsTheImportAfterEveryOtherFileIsCopied) {
    PlantTree(m_disc.Path(), m_fullDisc);
    // A folder where a disc file should go: nothing can be renamed over it.
    PlantTree(m_work.Path(), {{"DATA/CRED1.PCX/", {}}});

    EXPECT_EQ(Import(), ExtractWriteFailed);
    Tree expected = m_fullDisc;
    expected.erase("DATA/CRED1.PCX");
    expected["DATA/CRED1.PCX/"];
    EXPECT_EQ(SnapshotTree(m_work.Path()), expected);
}

TEST_F(DiscCopy, DataThatIsAFileFailsAndFmvIsNotAttempted) {
    PlantTree(m_disc.Path(), m_fullDisc);
    PlantTree(m_work.Path(), {{"DATA", Bytes{1}}});

    EXPECT_EQ(Import(), ExtractFolderFailed);
    EXPECT_EQ(SnapshotTree(m_work.Path()), (Tree{{"DATA", Bytes{1}}}));
}

TEST_F(DiscCopy, StopInTheMiddleOfAFileLeavesNoPartOfIt) {
    const Bytes big = PatternBytes(3 * 1024 * 1024 + 5, 9); // more than one copy chunk
    PlantTree(m_disc.Path(), {{"DATA/BIG.PHD", big}, {"FMV/INTRO.RPL", m_intro}});
    PlantTree(m_work.Path(), {{"DATA/BIG.PHD", Bytes{4, 5}}});
    int polls = 0;
    ExtractOptions options;
    options.destination = m_work.Path();
    // The first poll comes before the file, the next ones between its chunks.
    options.stopRequested = [&polls] { return ++polls > 2; };

    EXPECT_EQ(ImportDisc(m_disc.Path(), options), ExtractStopped);
    EXPECT_EQ(SnapshotTree(m_work.Path()), (Tree{{"DATA/", {}}, {"DATA/BIG.PHD", Bytes{4, 5}}}));
}

} // namespace
} // namespace quarrow::test
