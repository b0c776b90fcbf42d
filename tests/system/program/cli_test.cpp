// The quarrow program as a user runs it: exit status, what goes to stdout
// and stderr, and what lands in the destination.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "case_name.h"
#include "child_process.h"
#include "extract_fixture.h"
#include "image_writer.h"
#include "imported_game.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

// What the image holds; the import takes DATA and FMV only.
const std::vector<FileSpec> kDisc = {
    {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
    {"DATA/SUB/MAP.DAT;1", PatternBytes(12, 2)},
    {"DATA.NOW/SAVE.DAT;1", PatternBytes(700, 3)},
    {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)},
    {"OTHER/X.DAT;1", PatternBytes(40, 5)},
    {"README.TXT;1", PatternBytes(90, 6)},
};

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    // Read for rows with exit status 0. For the others the test demands an empty stdout whatever
    // stands here.
    const char* out; // a text stdout must hold ("" for none)
};

// Status 0 rows show that help and version need no image: HelpWinsOverACommand names a missing one
// and still succeeds. Status 2 rows pair a command with an option or argument it does not take. An
// option belongs to particular commands, so a new one needs a row for each command that must
// refuse it; --json, for one, is refused by install and list here, while verify takes it.
const UsageCase kUsageCases[] = {
    {"Help", {"--help"}, 0, "Usage: quarrow"},
    {"ShortHelp", {"-h"}, 0, "Usage: quarrow"},
    {"HelpWinsOverACommand", {"install", "GAME.GOG", "--help"}, 0, "Usage: quarrow"},
    {"HelpOfACommand", {"help", "install"}, 0, "Examples:\n  quarrow install gog"},
    {"CommandHelp", {"status", "--help"}, 0, "Usage: quarrow status"},
    {"HelpListsTheShortVerbose", {"help"}, 0, "--verbose, -v"},
    {"HelpOfNoCommand", {"help", "extract"}, 2, ""},
    {"RepeatedDest", {"install", "GAME.GOG", "--dest", "a", "--dest", "b"}, 2, ""},
    {"CheckWithInstall", {"install", "GAME.GOG", "--check"}, 2, ""},
    {"Version", {"--version"}, 0, "quarrow 1.1.0.1\n"},
    {"NoArgumentsShowsTheStatus", {}, 0, "GOG"},
    {"StatusWithAnArgument", {"status", "gog"}, 2, ""},
    {"StatusDestWithoutFolder", {"status", "--dest"}, 2, ""},
    {"VerboseWithList", {"list", "GAME.GOG", "--verbose"}, 2, ""},
    {"JsonWithInstall", {"install", "GAME.GOG", "--json"}, 2, ""},
    {"JsonWithList", {"list", "GAME.GOG", "--json"}, 2, ""},
    {"UnknownCommand", {"extract", "GAME.GOG"}, 2, ""},
    {"UnknownOption", {"install", "GAME.GOG", "--force"}, 2, ""},
    {"InstallWithoutImage", {"install"}, 2, ""},
    {"InstallWithTwoImages", {"install", "A.GOG", "B.GOG"}, 2, ""},
    {"DestWithoutFolder", {"install", "GAME.GOG", "--dest"}, 2, ""},
    {"EmptyDest", {"install", "GAME.GOG", "--dest="}, 2, ""},
    {"ListWithDest", {"list", "GAME.GOG", "--dest", "out"}, 2, ""},
    {"VerifyWithList", {"list", "GAME.GOG", "--verify"}, 2, ""},
    {"VerifyWithStatus", {"status", "--verify"}, 2, ""},
};

// Holds no state: gtest hands the rows of kUsageCases to the test below one at a time through
// GetParam().
class CommandLineUsage : public ::testing::TestWithParam<UsageCase> {};

// Runs the row in a scratch folder that starts out empty, so whatever is found there afterwards
// was put there by the program. The two streams exclude each other: a success leaves stderr empty,
// a refusal leaves stdout empty.
TEST_P(CommandLineUsage, ExitsWithItsStatusAndTouchesNothing) {
    const UsageCase& c = GetParam();
    ScratchDir cwd("quarrow-cli");
    const RunResult run = Quarrow(c.args, cwd.Path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.exitCode == 0) {
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    } else {
        // The reason, then where to look for help; nothing on stdout.
        EXPECT_EQ(run.out, "");
        // The check for emptiness has to be an ASSERT, because the next line reads lines[0].
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 tries the start of the string alone, which makes this a test for
        // the prefix.
        EXPECT_EQ(lines[0].rfind("quarrow: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
    // Holds for refusals and successes alike: neither a wrong command line nor a status query may
    // leave a file or a folder in the current folder.
    EXPECT_TRUE(SnapshotTree(cwd.Path()).empty());
}

// CaseName() supplies the last part of each test's name. gtest wants that part unique and made of
// letters, digits and underscores, so the names in the table have no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineUsage, ::testing::ValuesIn(kUsageCases), CaseName());

// A scratch folder holding the images and the destination folder "dest".
class CommandLine : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test and calls this first, so a test may change the
    // folder without disturbing another. GAME.GOG is the good image; the rest each fail for a
    // different reason, and the failure tests below look for that reason in the message.
    void SetUp() override {
        std::filesystem::create_directory(Dest());
        const Bytes plain = BuildImage(kDisc);
        WriteBytes(m_dir / "GAME.GOG", WrapRawMode1(plain));
        // 94080 bytes, exactly 40 raw sectors: the size alone would pass for a raw image, so the
        // content has to give it away.
        WriteBytes(m_dir / "NOTISO.BIN", PatternBytes(40 * 2352));
        Bytes cut = WrapRawMode1(plain);
        // Takes 4704 bytes off the end. What remains is still a whole number of sectors with its
        // descriptor in place, so the image opens and the loss shows where data is missing.
        cut.resize(cut.size() - 2352 * 2); // OTHER/X.DAT and the end of FMV/INTRO.AVI are gone
        WriteBytes(m_dir / "CUT.GOG", cut);
        // A readable volume with neither DATA nor FMV: it must fail for what it lacks, not as an
        // unreadable image.
        WriteBytes(m_dir / "OTHER.ISO", BuildImage({{"OTHER/X.DAT;1", PatternBytes(40)}}));
        // Cut inside sector 16, the volume descriptor, raw and plain.
        Bytes cutRaw = WrapRawMode1(plain);
        // 16 whole raw sectors, numbered 0 to 15, and 1000 bytes of the next: 37632 + 1000 = 38632
        // bytes.
        cutRaw.resize(16 * 2352 + 1000);
        WriteBytes(m_dir / "CUT16.GOG", cutRaw);
        // The same cut counted in 2048-byte sectors: 32768 + 1000 = 33768 bytes.
        WriteBytes(m_dir / "CUT16.ISO", Bytes(plain.begin(), plain.begin() + 16 * 2048 + 1000));
    }

    // Exists from SetUp on. Tests that run quarrow more than once remove and recreate it between
    // runs, so that one run's files cannot pass for the next one's.
    std::string Dest() const { return m_dir / "dest"; }

    ScratchDir m_dir{"quarrow-cli"};
};

// DATA.NOW is the trap in the image: its name begins with DATA, so a test on the prefix alone
// would let SAVE.DAT through. Comparing the whole tree finds a file too many as well as one
// missing or altered.
TEST_F(CommandLine, InstallPutsOnlyDataAndFmvIntoTheDestination) {
    const RunResult run = Quarrow({"install", m_dir / "GAME.GOG", "--dest", Dest()}, m_dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(SnapshotTree(Dest()), kImported);
}

TEST_F(CommandLine, InstallWithoutDestUsesTheCurrentFolder) {
    // Runs inside the destination itself, so the relative image path also shows that paths are
    // taken from the current folder.
    const RunResult run = Quarrow({"install", "../GAME.GOG"}, Dest());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SnapshotTree(Dest()), kImported);
}

TEST_F(CommandLine, InstallListsTheFilesOnlyWhenVerbose) {
    const RunResult verbose =
        Quarrow({"install", m_dir / "GAME.GOG", "--dest", Dest(), "--verbose"}, m_dir.Path());
    ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
    const std::vector<std::string> lines = Lines(verbose.out);
    for (const char* file : {"DATA/CRED1.PCX", "DATA/SUB/MAP.DAT", "FMV/INTRO.AVI"}) {
        // Exactly one line per file: 0 would mean it went unreported, 2 that it was reported
        // twice.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(file) != std::string::npos; }),
                  1)
            << file << " in:\n" << verbose.out;
    }
    for (const char* skipped : {"SAVE.DAT", "X.DAT", "README"}) {
        EXPECT_EQ(verbose.out.find(skipped), std::string::npos) << skipped << " in:\n" << verbose.out;
    }

    // Quiet otherwise: the result alone, and no bar where no terminal is.
    std::filesystem::remove_all(Dest());
    // The second run needs an empty destination, so that it does the same work as the verbose one
    // and differs from it in its output alone.
    std::filesystem::create_directory(Dest());
    const RunResult quiet = Quarrow({"install", m_dir / "GAME.GOG", "--dest", Dest()}, m_dir.Path());
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_NE(quiet.out.find("DATA and FMV are now in"), std::string::npos) << quiet.out;
    for (const char* file : {"CRED1.PCX", "MAP.DAT", "INTRO.AVI"}) {
        EXPECT_EQ(quiet.out.find(file), std::string::npos) << file << " in:\n" << quiet.out;
    }
    EXPECT_EQ(quiet.err, "");
    // A progress bar redraws its line with a carriage return, so the absence of that character in
    // both streams shows that none was drawn, in either mode.
    for (const RunResult* run : {&verbose, &quiet}) {
        EXPECT_EQ(run->out.find('\r'), std::string::npos) << "a progress bar where no terminal is";
        EXPECT_EQ(run->err.find('\r'), std::string::npos) << "a progress bar where no terminal is";
    }
}

// Runs quarrow with stdout a pipe whose reader is already gone, as after
// "| head" has read its lines: each write fails with EPIPE, or, unless the
// program ignores it, raises SIGPIPE. The exit status as a shell gives it.
int QuarrowIntoAClosedPipe(const std::vector<std::string>& args, const std::string& cwd, const std::string& errPath) {
    // pipeEnds[0] is the end to read from, pipeEnds[1] the end to write to. The first is closed
    // before the child starts, so that even its first write finds no reader; closing it later
    // would let early output slip into the pipe's buffer and succeed.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    close(pipeEnds[0]);
    ChildProcess quarrow(QUARROW_CLI, args, cwd, pipeEnds[1], errPath);
    // The parent's copy is of no further use once the child has been started with the descriptor
    // as its stdout.
    close(pipeEnds[1]);
    // A start that fails, or a run longer than 60 seconds, gives -1, which no caller can mistake
    // for the 0 it expects.
    if (!quarrow.Started() || !quarrow.WaitForEnd(std::chrono::seconds(60))) return -1;
    return quarrow.ExitCode();
}

// Each command that prints a result must end with 0 and say nothing on stderr although its output
// cannot be delivered. A process that SIGPIPE kills is reported as 128 + 13 = 141.
TEST_F(CommandLine, AClosedStdoutEndsTheProgramCleanly) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"install", {"install", "GAME.GOG", "--dest", Dest()}},
        {"install --verbose", {"install", "GAME.GOG", "--dest", Dest(), "--verbose"}},
        {"list", {"list", "GAME.GOG"}},
        {"verify", {"verify", "GAME.GOG"}},
        {"status", {"status", "--dest", Dest()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Dest());
        std::filesystem::create_directory(Dest());
        EXPECT_EQ(QuarrowIntoAClosedPipe(c.args, m_dir.Path(), m_dir / "err.txt"), 0) << "141 is SIGPIPE";
        const Bytes err = ReadBytes(m_dir / "err.txt");
        EXPECT_EQ(std::string(err.begin(), err.end()), "");
        // The import itself is not cut short by a reader that went away.
        if (c.args[0] == "install") {
            EXPECT_EQ(SnapshotTree(Dest()), kImported);
        }
    }
}

// Failures while working end with 1, unlike the 2 for a wrong command line. Each row breaks one
// thing and leaves the rest valid, so the words looked for can come from that fault alone;
// DestinationIsAFile names the good image twice, once as the destination.
TEST_F(CommandLine, FailedInstallSaysWhyOnOneLine) {
    struct Case {
        const char* name;
        std::string image;
        std::string dest;
        const char* why; // a few words the line must hold
    };
    const Case cases[] = {
        {"MissingImage", m_dir / "MISSING.GOG", Dest(), "cannot be opened"},
        {"NotAnImage", m_dir / "NOTISO.BIN", Dest(), "ISO 9660"},
        {"ImageCutOff", m_dir / "CUT.GOG", Dest(), "ends before"},
        {"ImageOfAnotherDisc", m_dir / "OTHER.ISO", Dest(), "no files in DATA or FMV"},
        {"RawImageCutInsideItsDescriptor", m_dir / "CUT16.GOG", Dest(), "ends before its volume descriptor"},
        {"PlainImageCutInsideItsDescriptor", m_dir / "CUT16.ISO", Dest(), "ends before its volume descriptor"},
        {"DestinationIsAFile", m_dir / "GAME.GOG", m_dir / "GAME.GOG", "not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Quarrow({"install", c.image, "--dest", c.dest}, m_dir.Path());
        EXPECT_EQ(run.exitCode, 1);
        const std::vector<std::string> lines = Lines(run.err);
        // A single line also shows that no second message, such as one from a caller further up,
        // follows the first.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("quarrow: ", 0), 0u) << run.err;
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << run.err;
    }
}

TEST_F(CommandLine, ListPrintsEveryEntryWithItsSize) {
    const RunResult run = Quarrow({"list", m_dir / "GAME.GOG"}, m_dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each line: a size ("-" for a folder), then the path as the image names it.
    std::vector<std::pair<std::string, std::string>> listed;
    for (const std::string& line : Lines(run.out)) {
        // Extraction with >> skips the blanks that align the columns, so the comparison does not
        // depend on their width. It would cut a path at a space, and the names in this image have
        // none.
        std::istringstream fields(line);
        std::string size;
        std::string path;
        fields >> size >> path;
        listed.emplace_back(size, path);
    }
    // Compared as a sequence, so the order counts too: a folder comes right before what it holds,
    // and a file keeps its version suffix, which install drops.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"-", "DATA/"},           {"5000", "DATA/CRED1.PCX;1"},
        {"-", "DATA/SUB/"},       {"12", "DATA/SUB/MAP.DAT;1"},
        {"-", "DATA.NOW/"},       {"700", "DATA.NOW/SAVE.DAT;1"},
        {"-", "FMV/"},            {"3000", "FMV/INTRO.AVI;1"},
        {"-", "OTHER/"},          {"40", "OTHER/X.DAT;1"},
        {"90", "README.TXT;1"},
    };
    EXPECT_EQ(listed, expected) << run.out;
    EXPECT_EQ(SnapshotTree(Dest()), Tree{});
}

TEST_F(CommandLine, InstallGoesWhereTheArgumentsSay) {
    // The same image under a name that begins with a dash, which without the preceding -- would be
    // taken for an option.
    std::filesystem::copy_file(m_dir / "GAME.GOG", m_dir / "-GAME.GOG");
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"--dest=DIR", {"install", "GAME.GOG", "--dest=" + Dest()}},
        {"an image named with a dash after --", {"install", "--dest", Dest(), "--", "-GAME.GOG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Dest());
        std::filesystem::create_directory(Dest());
        const RunResult run = Quarrow(c.args, m_dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(SnapshotTree(Dest()), kImported);
        // Had --dest been misread, the files would have landed in the current folder, which is
        // m_dir and not the destination.
        EXPECT_FALSE(std::filesystem::exists(m_dir / "DATA")) << "installed into the current folder";
    }
}

// An image whose FMV file is large but costs no disk: its data is a hole.
std::string WriteLargeSparseImage(const std::string& path, std::uint64_t bigSize) {
    // Lays out the image by hand so that the large file can come last. bigAt is asked for after
    // the other allocations and takes no sectors itself; an allocation behind it would share
    // sectors with the hole.
    HandImage image;
    const std::uint32_t data = image.Allocate();
    const std::uint32_t fmv = image.Allocate();
    const RecordSpec cred = image.File("CRED1.PCX;1", PatternBytes(5000, 1));
    const std::uint32_t bigAt = image.Allocate(0);
    image.Directory(data, HandImage::kRoot, {cred});
    // A directory record keeps the size in 32 bits, so bigSize has to stay below 4 GiB; the 512
    // MiB used here fit.
    image.Directory(fmv, HandImage::kRoot, {{"BIG.RPL;1", bigAt, static_cast<std::uint32_t>(bigSize), false, {}, {}}});
    image.Directory(HandImage::kRoot, HandImage::kRoot, {HandImage::Dir("DATA", data), HandImage::Dir("FMV", fmv)});
    WriteBytes(path, image.Finish());
    // Growing a file fills it with zeros, which file systems with sparse files keep as a hole. The
    // multiplication is done in 64 bits so that the length cannot wrap.
    std::filesystem::resize_file(path, std::uint64_t{bigAt} * kSector + bigSize);
    return path;
}

// The file must be large enough that the copy is still under way when the polling below notices
// it. CRED1.PCX is small and comes before it, and so serves as the finished file that has to
// survive.
TEST_F(CommandLine, SignalInTheMiddleOfAFileStopsAndRemovesIt) {
    constexpr std::uint64_t kBig = 512ull * 1024 * 1024;
    const std::filesystem::space_info space = std::filesystem::space(Dest());
    // Twice the size, 1 GiB: one half for the copy, the other for an image that the file system
    // may not store sparsely.
    if (space.available < 2 * kBig) GTEST_SKIP() << "the destination's disk has too little room for the large file";
    const std::string image = WriteLargeSparseImage(m_dir / "LARGE.ISO", kBig);

    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signalNumber));
        std::filesystem::remove_all(Dest());
        std::filesystem::create_directory(Dest());
        ChildProcess quarrow(QUARROW_CLI, {"install", image, "--dest", Dest()}, m_dir.Path(), m_dir / "out.txt",
                             m_dir / "err.txt");
        ASSERT_TRUE(quarrow.Started());

        // Waits until the large file is being written: a file in FMV that
        // already holds data and is not yet in place under its name.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool writing = false;
        // Stops at the first of three events: the large file has begun, the program has ended, or
        // 60 seconds are over. The ASSERT behind the loop lets only the first one pass.
        while (!writing && !quarrow.Ended() && std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            // FMV may not exist yet. With an error code the iterator is then an end iterator and
            // the loop has no pass, where the form without it would throw.
            for (const auto& entry : std::filesystem::directory_iterator(Dest() + "/FMV", error)) {
                if (entry.path().filename() != "BIG.RPL" && entry.is_regular_file() && entry.file_size() > 0) {
                    writing = true;
                }
            }
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(writing) << "the import ended, or never began the large file";
        ASSERT_TRUE(quarrow.Signal(signalNumber));
        ASSERT_TRUE(quarrow.WaitForEnd(std::chrono::seconds(60)));

        // The shell's convention for death by a signal: SIGINT is 2 and SIGTERM 15, hence 130 and
        // 143.
        EXPECT_EQ(quarrow.ExitCode(), 128 + signalNumber) << "130 for Ctrl-C, 143 for SIGTERM";
        const Bytes err = ReadBytes(m_dir / "err.txt");
        EXPECT_NE(std::string(err.begin(), err.end()).find("interrupted"), std::string::npos);
        // The finished file stays; the one cut short is neither in place nor left beside it.
        EXPECT_EQ(SnapshotTree(Dest()), (Tree{{"DATA/", {}}, {"DATA/CRED1.PCX", PatternBytes(5000, 1)}, {"FMV/", {}}}));
    }
}

// The same reasons as for install, without a destination. Stdout must stay empty, so that a script
// reading the list never takes part of one for the whole.
TEST_F(CommandLine, FailedListSaysWhyOnOneLine) {
    struct Case {
        std::string image;
        const char* why;
    };
    for (const Case& c : {Case{m_dir / "MISSING.GOG", "cannot be opened"}, Case{m_dir / "NOTISO.BIN", "ISO 9660"},
                          Case{m_dir / "CUT16.GOG", "ends before its volume descriptor"},
                          Case{m_dir / "CUT16.ISO", "ends before its volume descriptor"}}) {
        SCOPED_TRACE(c.image);
        const RunResult run = Quarrow({"list", c.image}, m_dir.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
}

// verify judges the raw image's sectors: the one it ends inside is damage.
TEST_F(CommandLine, VerifyOfAnImageCutInsideItsDescriptorFails) {
    // The finding is verify's result and is looked for on stdout, whereas install and list give
    // their reason on stderr. The exit status is 1 in all three.
    const RunResult run = Quarrow({"verify", m_dir / "CUT16.GOG"}, m_dir.Path());
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("ends inside"), std::string::npos) << run.out;
}

} // namespace
} // namespace quarrow::test
