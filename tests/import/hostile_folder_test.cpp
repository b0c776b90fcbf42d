// Crafted disc folders, imported as the disc import does: every import must
// end, copy regular files and real folders only, never read outside the
// source nor write outside the destination, name what it passed over, and
// say truthfully what it could not copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "case_name.h"
#include "image_writer.h"
#include "import_job.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "unreadable.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

const Bytes kCred = PatternBytes(3000, 1);
const Bytes kIntro = PatternBytes(5000, 2);
const Tree kDisc = {{"DATA/CRED1.PCX", kCred}, {"FMV/INTRO.RPL", kIntro}};
const Tree kImported = {{"DATA/", {}}, {"DATA/CRED1.PCX", kCred}, {"FMV/", {}}, {"FMV/INTRO.RPL", kIntro}};

using SkipList = std::set<std::pair<std::string, SkipReason>>;

#ifndef _WIN32
// Undoes a bind mount when the test ends.
class BindMount {
public:
    BindMount(const std::string& from, const std::string& to) : m_to(to) {
        m_mounted = mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (m_mounted) umount2(m_to.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::string m_to;
    bool m_mounted = false;
};

#endif

// A disc folder, an empty destination, and what an import of one into the
// other reported.
class DiscImport {
public:
    DiscImport() {
        PlantTree(m_disc.Path(), kDisc);
        m_discBefore = SnapshotTree(m_disc.Path());
    }

    ExtractResult Run(const InputOpener& open = OpenInputFile) { return RunInto(m_work.Path(), open); }
    ExtractResult RunInto(const std::string& destination, const InputOpener& open = OpenInputFile) {
        ExtractOptions options;
        options.destination = destination;
        m_report.skipped = [this](const SkippedEntry& entry) { m_skipped.emplace(entry.path, entry.reason); };
        return ImportDisc(m_disc.Path(), options, m_report, open);
    }

    const std::string& Disc() const { return m_disc.Path(); }
    std::string Disc(const std::string& relative) const { return m_disc / relative; }
    const std::string& Work() const { return m_work.Path(); }
    Tree Imported() const { return SnapshotTree(m_work.Path()); }
    bool DiscUnchanged() const { return SnapshotTree(m_disc.Path()) == m_discBefore; }
    const SkipList& Skipped() const { return m_skipped; }
    const ImportReport& Report() const { return m_report; }

#ifndef _WIN32
    // Mounts from at to for as long as this import lives.
    bool Bind(const std::string& from, const std::string& to) {
        m_mount = std::make_unique<BindMount>(from, to);
        return m_mount->Mounted();
    }
#endif

private:
    ScratchDir m_disc{"quarrow-disc"};
    ScratchDir m_work{"quarrow-work"};
    Tree m_discBefore;
    ImportReport m_report;
    SkipList m_skipped;
#ifndef _WIN32
    std::unique_ptr<BindMount> m_mount; // undone before the folders are removed
#endif
};

#ifndef _WIN32

void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// One hostile folder: what the test puts on the disc beside kDisc, and what
// the import must leave and report. Returns false when this machine cannot
// make the fixture.
struct HostileFolder {
    const char* name;
    std::function<bool(DiscImport&)> plant;
    ExtractResult result;
    Tree extraImported; // beside kImported
    SkipList skipped;
};

bool Link(const std::string& target, const std::string& at) {
    std::error_code error;
    fs::create_symlink(target, at, error);
    return !error;
}

const HostileFolder kHostileFolders[] = {
    {"LinkToAnEndlessDevice",
     [](DiscImport& d) { return Link("/dev/zero", d.Disc("DATA/ZERO")); },
     ExtractOk, {}, {{"DATA/ZERO", SkipReason::NotAFile}}},
    {"TwoLinksToTheFolderItself",
     [](DiscImport& d) { return Link(".", d.Disc("DATA/A")) && Link(".", d.Disc("DATA/B")); },
     ExtractOk, {}, {{"DATA/A", SkipReason::NotAFile}, {"DATA/B", SkipReason::NotAFile}}},
    {"LinksOutOfTheSource",
     [](DiscImport& d) { return Link("/etc", d.Disc("FMV/ETC")) && Link("/etc/passwd", d.Disc("FMV/PASSWD")); },
     ExtractOk, {}, {{"FMV/ETC", SkipReason::NotAFile}, {"FMV/PASSWD", SkipReason::NotAFile}}},
    {"Fifo",
     [](DiscImport& d) { return mkfifo(d.Disc("DATA/PIPE").c_str(), 0644) == 0; },
     ExtractOk, {}, {{"DATA/PIPE", SkipReason::NotAFile}}},
    {"Socket",
     [](DiscImport& d) {
         MakeSocket(d.Disc("DATA/SOCK"));
         return fs::exists(d.Disc("DATA/SOCK"));
     },
     ExtractOk, {}, {{"DATA/SOCK", SkipReason::NotAFile}}},
    {"DeviceNode",
     [](DiscImport& d) { return mknod(d.Disc("DATA/NULL").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; },
     ExtractOk, {}, {{"DATA/NULL", SkipReason::NotAFile}}},
    {"NamesWindowsCannotHold",
     [](DiscImport& d) {
         PlantTree(d.Disc(), {{"DATA/COM1", Bytes{1}}, {"DATA/aux.txt", Bytes{2}}, {"DATA/A:B", Bytes{3}},
                              {"DATA/A\\B", Bytes{4}}, {"DATA/\x01X", Bytes{5}}, {"DATA/LPT9.DAT;1", Bytes{6}},
                              {"FMV/nul/", {}}, {"FMV/nul/X", Bytes{7}}});
         return true;
     },
     ExtractOk, {},
     {{"DATA/COM1", SkipReason::UnsafeName},
      {"DATA/aux.txt", SkipReason::UnsafeName},
      {"DATA/A:B", SkipReason::UnsafeName},
      {"DATA/A\\B", SkipReason::UnsafeName},
      {"DATA/\x01X", SkipReason::UnsafeName},
      {"DATA/LPT9.DAT;1", SkipReason::UnsafeName},
      {"FMV/nul", SkipReason::UnsafeName}}},
    {"TwoNamesForOneFile",
     [](DiscImport& d) {
         PlantTree(d.Disc(), {{"DATA/README", Bytes{1}}, {"DATA/readme", Bytes{2}}, {"DATA/X;1", Bytes{3}},
                              {"DATA/X", Bytes{4}}, {"DATA/SUB./", {}}, {"DATA/SUB/", {}},
                              // "\xC3\x89" is an upper-case E acute, "\xC3\xA9" its lower case
                              {"DATA/\xC3\x89" "CRAN", Bytes{5}}, {"DATA/\xC3\xA9" "cran", Bytes{6}}});
         return true;
     },
     ExtractOk,
     {{"DATA/README", Bytes{1}}, {"DATA/X", Bytes{4}}, {"DATA/SUB/", {}}, {"DATA/\xC3\x89" "CRAN", Bytes{5}}},
     {{"DATA/readme", SkipReason::SameName}, {"DATA/X;1", SkipReason::SameName},
      {"DATA/SUB.", SkipReason::SameName}, {"DATA/\xC3\xA9" "cran", SkipReason::SameName}}},
    {"DestinationDataMountedInsideTheSource",
     [](DiscImport& d) {
         // The destination's DATA, shown again below the source's DATA:
         // copying it would write into what is being read, level by level.
         fs::create_directory(d.Disc("DATA/SUB"));
         fs::create_directory(d.Work() + "/DATA");
         return d.Bind(d.Work() + "/DATA", d.Disc("DATA/SUB"));
     },
     ExtractOk, {}, {{"DATA/SUB", SkipReason::EnteredBefore}}},
    {"FolderMountedInsideItself",
     [](DiscImport& d) {
         // Looks like a plain folder, as a host's link does under Wine.
         fs::create_directory(d.Disc("DATA/LOOP"));
         return d.Bind(d.Disc("DATA"), d.Disc("DATA/LOOP"));
     },
     ExtractOk, {}, {{"DATA/LOOP", SkipReason::EnteredBefore}}},
};

class HostileFolderImport : public ::testing::TestWithParam<HostileFolder> {};

TEST_P(HostileFolderImport, CopiesOnlyWhatItShouldAndNamesWhatItSkipped) {
    const HostileFolder& c = GetParam();
    DiscImport disc;
    if (!c.plant(disc)) GTEST_SKIP() << "this machine cannot make the fixture";

    EXPECT_EQ(disc.Run(), c.result);
    Tree expected = kImported;
    expected.insert(c.extraImported.begin(), c.extraImported.end());
    EXPECT_EQ(disc.Imported(), expected);
    EXPECT_EQ(disc.Skipped(), c.skipped);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFolderImport, ::testing::ValuesIn(kHostileFolders), CaseName());

TEST(DiscImportPermissions, UnreadableFolderOrFileFailsAfterEverythingElseIsCopied) {
    for (const char* locked : {"DATA/SUB", "DATA/SUB/MAP.DAT"}) {
        SCOPED_TRACE(locked);
        DiscImport disc;
        PlantTree(disc.Disc(), {{"DATA/SUB/MAP.DAT", Bytes{1}}, {"DATA/Z.DAT", Bytes{2}}});
        Unreadable::OpenToAnyone(disc.Work());
        ExtractResult result;
        {
            const Unreadable unreadable(disc.Disc(locked));
            result = disc.Run();
        }
        EXPECT_EQ(result, ExtractReadFailed);
        Tree expected = kImported;
        expected["DATA/SUB/"];
        expected["DATA/Z.DAT"] = Bytes{2};
        // The folder is made before its listing fails; FMV comes after DATA.
        EXPECT_EQ(disc.Imported(), expected);
    }
}

#endif

// Reads that fail through the seam the copy opens its files by: the file
// cannot be opened, or its data stops with an error part way.
class FailingStream : public InputFile {
public:
    FailingStream(std::unique_ptr<InputFile> inner, std::int64_t failAfter)
        : m_inner(std::move(inner)), m_left(failAfter) {}
    std::int64_t Read(void* buffer, std::size_t size) override {
        if (m_left <= 0) return -1;
        const std::int64_t got = m_inner->Read(buffer, std::min<std::size_t>(size, static_cast<std::size_t>(m_left)));
        if (got > 0) m_left -= got;
        return got;
    }

private:
    std::unique_ptr<InputFile> m_inner;
    std::int64_t m_left;
};

TEST(DiscImportReads, ReadFailureFailsTheImportAfterEveryOtherFileIsCopied) {
    struct Case {
        const char* name;
        std::int64_t failAfter; // -1: the open fails
    };
    const Bytes big = PatternBytes(3 * 1024 * 1024 + 5, 7); // more than one copy chunk
    for (const Case& c : {Case{"open", -1}, Case{"part way", 1024 * 1024 + 3}}) {
        SCOPED_TRACE(c.name);
        DiscImport disc;
        PlantTree(disc.Disc(), {{"DATA/BIG.PHD", big}});
        PlantTree(disc.Work(), {{"DATA/BIG.PHD", Bytes{4, 5}}});
        const InputOpener open = [&](const std::string& path, InputOpen& status) -> std::unique_ptr<InputFile> {
            std::unique_ptr<InputFile> stream = OpenInputFile(path, status);
            if (path.find("BIG.PHD") == std::string::npos) return stream;
            if (c.failAfter < 0) {
                status = InputOpen::Failed;
                return nullptr;
            }
            return std::make_unique<FailingStream>(std::move(stream), c.failAfter);
        };
        EXPECT_EQ(disc.Run(open), ExtractReadFailed);
        Tree expected = kImported;
        expected["DATA/BIG.PHD"] = Bytes{4, 5}; // the old file stays whole; no temporary file
        EXPECT_EQ(disc.Imported(), expected);
    }
}

TEST(DiscImportReads, FileThatIsNoFileWhenOpenedIsSkippedAndNamed) {
    DiscImport disc;
    PlantTree(disc.Disc(), {{"DATA/DEVICE", Bytes{1}}});
    const InputOpener open = [](const std::string& path, InputOpen& status) -> std::unique_ptr<InputFile> {
        if (path.find("DEVICE") == std::string::npos) return OpenInputFile(path, status);
        status = InputOpen::NotAFile;
        return nullptr;
    };
    EXPECT_EQ(disc.Run(open), ExtractOk);
    EXPECT_EQ(disc.Imported(), kImported);
    EXPECT_EQ(disc.Skipped(), (SkipList{{"DATA/DEVICE", SkipReason::NotAFile}}));
}

TEST(DiscImportWrites, FailureInsideDataStillCopiesFmv) {
    DiscImport disc;
    PlantTree(disc.Disc(), {{"DATA/LEVELS/LEVEL1.PHD", Bytes{1}}, {"DATA/Z.DAT", Bytes{2}}});
    PlantTree(disc.Work(), {{"DATA/LEVELS", Bytes{9}}}); // a file where a folder must go

    EXPECT_EQ(disc.Run(), ExtractFolderFailed);
    Tree expected = kImported;
    expected["DATA/LEVELS"] = Bytes{9};
    expected["DATA/Z.DAT"] = Bytes{2};
    EXPECT_EQ(disc.Imported(), expected);
}

TEST(DiscImportNames, FindsDataAndFmvInAnyCaseAndWritesUpperCase) {
    DiscImport disc;
    fs::remove_all(disc.Disc("DATA"));
    fs::remove_all(disc.Disc("FMV"));
    // As Linux shows an ISO 9660 disc.
    PlantTree(disc.Disc(), {{"data/cred1.pcx", kCred}, {"data/sub/map.dat", Bytes{1}}, {"fmv/intro.rpl", kIntro}});

    EXPECT_EQ(disc.Run(), ExtractOk);
    Tree expected = kImported;
    expected["DATA/SUB/"];
    expected["DATA/SUB/MAP.DAT"] = Bytes{1};
    EXPECT_EQ(disc.Imported(), expected);
    EXPECT_TRUE(disc.Skipped().empty());
}

TEST(DiscImportGuards, NestingTooDeepFailsAndTheRestIsCopied) {
    DiscImport disc;
    std::string deep = "DATA";
    for (int level = 0; level < kMaxFolderDepth + 5; ++level) deep += "/D";
    PlantTree(disc.Disc(), {{deep + "/", {}}});

    EXPECT_EQ(disc.Run(), ExtractReadFailed);
    const Tree imported = disc.Imported();
    std::string kept = "DATA";
    for (int level = 1; level < kMaxFolderDepth; ++level) kept += "/D";
    EXPECT_EQ(imported.count(kept + "/"), 1u);
    EXPECT_EQ(imported.count(kept + "/D/"), 0u);
    EXPECT_EQ(imported.at("FMV/INTRO.RPL"), kIntro);
    EXPECT_EQ(disc.Skipped(), (SkipList{{kept + "/D", SkipReason::TooDeep}}));
}

TEST(DiscImportGuards, DestinationInsideTheSourceIsRefusedBeforeCopying) {
    struct Case {
        const char* name;
        const char* destination; // below the disc root; "" for the root itself
    };
    const Case cases[] = {
        {"the disc root, holding DATA (Velmarc at a drive's root)", ""},
        {"the source DATA folder", "DATA"},
        {"below the source DATA folder", "DATA/SUB"},
        {"below the source FMV folder", "FMV/A/B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscImport disc;
        const std::string destination = c.destination[0] == '\0' ? disc.Disc() : disc.Disc(c.destination);
        fs::create_directories(NativePath(destination));
        const Tree before = SnapshotTree(disc.Disc());
        EXPECT_EQ(disc.RunInto(destination), ExtractDestinationInSource);
        EXPECT_EQ(SnapshotTree(disc.Disc()), before);
    }
}

#ifndef _WIN32
TEST(DiscImportGuards, DestinationFolderLinkedIntoTheSourceIsRefused) {
    DiscImport disc;
    ASSERT_TRUE(Link(disc.Disc("DATA"), disc.Work() + "/DATA"));
    EXPECT_EQ(disc.Run(), ExtractDestinationInSource);
    EXPECT_TRUE(disc.DiscUnchanged());
}
#endif

// DATA or FMV of the destination that is a link to a folder elsewhere: both
// imports refuse it before they write anything, there or anywhere else.
TEST(ImportGuards, DestinationFolderThatIsALinkIsRefusedBeforeWriting) {
    ScratchDir image("quarrow-image");
    const std::string imagePath = image / "GAME.GOG";
    WriteBytes(imagePath, WrapRawMode1(BuildImage({{"DATA/CRED1.PCX;1", kCred}, {"FMV/INTRO.RPL;1", kIntro}})));
    for (const char* linked : kImportedFolders) {
        for (const bool fromDisc : {true, false}) {
            SCOPED_TRACE(std::string(linked) + (fromDisc ? " from a disc" : " from an image"));
            DiscImport disc;
            ScratchDir elsewhere("quarrow-elsewhere");
            std::error_code error;
            fs::create_directory_symlink(NativePath(elsewhere.Path()), NativePath(JoinPath(disc.Work(), linked)),
                                         error);
            if (error) GTEST_SKIP() << "no symbolic links here";
            const Tree before = SnapshotTree(disc.Work());

            ExtractOptions options;
            options.destination = disc.Work();
            EXPECT_EQ(fromDisc ? ImportDisc(disc.Disc(), options) : ImportImage(imagePath, options),
                      ExtractDestinationLink);
            EXPECT_EQ(SnapshotTree(elsewhere.Path()), Tree{});
            EXPECT_EQ(SnapshotTree(disc.Work()), before);
        }
    }
}

TEST(DiscImportGuards, NothingToImportFailsAndWritesNothing) {
    struct Case {
        const char* name;
        Tree disc;
    };
    const Case cases[] = {
        {"neither folder", {{"README.TXT", Bytes{1}}}},
        {"empty folders", {{"DATA/SUB/", {}}, {"FMV/", {}}}},
        {"a file named DATA", {{"DATA", Bytes{1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir root("quarrow-disc");
        ScratchDir work("quarrow-work");
        PlantTree(root.Path(), c.disc);
        ExtractOptions options;
        options.destination = work.Path();
        EXPECT_EQ(ImportDisc(root.Path(), options), ExtractNothingToImport);
        EXPECT_EQ(SnapshotTree(work.Path()), Tree{});
    }
}

} // namespace
} // namespace quarrow::test
