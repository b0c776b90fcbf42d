// The disc import: DATA and FMV copied whole from a disc root into the
// destination, through the portable folder copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "copy_folder.h"
#include "import_job.h"
#include "native_file.h"
#include "scratch_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quarrow::test {
namespace {

// Keeps one source file from being read while it lives: on Windows by
// holding it open without sharing, elsewhere by putting a link to nothing in
// its place (which also stops a reader running as root).
class UnreadableFile {
public:
    explicit UnreadableFile(const std::string& path) {
#ifdef _WIN32
        m_handle = CreateFileW(NativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(m_handle, INVALID_HANDLE_VALUE);
#else
        std::filesystem::remove(path);
        std::filesystem::create_symlink("nowhere", path);
#endif
    }
    ~UnreadableFile() {
#ifdef _WIN32
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
#endif
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
#ifdef _WIN32
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#endif
};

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

TEST_F(DiscCopy, MissingSourceFoldersGiveEmptyFoldersAndSuccess) {
    const Tree withoutFmv = {{"DATA/", {}}, {"DATA/CRED1.PCX", m_cred}};
    struct Case {
        const char* name;
        Tree disc;
        Tree expected;
    };
    const Case cases[] = {
        {"disc without FMV", withoutFmv, {{"DATA/", {}}, {"DATA/CRED1.PCX", m_cred}, {"FMV/", {}}}},
        {"disc with neither", {{"README.TXT", Bytes{1}}}, {{"DATA/", {}}, {"FMV/", {}}}},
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
    const UnreadableFile locked(m_disc / "DATA/CRED1.PCX");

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
