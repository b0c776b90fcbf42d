// The disc import: DATA and FMV copied whole from a disc root into the
// destination, through the portable folder copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "copy_folder.h"
#include "import_job.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "small_file_system.h"
#include "unreadable.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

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

TEST_F(DiscCopy, FolderInTheWayOfAFileFailsTheImportAfterEveryOtherFileIsCopied) {
    PlantTree(m_disc.Path(), m_fullDisc);
    // A folder where a disc file should go: nothing can be renamed over it.
    PlantTree(m_work.Path(), {{"DATA/CRED1.PCX/", {}}});

    EXPECT_EQ(Import(), ExtractFolderInTheWay);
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

#ifndef _WIN32
// Reads one file, but offers the kernel a descriptor of another (an empty
// file): the kernel's copy then reports the end at once, as some pseudo file
// systems do for a file that is not empty.
class EndAtOnceStream : public InputFile {
public:
    EndAtOnceStream(std::unique_ptr<InputFile> inner, const std::string& empty)
        : m_inner(std::move(inner)), m_empty(open(empty.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~EndAtOnceStream() override {
        if (m_empty >= 0) close(m_empty);
    }
    EndAtOnceStream(const EndAtOnceStream&) = delete;
    EndAtOnceStream& operator=(const EndAtOnceStream&) = delete;

    std::int64_t Read(void* buffer, std::size_t size) override { return m_inner->Read(buffer, size); }
    int Descriptor() const override { return m_empty; }

private:
    std::unique_ptr<InputFile> m_inner;
    int m_empty;
};

TEST(FolderCopyKernel, ASourceThatEndsAtOnceThoughNotEmptyIsCopiedThroughMemory) {
    ScratchDir disc("quarrow-disc");
    ScratchDir work("quarrow-work");
    const Bytes level = PatternBytes(3 * 1024 * 1024 + 5, 4); // more than one copy chunk
    PlantTree(disc.Path(), {{"DATA/LEVEL1.PHD", level}, {"EMPTY", {}}});
    ExtractOptions options;
    ProgressReporter progress(options);
    const std::string empty = disc / "EMPTY";
    FolderCopy copy(work.Path(), progress, {}, [&empty](const std::string& path, InputOpen& status) {
        return std::make_unique<EndAtOnceStream>(OpenInputFile(path, status), empty);
    });
    EXPECT_EQ(copy.Copy(disc / "DATA", "DATA", "DATA"), ExtractOk);
    EXPECT_EQ(copy.Result(), ExtractOk);
    EXPECT_EQ(SnapshotTree(work.Path()), (Tree{{"DATA/", {}}, {"DATA/LEVEL1.PHD", level}}));
}
#endif

TEST(FolderCopyKernel, AFullDiskIsAWriteFailureNotAReadFailure) {
    // Source and destination on one small file system, so that the kernel
    // copies between them, and the disk fills part way through the file.
    SmallFileSystem small("size=2m");
    if (!small.Mounted()) GTEST_SKIP() << small.WhyNot();
    const std::string disc = small.Path() + "/disc";
    const std::string work = small.Path() + "/work";
    PlantTree(disc, {{"DATA/BIG.PHD", PatternBytes(1200 * 1024, 5)}});
    PlantTree(work, {{"KEEP", Bytes{1}}});
    ExtractOptions options;
    ProgressReporter progress(options);
    FolderCopy copy(work, progress);
    EXPECT_EQ(copy.Copy(disc + "/DATA", "DATA", "DATA"), ExtractOk);
    EXPECT_EQ(copy.Result(), ExtractWriteFailed);
    EXPECT_EQ(SnapshotTree(work), (Tree{{"DATA/", {}}, {"KEEP", Bytes{1}}})) << "no part of the file is left";
}

} // namespace
} // namespace quarrow::test
