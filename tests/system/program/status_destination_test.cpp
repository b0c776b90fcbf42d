// quarrow status on the destination: what DATA and FMV there hold against
// the first source found, by the names the import writes and the sizes the
// source lists, as text and as JSON; then the install it names completes it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "fake_home.h"
#include "image_writer.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

// The image: version suffixes, a name with a trailing full stop, a folder
// the import leaves alone (DATA.NOW) and one it never takes (OTHER).
const std::vector<FileSpec> kImage = {
    {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
    {"DATA/NOEXT.;1", PatternBytes(77, 7)},
    {"DATA/SUB/MAP.DAT;1", PatternBytes(12, 2)},
    {"DATA.NOW/SAVE.DAT;1", PatternBytes(700, 3)},
    {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)},
    {"OTHER/X.DAT;1", PatternBytes(40, 5)},
};

// The same disc as Linux shows it mounted: lower case, no versions.
const Tree kDiscFolder = {
    {"data/cred1.pcx", PatternBytes(5000, 1)},
    {"data/noext", PatternBytes(77, 7)},
    {"data/sub/map.dat", PatternBytes(12, 2)},
    {"data.now/save.dat", PatternBytes(700, 3)},
    {"fmv/intro.avi", PatternBytes(3000, 4)},
    {"other/x.dat", PatternBytes(40, 5)},
};

// What an import of either writes.
const Tree kComplete = {
    {"DATA/CRED1.PCX", PatternBytes(5000, 1)},
    {"DATA/NOEXT", PatternBytes(77, 7)},
    {"DATA/SUB/MAP.DAT", PatternBytes(12, 2)},
    {"FMV/INTRO.AVI", PatternBytes(3000, 4)},
};

// The tree comes in by value, so kComplete stays whole and each case gets its own copy. Erasing a
// path the tree does not hold changes nothing and raises no error, so a misspelt name would leave
// a case with a complete folder.
Tree Without(Tree tree, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) tree.erase(path);
    return tree;
}

// A path in both trees takes its bytes from more. With FMV/INTRO.AVI at 2999 bytes the result
// still has four files, one of them a byte short of the 3000 the source lists; a new path such as
// DATA/SAVE.SAV is added beside the four.
Tree With(Tree tree, const Tree& more) {
    for (const auto& [path, bytes] : more) tree[path] = bytes;
    return tree;
}

Tree LowerCased(const Tree& tree) {
    Tree lower;
    for (const auto& [path, bytes] : tree) {
        std::string name = path;
        // The parameter is unsigned char because tolower is undefined for negative values, which a
        // plain char can hold.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        lower[name] = bytes;
    }
    return lower;
}

// The test creates links after planting the case's tree, and create_symlink throws where the name
// is taken. So a case must leave out of its tree what the link stands for, yet keep something in
// the folder above it: DATA/SUB can be a link only because DATA/CRED1.PCX makes DATA.
struct Link {
    std::string at;     // below the destination
    std::string target; // below the scratch folder, planted from elsewhere
};

// A tree outside the destination that links point into.
const Tree kElsewhere = {
    {"elsewhere/DATA/CRED1.PCX", PatternBytes(5000, 1)},
    {"elsewhere/DATA/NOEXT", PatternBytes(77, 7)},
    {"elsewhere/DATA/SUB/MAP.DAT", PatternBytes(12, 2)},
};

// One destination and what status must say of it. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores, and the test body looks for NamesInLowerCase by
// it. The lists missing and differ must be written in sorted order, since only the program's lists
// are sorted before the comparison.
struct DestinationCase {
    const char* name;
    Tree tree;
    std::vector<Link> links;
    const char* state; // on a file system that tells letter cases apart
    std::vector<std::string> missing;
    std::vector<std::string> differ;
    const char* link = ""; // with "Holds a link"
    // The folder's name, which the shell must quote in the install printed.
    const char* folder = "Velmarc's folder";
    // False still expects the install command to be printed, and only keeps the test from running
    // it. DataIsAFile needs this, as a plain file sits where the import wants its DATA folder.
    bool installFills = true; // whether the install printed completes it
};

// The state as --json gives it, beside the words.
std::string Token(const std::string& words) {
    // The words must match exactly. Words not listed here give a question mark, so a state added
    // to the cases without its token fails the comparison with the JSON.
    if (words == "Complete") return "complete";
    if (words == "Incomplete") return "incomplete";
    if (words == "No DATA or FMV") return "noData";
    if (words == "Holds a link") return "link";
    if (words == "Not compared") return "notCompared";
    if (words == "Not a folder") return "notAFolder";
    return "?";
}

// No case mixes missing files with files of another size, and none has more than one that differs;
// the summary wording checked in the test relies on both. Complete carries two files the source
// does not list, which must not count against it.
const DestinationCase kCases[] = {
    {"Empty", {{"VELMARC.EXE", PatternBytes(10)}}, {}, "No DATA or FMV", {}, {}},
    {"Complete",
     With(kComplete, {{"VELMARC.EXE", PatternBytes(10)}, {"DATA/SAVE.SAV", PatternBytes(9)}}),
     {},
     "Complete",
     {},
     {}},
    {"MissingFiles", Without(kComplete, {"DATA/NOEXT", "DATA/SUB/MAP.DAT"}), {}, "Incomplete",
     {"DATA/NOEXT", "DATA/SUB/MAP.DAT"}, {}},
    {"SizeDiffers", With(kComplete, {{"FMV/INTRO.AVI", PatternBytes(2999, 4)}}), {}, "Incomplete", {},
     {"FMV/INTRO.AVI"}},
    {"FmvLargerThanListed", With(kComplete, {{"FMV/INTRO.AVI", PatternBytes(3001, 4)}}), {}, "Incomplete", {},
     {"FMV/INTRO.AVI"}},
    {"DataOnly", Without(kComplete, {"FMV/INTRO.AVI"}), {}, "Incomplete", {"FMV/INTRO.AVI"}, {}},
    // A file where the folder belongs: nothing of the game is there, but it is no empty folder either.
    {"DataIsAFile", {{"DATA", PatternBytes(10)}}, {}, "Incomplete",
     {"DATA/CRED1.PCX", "DATA/NOEXT", "DATA/SUB/MAP.DAT", "FMV/INTRO.AVI"}, {}, "", "Velmarc's folder", false},
    {"FolderNameWithASpace", Without(kComplete, {"DATA/NOEXT"}), {}, "Incomplete", {"DATA/NOEXT"}, {}, "",
     "Velmarc folder"},
    {"DataIsALink", Without(kComplete, {"DATA/CRED1.PCX", "DATA/NOEXT", "DATA/SUB/MAP.DAT"}),
     {{"DATA", "elsewhere/DATA"}}, "Holds a link", {}, {}, "DATA"},
    {"SubFolderIsALink", Without(kComplete, {"DATA/SUB/MAP.DAT"}), {{"DATA/SUB", "elsewhere/DATA/SUB"}},
     "Holds a link", {}, {}, "DATA/SUB"},
    {"FileIsALink", Without(kComplete, {"DATA/CRED1.PCX"}), {{"DATA/CRED1.PCX", "elsewhere/DATA/CRED1.PCX"}},
     "Incomplete", {"DATA/CRED1.PCX"}, {}},
    // The import writes DATA/CRED1.PCX beside data/cred1.pcx on Linux.
    {"NamesInLowerCase", LowerCased(kComplete), {}, "No DATA or FMV", {}, {}},
};

// The order in which the program lists files is left open: its lists pass through here before they
// are compared with those of the case.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the scratch file system finds a name in another letter case.
bool IgnoresLetterCase(const std::string& folder) {
    WriteBytes(folder + "/case-probe", {});
    std::error_code error;
    // The probe was written in lower case, so finding it in capitals means the file system folds
    // letter case. The error_code form returns false on failure instead of throwing, which then
    // counts as telling cases apart.
    const bool ignores = fs::exists(folder + "/CASE-PROBE", error);
    // The probe goes into the destination under test, so it is removed before status looks there.
    fs::remove(folder + "/case-probe", error);
    return ignores;
}

enum class Source { Image, Disc };

// Each test gets a source and a destination case. SetUp plants the source and notes the word the
// program must call it by; the test body then plants the destination and runs the program through
// Status with this home folder.
class StatusDestination : public ::testing::TestWithParam<std::tuple<Source, DestinationCase>> {
protected:
    void SetUp() override {
        fs::create_directories(Home());
        if (std::get<0>(GetParam()) == Source::Image) {
            // Heroic names the game's folder, which holds GAME.GOG.
            const std::string game = m_dir / "games/Tomb Raider";
            // The path goes into the JSON text without escaping, so the scratch folder's path must
            // hold no quotation mark or backslash.
            const std::string list = "{\"installed\": [{\"appName\": \"1207663463\", \"install_path\": \"" + game +
                                     "\", \"platform\": \"windows\"}]}";
            PlantTree(m_dir.Path(),
                      {{"home/.config/heroic/gog_store/installed.json", Bytes(list.begin(), list.end())}});
            // The image sits in the folder the list just written points to; status has to go from
            // the list to the folder to the image. The wrapping turns the plain image into raw
            // sectors.
            PlantTree(game, {{"GAME.GOG", WrapRawMode1(BuildImage(kImage))}});
            m_sourceWord = "gog";
        } else {
            // A skip in SetUp also keeps the test body from running, so Disc cases need no check
            // of their own.
            if (DiscMountParent().empty()) GTEST_SKIP() << "this machine lets no test mount a disc (unshare -rm)";
            PlantTree(m_dir / "disc", kDiscFolder);
            // Only this branch sets m_disc. Status and the pasted install both hand it on, so the
            // two see the same disc.
            m_disc = m_dir / "disc";
            m_sourceWord = "cd";
        }
    }

    std::string Home() const { return m_dir / "home"; }
    RunResult Status(const std::vector<std::string>& args, const std::string& cwd) const {
        return QuarrowAtHome(Home(), args, cwd, m_disc);
    }

    ScratchDir m_dir{"quarrow-status-dest"};
    std::string m_disc;
    std::string m_sourceWord;
};

// The same destination is asked about in several ways: as JSON from another folder, as text from
// inside it, and with --check. Then the printed command is run and the state asked again. Nothing
// before that last step may change the folder, since each answer is held against the same expected
// state.
TEST_P(StatusDestination, TellsWhatTheFolderLacksAndHowToCompleteIt) {
    const DestinationCase& c = std::get<1>(GetParam());
    // A folder name the shell must quote, so the command printed is tried as typed.
    const std::string dest = m_dir / c.folder;
    fs::create_directories(dest);
    PlantTree(dest, c.tree);
    PlantTree(m_dir.Path(), kElsewhere);
    for (const Link& link : c.links) fs::create_symlink(m_dir / link.target, dest + "/" + link.at);

    std::string state = c.state;
    // Where letter case is ignored, data/cred1.pcx answers to DATA/CRED1.PCX, so all four files
    // are found and the lower-case tree counts as complete.
    if (std::string(c.name) == "NamesInLowerCase" && IgnoresLetterCase(dest)) state = "Complete";
    const bool compared = state == "Complete" || state == "Incomplete";
    // An install is named only where it has something to add. A complete folder needs none, and
    // one that holds a link is not offered one either.
    const bool fills = state == "Incomplete" || state == "No DATA or FMV";

    // The JSON document, from another folder through --dest.
    const RunResult json = Status({"status", "--json", "--verbose", "--dest", dest}, m_dir.Path());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.err, "");
    // The last argument turns exceptions off: bad JSON gives a discarded value, which the next
    // line reports together with the output itself.
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    const nlohmann::json& destination = document.at("destination");
    EXPECT_EQ(destination.at("path"), dest);
    EXPECT_EQ(destination.at("state"), Token(state)) << json.out;
    EXPECT_EQ(destination.at("stateText"), state) << json.out;
    if (compared) {
        EXPECT_EQ(destination.at("comparedWith"), m_sourceWord);
        // Six files are planted in the source; DATA.NOW/SAVE.DAT and OTHER/X.DAT fall away, which
        // leaves four. The number is that of the source's files, so it stays 4 when some are
        // missing from the destination.
        EXPECT_EQ(destination.at("files"), 4) << "DATA.NOW and OTHER are not the import's";
        EXPECT_EQ(destination.at("missing"), c.missing.size());
        EXPECT_EQ(destination.at("differ"), c.differ.size());
        EXPECT_EQ(Sorted(destination.at("missingFiles").get<std::vector<std::string>>()), c.missing);
        std::vector<std::string> differing;
        // Files that differ are listed as objects with a path, while missing files are plain
        // strings, so the paths are picked out first.
        for (const nlohmann::json& file : destination.at("differingFiles")) differing.push_back(file.at("path"));
        EXPECT_EQ(Sorted(differing), c.differ);
    } else {
        // The keys must be present and null: at() throws on a key that is absent, which fails the
        // test as well.
        for (const char* key : {"comparedWith", "files", "missing", "differ"}) {
            EXPECT_TRUE(destination.at(key).is_null()) << key << " of a folder not compared\n" << json.out;
        }
    }
    if (*c.link != '\0') {
        EXPECT_EQ(destination.at("link"), c.link);
    }
    // The whole path is quoted, and the apostrophe in the default folder name is closed, escaped
    // and opened again: Velmarc's folder ends as Velmarc'\''s folder'.
    const std::string install = fills ? "quarrow install " + m_sourceWord + " --dest " + ShellQuote(dest) : "";
    EXPECT_EQ(destination.at("install").is_null() ? "" : destination.at("install").get<std::string>(), install);

    // The text, in the folder itself.
    const RunResult text = Status({"status", "--verbose"}, dest);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    const auto row = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return line.starts_with("Folder "); });
    ASSERT_NE(row, lines.end()) << text.out;
    // The state is padded to 17 characters, so the path starts in the same column in each row:
    // Incomplete has 10 letters and gets 7 spaces. A state longer than 17 would wrap the unsigned
    // subtraction round to a huge count.
    EXPECT_EQ(*row, "Folder " + state + std::string(17 - state.size(), ' ') + dest) << text.out;
    if (compared) {
        // Missing files take precedence in this choice. MissingFiles lacks two and expects "2 of 4
        // files missing"; SizeDiffers lacks none and expects the singular wording about size.
        const std::string counts = state == "Complete" ? "all 4 files"
                                   : c.missing.empty() ? "1 file differs in size"
                                                       : std::to_string(c.missing.size()) + " of 4 files missing";
        EXPECT_NE(text.out.find(counts), std::string::npos) << text.out;
        for (const std::string& name : c.missing) {
            EXPECT_NE(text.out.find("missing          " + name + "\n"), std::string::npos) << text.out;
        }
        for (const std::string& name : c.differ) {
            EXPECT_NE(text.out.find("differs in size  " + name + " ("), std::string::npos) << text.out;
        }
    }
    if (*c.link != '\0') {
        EXPECT_NE(text.out.find(std::string(c.link) + " is a link"), std::string::npos) << text.out;
    }
    // In the folder itself the command needs no --dest.
    EXPECT_EQ(text.out.find("run: quarrow install " + m_sourceWord + "\n") != std::string::npos, fills) << text.out;

    // --check: the exit status tells complete from the rest.
    const RunResult checked = Status({"status", "--check", "--dest", dest}, m_dir.Path());
    EXPECT_EQ(checked.exitCode, state == "Complete" ? 0 : 1) << checked.err;
    // The option may change the exit status only: the output must equal that of the same command
    // without it.
    EXPECT_EQ(checked.out, Status({"status", "--dest", dest}, m_dir.Path()).out);

    if (!fills || !c.installFills) return;
    // The command printed, pasted into a shell, completes the folder.
    const RunResult run = PastedAtHome(Home(), install, m_dir.Path(), m_disc);
    ASSERT_EQ(run.exitCode, 0) << install << "\n" << run.err;
    const RunResult after = Status({"status", "--json", "--dest", dest}, m_dir.Path());
    const nlohmann::json again = nlohmann::json::parse(after.out, nullptr, false);
    ASSERT_FALSE(again.is_discarded()) << after.out;
    EXPECT_EQ(again.at("destination").at("state"), "complete") << after.out;
}

// Joins the two parameters into names such as Image_MissingFiles and Disc_MissingFiles. The source
// in front keeps them unique, as each case runs once per source.
std::string ParamName(const ::testing::TestParamInfo<std::tuple<Source, DestinationCase>>& info) {
    return std::string(std::get<0>(info.param) == Source::Image ? "Image" : "Disc") + "_" +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusDestination,
                         ::testing::Combine(::testing::Values(Source::Image, Source::Disc),
                                            ::testing::ValuesIn(kCases)),
                         ParamName);

// Where no comparison can be made, the row says why and names no install.
struct UncomparedCase {
    const char* name;
    // An empty value also means that no list of installed games is written, so the program has
    // nothing to follow to a source.
    Bytes image; // GAME.GOG where Heroic says the game is; empty for no GOG game at all
    bool destExists;
    Tree tree;
    const char* state;
    // In the text this must start the line below the folder's row. In the JSON it need only be the
    // start of the detail, which may go on after it.
    const char* detail;
};

const UncomparedCase kUncompared[] = {
    {"NoSourceFound", {}, true, {{"DATA/CRED1.PCX", PatternBytes(5000, 1)}}, "Not compared",
     "no source was found to compare it with"},
    {"NoSourceToImportFrom", {}, true, {}, "No DATA or FMV", "no source was found to import them from"},
    {"SourceIsNoImage", PatternBytes(40 * 2352), true, {{"DATA/CRED1.PCX", PatternBytes(5000, 1)}},
     "Not compared", "the GOG image cannot be listed: the image holds no ISO 9660"},
    {"SourceHoldsNoGame", BuildImage({{"OTHER/X.DAT;1", PatternBytes(40)}}), true, {{"FMV/", {}}}, "Not compared",
     "the GOG image cannot be listed: the source holds no files in DATA or FMV"},
    {"NoSuchFolder", {}, false, {}, "Not a folder", "it cannot be read as a folder: No such file or directory"},
};

class StatusUncompared : public ::testing::TestWithParam<UncomparedCase> {};

TEST_P(StatusUncompared, SaysWhyAndNamesNoInstall) {
    const UncomparedCase& c = GetParam();
    const ScratchDir dir("quarrow-status-dest");
    fs::create_directories(dir / "home");
    if (!c.image.empty()) {
        const std::string list = "{\"installed\": [{\"appName\": \"1207663463\", \"install_path\": \"" +
                                 (dir / "game") + "\", \"platform\": \"windows\"}]}";
        PlantTree(dir.Path(), {{"home/.config/heroic/gog_store/installed.json", Bytes(list.begin(), list.end())},
                               {"game/GAME.GOG", c.image}});
    }
    const std::string dest = dir / "Velmarc";
    // NoSuchFolder leaves the destination out altogether, and the program must still exit with 0
    // and say so in the row.
    if (c.destExists) {
        fs::create_directory(dest);
        PlantTree(dest, c.tree);
    }

    const RunResult text = QuarrowAtHome(dir / "home", {"status", "--dest", dest}, dir.Path());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string state = c.state;
    // The seven spaces after the line break are the width of "Folder ", which puts the reason
    // under the state.
    EXPECT_NE(text.out.find("Folder " + state + std::string(17 - state.size(), ' ') + dest + "\n       " + c.detail),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("quarrow install"), std::string::npos) << text.out;

    const RunResult json = QuarrowAtHome(dir / "home", {"status", "--json", "--dest", dest}, dir.Path());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    const nlohmann::json& destination = document.at("destination");
    EXPECT_EQ(destination.at("state"), Token(c.state));
    EXPECT_EQ(destination.at("stateText"), c.state);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(destination.at("detail").get<std::string>().rfind(c.detail, 0), 0u) << json.out;
    for (const char* key : {"comparedWith", "files", "missing", "differ", "install"}) {
        EXPECT_TRUE(destination.at(key).is_null()) << key << "\n" << json.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusUncompared, ::testing::ValuesIn(kUncompared), CaseName());

} // namespace
} // namespace quarrow::test
