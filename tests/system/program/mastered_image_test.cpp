// Images mastered by genisoimage and xorriso from a folder, wrapped into raw
// sectors like GAME.GOG (or left plain), extracted again: the output must be
// the source folder, file for file and byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "case_name.h"
#include "folder_walk.h"
#include "image_writer.h"
#include "iso_extract.h"
#include "scratch_dir.h"
#include "tool_runner.h"
#include "wanted_path.h"

namespace quarrow::test {
namespace {

enum class Tool { Genisoimage, Xorriso };
enum class Wrap { RawMode1, RawMode2Form1, Plain };

// 8.3 upper-case names throughout, which ISO 9660 level 1 keeps as they are.
Tree ManyFiles() {
    Tree tree;
    for (int i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        tree[std::string("DATA/") + name] = PatternBytes(static_cast<std::size_t>(i * 37 % 5000), static_cast<std::uint32_t>(i));
    }
    tree["FMV/INTRO.AVI"] = PatternBytes(300 * 1024 + 7, 500);
    return tree;
}

// Ten levels: deeper than the eight ISO 9660 allows without relocation.
Tree DeepNesting() {
    Tree tree;
    std::string folder;
    for (int level = 1; level <= 10; ++level) {
        // Appended piece by piece: "D" + std::to_string(...) trips GCC 12's
        // -Wrestrict at -O2 (a false positive).
        const std::string number = std::to_string(level);
        folder.append("D").append(number).append("/");
        std::string file = folder;
        file.append("L").append(number).append(".TXT");
        tree[file] = PatternBytes(static_cast<std::size_t>(level * 100), static_cast<std::uint32_t>(level));
    }
    return tree;
}

Tree EdgeSizes() {
    Tree tree;
    for (const std::size_t size : {0, 2047, 2048, 2049, 4097}) {
        char name[16];
        std::snprintf(name, sizeof name, "S%04zu.DAT", size);
        tree[std::string("DATA/") + name] = PatternBytes(size, static_cast<std::uint32_t>(size));
    }
    tree["DATA/README"] = PatternBytes(33, 9); // mastered as README.;1
    return tree;
}

// A disc as the import sees it: DATA and FMV beside what it must leave alone.
Tree GameDisc() {
    Tree tree{
        {"DATA/CRED1.PCX", PatternBytes(5000, 1)},
        {"DATA/SUB/MAP.DAT", PatternBytes(12000, 2)},
        {"FMV/INTRO.AVI", PatternBytes(200 * 1024, 3)},
        {"FMV/END.AVI", PatternBytes(0, 4)},
        {"DATA.NOW/SAVE.DAT", PatternBytes(700, 5)},
        {"SETUP.EXE", PatternBytes(900, 6)},
    };
    return tree;
}

Tree Versions() {
    return {{"DATA/ONE.DAT", PatternBytes(100, 1)}, {"DATA/TWO.DAT", PatternBytes(3000, 2)}};
}

struct MasteredCase {
    const char* name;
    Tool tool;
    Tree (*source)();
    Wrap wrap;
    bool importFilter = false;                // IsWantedPath rather than everything
    const char* secondVersion = nullptr;      // a file whose identifier gets ";2" instead of ";1"
};

const MasteredCase kMasteredCases[] = {
    {"GenisoimageManyFiles", Tool::Genisoimage, ManyFiles, Wrap::RawMode1},
    {"GenisoimageDeepNesting", Tool::Genisoimage, DeepNesting, Wrap::RawMode1},
    {"GenisoimageEdgeSizes", Tool::Genisoimage, EdgeSizes, Wrap::RawMode1},
    {"GenisoimageEdgeSizesPlainIso", Tool::Genisoimage, EdgeSizes, Wrap::Plain},
    {"GenisoimageEdgeSizesRawMode2", Tool::Genisoimage, EdgeSizes, Wrap::RawMode2Form1},
    {"GenisoimageSecondVersion", Tool::Genisoimage, Versions, Wrap::RawMode1, false, "DATA/TWO.DAT"},
    {"GenisoimageGameDiscImport", Tool::Genisoimage, GameDisc, Wrap::RawMode1, true},
    {"XorrisoGameDiscImport", Tool::Xorriso, GameDisc, Wrap::RawMode1, true},
    {"XorrisoManyFilesRawMode2", Tool::Xorriso, ManyFiles, Wrap::RawMode2Form1},
    {"XorrisoDeepNesting", Tool::Xorriso, DeepNesting, Wrap::RawMode1},
};

// Turns the one record of identifier `from` into `to` (same length) in the
// directory records of a mastered image. No mastering tool writes a version
// other than 1, so the second version is made this way.
void PatchIdentifier(Bytes& image, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    Bytes needle{static_cast<std::uint8_t>(from.size())};
    needle.insert(needle.end(), from.begin(), from.end());
    auto found = std::search(image.begin(), image.end(), needle.begin(), needle.end());
    ASSERT_NE(found, image.end()) << from;
    ASSERT_EQ(std::search(found + 1, image.end(), needle.begin(), needle.end()), image.end()) << from << " twice";
    std::copy(to.begin(), to.end(), found + 1);
}

class MasteredImage : public ::testing::TestWithParam<MasteredCase> {};

TEST_P(MasteredImage, ExtractsTheSourceTreeByteForByte) {
    const MasteredCase& c = GetParam();
    const std::string tool = c.tool == Tool::Genisoimage ? QUARROW_GENISOIMAGE : QUARROW_XORRISO;
    if (!IsInstalled(tool)) {
        GTEST_SKIP() << (c.tool == Tool::Genisoimage ? "genisoimage" : "xorriso")
                     << " is not installed; scripts/install-test-deps.sh installs it";
    }
    ScratchDir scratch("quarrow-mastered");
    const std::string source = scratch / "source";
    const Tree tree = c.source();
    PlantTree(source, tree);

    // -D keeps deep folders where they are instead of relocating them.
    const std::string iso = scratch / "image.iso";
    std::vector<std::string> args;
    if (c.tool == Tool::Xorriso) args = {"-as", "mkisofs"};
    args.insert(args.end(), {"-quiet", "-D", "-V", "QUARROW", "-o", iso, source});
    const RunResult mastered = RunProgram(tool, args, scratch.Path());
    ASSERT_EQ(mastered.exitCode, 0) << mastered.out << mastered.err;

    Tree expected = tree;
    if (c.secondVersion != nullptr) {
        const std::string path = c.secondVersion;
        const std::string name = path.substr(path.rfind('/') + 1);
        Bytes plain = ReadBytes(iso);
        PatchIdentifier(plain, name + ";1", name + ";2");
        WriteBytes(iso, plain);
        expected[path + ";2"] = expected.at(path);
        expected.erase(path);
    }

    std::string image = iso;
    if (c.wrap != Wrap::Plain) {
        image = scratch / "GAME.GOG";
        std::vector<std::string> wrapArgs;
        if (c.wrap == Wrap::RawMode2Form1) wrapArgs.push_back("--mode2");
        wrapArgs.insert(wrapArgs.end(), {iso, image});
        const RunResult wrapped = RunProgram(QUARROW_WRAP_RAW, wrapArgs, scratch.Path());
        ASSERT_EQ(wrapped.exitCode, 0) << wrapped.err;
    }

    if (c.importFilter) {
        std::erase_if(expected, [](const auto& entry) {
            return entry.first.rfind("DATA/", 0) != 0 && entry.first.rfind("FMV/", 0) != 0;
        });
    }
    Tree expectedSnapshot;
    for (const auto& [path, bytes] : expected) {
        expectedSnapshot[path] = bytes;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            expectedSnapshot[path.substr(0, slash + 1)];
        }
    }

    const std::string dest = scratch / "dest";
    std::filesystem::create_directory(dest);
    ExtractOptions options;
    options.destination = dest;
    const PathFilter filter = c.importFilter ? PathFilter(IsWantedPath) : PathFilter([](std::string) { return true; });
    EXPECT_EQ(ExtractImage(image, filter, options), ExtractOk);
    EXPECT_EQ(SnapshotTree(dest), expectedSnapshot);
}

INSTANTIATE_TEST_SUITE_P(Tools, MasteredImage, ::testing::ValuesIn(kMasteredCases), CaseName());

// Rock Ridge as the tools write it, through the program as a player runs
// it: a folder ten levels down in DATA, relocated under RR_MOVED, is
// imported at its true place; an empty file is written empty; a symbolic
// link is passed over and named.
enum class RockRidgeTool { Genisoimage, Bsdtar };

struct RockRidgeCase {
    const char* name;
    RockRidgeTool tool;
    const char* option; // genisoimage's -R or -r
    Wrap wrap;
};

const RockRidgeCase kRockRidgeCases[] = {
    {"GenisoimageRockRidge", RockRidgeTool::Genisoimage, "-R", Wrap::RawMode1},
    {"GenisoimageRationalRockRidge", RockRidgeTool::Genisoimage, "-r", Wrap::Plain},
    {"Bsdtar", RockRidgeTool::Bsdtar, nullptr, Wrap::Plain},
};

class RockRidgeImage : public ::testing::TestWithParam<RockRidgeCase> {};

TEST_P(RockRidgeImage, ImportsTheTrueTreeAndNamesTheLink) {
    const RockRidgeCase& c = GetParam();
    const std::string tool = c.tool == RockRidgeTool::Genisoimage ? QUARROW_GENISOIMAGE : QUARROW_BSDTAR;
    if (!IsInstalled(tool)) GTEST_SKIP() << tool << " is not installed; scripts/install-test-deps.sh installs it";
    ScratchDir scratch("quarrow-rock-ridge");
    const std::string source = scratch / "source";
    Tree tree;
    for (const auto& [path, bytes] : DeepNesting()) tree["DATA/" + path] = bytes;
    tree["DATA/EMPTY.DAT"] = {};
    tree["FMV/INTRO.AVI"] = PatternBytes(5000, 11);
    PlantTree(source, tree);
    std::error_code error;
    std::filesystem::create_symlink("INTRO.AVI", source + "/FMV/LINK", error);
    ASSERT_FALSE(error) << error.message();

    const std::string iso = scratch / "image.iso";
    const RunResult mastered =
        c.tool == RockRidgeTool::Genisoimage
            ? RunProgram(tool, {"-quiet", c.option, "-V", "QUARROW", "-o", iso, source}, scratch.Path())
            : RunProgram(tool, {"-cf", iso, "--format", "iso9660", "-C", source, "DATA", "FMV"}, scratch.Path());
    ASSERT_EQ(mastered.exitCode, 0) << mastered.out << mastered.err;
    std::string image = iso;
    if (c.wrap == Wrap::RawMode1) {
        image = scratch / "GAME.GOG";
        ASSERT_EQ(RunProgram(QUARROW_WRAP_RAW, {iso, image}, scratch.Path()).exitCode, 0);
    }

    const RunResult listed = RunProgram(QUARROW_CLI, {"list", image}, scratch.Path());
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    const std::vector<std::string> lines = Lines(listed.out);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.ends_with("  DATA/D1/D2/D3/D4/D5/D6/D7/D8/D9/D10/L10.TXT;1");
    })) << listed.out;

    const std::string dest = scratch / "dest";
    std::filesystem::create_directory(dest);
    const RunResult installed = RunProgram(QUARROW_CLI, {"install", "--verbose", image, "--dest", dest}, scratch.Path());
    EXPECT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    const std::vector<std::string> said = Lines(installed.out);
    EXPECT_NE(std::find(said.begin(), said.end(),
                        std::string("skipped FMV/LINK.;1: ") + SkipReasonText(SkipReason::NotAFile)),
              said.end())
        << installed.out;

    Tree expected;
    for (const auto& [path, bytes] : tree) {
        expected[path] = bytes;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            expected[path.substr(0, slash + 1)];
        }
    }
    EXPECT_EQ(SnapshotTree(dest), expected);
}

INSTANTIATE_TEST_SUITE_P(Tools, RockRidgeImage, ::testing::ValuesIn(kRockRidgeCases), CaseName());

// Text compresses, so xorriso stores it as zisofs; random bytes do not, so
// it stores them as they are. TEXT.TXT spans several 32 KiB blocks, and the
// zeros of ZEROS.DAT compress to almost nothing.
Bytes Text(std::size_t size) {
    const std::string line = "DATA and FMV, as the game reads them.\n";
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(line[i % line.size()]);
    return bytes;
}

Tree CompressedTree() {
    return {
        {"DATA/TEXT.TXT", Text(200000)},
        {"DATA/RAND.BIN", PatternBytes(40000, 7)},
        {"DATA/EMPTY.DAT", {}},
        {"DATA/ZEROS.DAT", Bytes(70000)},
        {"FMV/INTRO.FMV", Text(5000)},
    };
}

class ZisofsImage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!IsInstalled(QUARROW_XORRISO)) GTEST_SKIP() << "xorriso is not installed; scripts/install-test-deps.sh installs it";
        PlantTree(m_scratch / "source", CompressedTree());
        // mkisofs emulation has no -zisofs: the native commands compress
        // every file that gets smaller, and write Rock Ridge ZF entries.
        const RunResult mastered =
            RunProgram(QUARROW_XORRISO,
                       {"-outdev", Image(), "-zisofs", "level=9:block_size=32k", "-map", m_scratch / "source", "/",
                        "-set_filter_r", "--zisofs", "/", "--"},
                       m_scratch.Path());
        ASSERT_EQ(mastered.exitCode, 0) << mastered.out << mastered.err;
        // The fixture holds what it is meant to: compressed files beside one
        // stored as it is.
        const RunResult streams =
            RunProgram(QUARROW_XORRISO, {"-indev", Image(), "-find", "/", "-exec", "show_stream"}, m_scratch.Path());
        ASSERT_EQ(streams.exitCode, 0) << streams.err;
        for (const char* compressed : {"'/DATA/TEXT.TXT' < --zisofs-decode:pz:32k", "'/FMV/INTRO.FMV' < --zisofs-decode"}) {
            ASSERT_NE(streams.out.find(compressed), std::string::npos) << streams.out;
        }
        ASSERT_NE(streams.out.find("'/DATA/RAND.BIN' < image:"), std::string::npos) << streams.out;
        std::filesystem::create_directory(Dest());
    }

    std::string Image() const { return m_scratch / "game.iso"; }
    std::string Dest() const { return m_scratch / "dest"; }
    RunResult Install() const { return Quarrow({"install", Image(), "--dest", Dest()}, m_scratch.Path()); }

    ScratchDir m_scratch{"quarrow-zisofs"};
};

TEST_F(ZisofsImage, InstallWritesTheOriginalBytesAndListTheirSizes) {
    const RunResult install = Install();
    EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
    Tree expected;
    for (const auto& [path, bytes] : CompressedTree()) {
        expected[path] = bytes;
        expected[path.substr(0, path.find('/') + 1)];
    }
    EXPECT_EQ(SnapshotTree(Dest()), expected);

    const RunResult list = Quarrow({"list", Image()}, m_scratch.Path());
    EXPECT_EQ(list.exitCode, 0) << list.err;
    for (const auto& [path, bytes] : CompressedTree()) {
        const std::string row = std::to_string(bytes.size()) + "  " + path + ";1";
        EXPECT_NE(list.out.find(row), std::string::npos) << row << " in\n" << list.out;
    }
}

// A block pointer past the file's data: that file is refused by name and
// not written; the import fails.
TEST_F(ZisofsImage, ASpoiltBlockPointerRefusesThatFileByName) {
    Bytes image = ReadBytes(Image());
    const Bytes header{0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07, 0x40, 0x0D, 0x03, 0x00}; // 200000 bytes
    const auto found = std::search(image.begin(), image.end(), header.begin(), header.end());
    ASSERT_NE(found, image.end());
    const auto pointer = found + 16 + 4 * 2; // the end of the second block
    std::fill(pointer, pointer + 4, std::uint8_t{0xF0});
    WriteBytes(Image(), image);

    const RunResult install = Install();
    EXPECT_NE(install.exitCode, 0) << install.out;
    const std::string shown = install.out + install.err;
    EXPECT_NE(shown.find("refused DATA/TEXT.TXT: its block pointers"), std::string::npos) << shown;
    EXPECT_NE(shown.find("cannot be inflated"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("DATA and FMV are now in"), std::string::npos) << shown;
    const Tree written = SnapshotTree(Dest());
    EXPECT_EQ(written.count("DATA/TEXT.TXT"), 0u);
    for (const auto& [path, bytes] : written) {
        if (path.back() != '/') {
            EXPECT_EQ(bytes, CompressedTree().at(path)) << path;
        }
    }
}

} // namespace
} // namespace quarrow::test
