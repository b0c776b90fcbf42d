// quarrow status and quarrow install gog|steam|cd|FOLDER as a user runs
// them, with HOME pointing at a fake home that the test lays out.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "child_process.h"
#include "fake_home.h"
#include "image_writer.h"
#include "imported_game.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace quarrow::test {
namespace {

// Runs the quarrow program with HOME at a folder inside the scratch directory, after planting
// there what Steam, Heroic or Lutris would leave. The tests then check which sources `status`
// reports, in text and JSON, and what `install`, `list` and `verify` do with a source word, a
// folder or an image path. The fixture's plant helpers lay out the files and its Quarrow method
// starts the program, so planting has to come first. The disc also holds OTHER/X.DAT, which lies
// outside DATA and FMV, and comparing with kImported shows that it is not brought along.
const std::vector<FileSpec> kDisc = {
    {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
    {"DATA/SUB/MAP.DAT;1", PatternBytes(12, 2)},
    {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)},
    {"OTHER/X.DAT;1", PatternBytes(40, 5)},
};

// The game's files as a mounted disc or a copy of one shows them.
const Tree kDiscFolder = {
    {"DATA/CRED1.PCX", PatternBytes(5000, 1)},
    {"DATA/SUB/MAP.DAT", PatternBytes(12, 2)},
    {"FMV/INTRO.AVI", PatternBytes(3000, 4)},
    {"OTHER/X.DAT", PatternBytes(40, 5)},
};

// Relative to the scratch folder, "home/" included, because PlantTree is given that folder as its
// root.
const std::string kSteamImage = "home/.local/share/Steam/steamapps/common/Tomb Raider (I)/GAME.GOG";
// The folder without the image: Heroic's list names the folder, and tests that need the file
// append "/GAME.GOG".
const std::string kGogFolder = "home/Games/Heroic/Tomb Raider";

// The plant methods are separate so that a test can leave a store out, or list a game whose image
// is missing.
class CommandLineSources : public ::testing::Test {
protected:
    // `dest` starts out empty, which lets the failure tests compare it with an empty Tree to show
    // that nothing was written.
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "home");
        std::filesystem::create_directories(Dest());
    }

    std::string Home() const { return m_dir / "home"; }
    std::string Dest() const { return m_dir / "dest"; }

    // The image in Steam's folder, and ~/.steam/steam linking to it as Steam makes it.
    void PlantSteamImage() const {
        PlantTree(m_dir.Path(), {{kSteamImage, WrapRawMode1(BuildImage(kDisc))}});
        std::filesystem::create_directories(m_dir / "home/.steam");
        // The target is relative to the folder that holds the link, so from home/.steam it leads
        // to home/.local/share/Steam. That folder must exist before the link can be made in it.
        std::filesystem::create_directory_symlink("../.local/share/Steam", m_dir / "home/.steam/steam");
    }
    // Heroic's list names the game's folder; withImage puts GAME.GOG in it.
    void PlantHeroic(bool withImage) const {
        PlantHeroicList(m_dir / kGogFolder);
        // Without the image the list still names the folder, which gives the case of a game that
        // is listed but gone.
        if (withImage) PlantTree(m_dir.Path(), {{kGogFolder + "/GAME.GOG", WrapRawMode1(BuildImage(kDisc))}});
    }
    // installPath as it is written between the quotes of the JSON text.
    void PlantHeroicList(const std::string& installPath) const {
        const std::string list = "{\"installed\": [{\"appName\": \"1207663463\", \"install_path\": \"" +
                                 installPath + "\", \"platform\": \"windows\"}]}";
        PlantTree(m_dir.Path(), {{"home/.config/heroic/gog_store/installed.json", Bytes(list.begin(), list.end())}});
    }

    // quarrow with HOME at the fake home and no store client settings of the
    // machine's own user; the disc search still sees the machine's mounts.
    RunResult Quarrow(const std::vector<std::string>& args, const std::string& cwd) const {
        // Within the fixture's tests this member hides the namespace's function of the same name,
        // so a plain Quarrow call gets the fake home.
        return QuarrowAtHome(Home(), args, cwd);
    }

    ScratchDir m_dir{"quarrow-cli-sources"};
};

// Steam's image is present and Heroic's is not, so the test sees both a found and a missing
// source, whatever the disc search turns up on the machine.
TEST_F(CommandLineSources, StatusJsonListsTheSourcesInTheDialogsOrder) {
    PlantSteamImage();
    PlantHeroic(false);
    const RunResult run = Quarrow({"status", "--json", "--verbose"}, m_dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // With these arguments the parser returns a discarded value on bad text instead of throwing,
    // so the test can fail with the output attached.
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    const nlohmann::json& sources = document.at("sources");
    ASSERT_EQ(sources.size(), 3u);
    const char* const order[] = {"gog", "steam", "cd"};
    for (std::size_t i = 0; i < 3; ++i) {
        const nlohmann::json& source = sources[i];
        EXPECT_EQ(source.at("source"), order[i]);
        // Read from the output, not fixed per source, because the cd entry depends on the discs
        // mounted on the machine. The loop checks that the fields agree with each other; the two
        // known sources are pinned down after it.
        const bool found = source.at("found").get<bool>();
        EXPECT_EQ(source.at("state"), found ? "ready" : "notFound");
        EXPECT_EQ(source.at("stateText"), found ? "Ready to import" : "Not found");
        // A path not found is null, not "".
        EXPECT_EQ(source.at("path").is_null(), !found) << run.out;
        if (found) {
            EXPECT_FALSE(source.at("path").get<std::string>().empty());
        }
        ASSERT_TRUE(source.at("searched").is_array());
        EXPECT_FALSE(source.at("searched").empty()) << order[i] << " tells where it looked";
    }

    EXPECT_FALSE(sources[0].at("found").get<bool>()) << "Heroic lists the game, but its image is gone";
    bool listRead = false;
    bool imageAbsent = false;
    // Collects with "or" over the whole list, so the test depends neither on the order of the
    // places nor on how many others were searched.
    for (const nlohmann::json& place : sources[0].at("searched")) {
        listRead = listRead || (place.at("place") == Home() + "/.config/heroic/gog_store/installed.json" &&
                                place.at("outcome") == "read");
        imageAbsent =
            imageAbsent || (place.at("place") == m_dir / (kGogFolder + "/GAME.GOG") && place.at("outcome") == "absent");
    }
    EXPECT_TRUE(listRead) << run.out;
    EXPECT_TRUE(imageAbsent) << run.out;

    EXPECT_TRUE(sources[1].at("found").get<bool>());
    // The path goes through the ~/.steam/steam link and is not resolved to .local/share/Steam,
    // where the file was planted.
    EXPECT_EQ(sources[1].at("path"), Home() + "/.steam/steam/steamapps/common/Tomb Raider (I)/GAME.GOG")
        << "the first root, a link";
}

TEST_F(CommandLineSources, StatusJsonCarriesPathsThatAreNotUtf8) {
    // Linux names are bytes; a library named in Latin-1 must not end the program.
    const std::string vdf = "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/sp\xe9l\"\n\t}\n}\n";
    PlantTree(m_dir.Path(), {{"home/.local/share/Steam/steamapps/libraryfolders.vdf", Bytes(vdf.begin(), vdf.end())}});
    const RunResult run = Quarrow({"status", "--json", "--verbose"}, m_dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    // JSON strings must be valid UTF-8 for the parser to accept them, so a raw E9 byte in the
    // output would already fail here.
    ASSERT_FALSE(document.is_discarded()) << run.out;
    // The single byte E9 turns into the three bytes EF BF BD. In both literals the letter l ends
    // the hex escape because it is no hex digit; a letter from a to f there would be read as part
    // of the number.
    EXPECT_NE(run.out.find("/mnt/sp\xEF\xBF\xBDl"), std::string::npos) << "U+FFFD for the byte\n" << run.out;
}

TEST_F(CommandLineSources, StatusIsTheDefaultAndShowsOneRowPerSource) {
    PlantHeroic(true);
    // No arguments and a plain `status` must print the same rows.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"status"}}) {
        const RunResult run = Quarrow(args, m_dir.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        // Three source rows and two for the current folder. ASSERT, because the lines are indexed
        // next.
        ASSERT_EQ(lines.size(), 5u) << run.out;
        EXPECT_EQ(lines[0], "GOG    Ready to import  " + (m_dir / kGogFolder) + "/GAME.GOG");
        EXPECT_EQ(lines[1], "Steam  Not found");
        // Only the start of the row is compared, since the rest depends on the machine's own
        // mounts.
        EXPECT_EQ(lines[2].rfind("CD     ", 0), 0u) << lines[2];
        // Then the current folder, against the first source found.
        EXPECT_EQ(lines[3], "Folder No DATA or FMV   " + m_dir.Path());
        EXPECT_EQ(lines[4], "       to put them there, run: quarrow install gog");
    }

    const RunResult verbose = Quarrow({"status", "-v"}, m_dir.Path());
    ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
    // The outcome word is padded to a fixed column before the place. No Steam folder was planted
    // in this test, so the link is reported missing.
    EXPECT_NE(verbose.out.find("missing          " + Home() + "/.steam/steam"), std::string::npos) << verbose.out;
}

TEST_F(CommandLineSources, InstallFromTheFoundSources) {
    PlantSteamImage();
    PlantHeroic(true);
    for (const char* source : {"steam", "gog"}) {
        SCOPED_TRACE(source);
        // Both images unpack to the same tree, so the destination is emptied in between; otherwise
        // the second source could pass on the first one's files.
        std::filesystem::remove_all(Dest());
        std::filesystem::create_directory(Dest());
        const RunResult run = Quarrow({"install", source, "--dest", Dest()}, m_dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(SnapshotTree(Dest()), kImported);
    }
}

// A GAME.GOG copied by hand beside the destination: status names it, in the
// text and the JSON of the same shape, and install gog takes it, for --dest
// and for the current folder alike.
TEST_F(CommandLineSources, ACopyBesideTheDestinationIsTheGogImage) {
    PlantTree(m_dir.Path(), {{"GAME.GOG", WrapRawMode1(BuildImage(kDisc))}});
    // Started from Home, so the image can only be found through `--dest`, whose parent folder
    // holds it.
    const RunResult json = Quarrow({"status", "--json", "--dest", Dest()}, Home());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    EXPECT_EQ(document.at("sources")[0].at("path"), m_dir / "GAME.GOG") << json.out;
    EXPECT_EQ(document.at("sources")[0].at("state"), "ready");

    // The other way round: no `--dest`, but the current folder is the destination itself.
    const RunResult here = Quarrow({"status"}, Dest());
    ASSERT_EQ(here.exitCode, 0) << here.err;
    EXPECT_EQ(Lines(here.out).at(0), "GOG    Ready to import  " + (m_dir / "GAME.GOG")) << here.out;

    const RunResult install = Quarrow({"install", "gog", "--dest", Dest()}, Home());
    EXPECT_EQ(install.exitCode, 0) << install.err;
    EXPECT_EQ(SnapshotTree(Dest()), kImported);
}

// Lutris's record of the game in a pga.db that sqlite3 makes, as Lutris's
// GOG service writes it; the image in the folder it names.
TEST_F(CommandLineSources, LutrisRecordNamesTheGogImage) {
    const std::string game = Home() + "/Games/gog/tomb-raider-1";
    PlantTree(m_dir.Path(), {{"home/Games/gog/tomb-raider-1/GAME.GOG", WrapRawMode1(BuildImage(kDisc))}});
    // sqlite3 creates the database file but not the folders above it.
    std::filesystem::create_directories(Home() + "/.local/share/lutris");
    const RunResult made = RunProgram(
        "sqlite3", {Home() + "/.local/share/lutris/pga.db",
                    "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, runner TEXT, directory TEXT, "
                    "installed INTEGER, service TEXT, service_id TEXT); INSERT INTO games (name, slug, runner, "
                    "directory, installed, service, service_id) VALUES ('Tomb Raider 1', 'tomb-raider-1', 'dosbox', '" +
                        game + "', 1, 'gog', '1207663463');"},
        m_dir.Path());
    // A failed sqlite3 run, such as on a machine without the tool, skips the test because there is
    // no record to read.
    if (made.exitCode != 0) GTEST_SKIP() << "no sqlite3 here: " << made.err;
    const RunResult run = Quarrow({"status", "--json", "--verbose"}, m_dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    const nlohmann::json& gog = document.at("sources")[0];
    // The path is the record's directory column with GAME.GOG added, and no other store was
    // planted that could supply it.
    EXPECT_EQ(gog.at("path"), game + "/GAME.GOG") << run.out;
    bool followed = false;
    for (const nlohmann::json& place : gog.at("searched")) {
        // All three fields must match in one entry: the database was read, and its detail names
        // the folder that was followed.
        followed = followed || (place.at("place") == Home() + "/.local/share/lutris/pga.db" &&
                                place.at("outcome") == "read" && place.at("detail") == "the game is in " + game);
    }
    EXPECT_TRUE(followed) << run.out;
}

// The words in any letter case, as status shows them ("GOG", "Steam"), and
// list reads the found images as verify does.
TEST_F(CommandLineSources, SourceWordsTakeAnyCaseAndListReadsTheFoundImages) {
    PlantSteamImage();
    PlantHeroic(true);
    for (const char* source : {"GOG", "Steam", "gog", "steam"}) {
        SCOPED_TRACE(source);
        // Removed and not made again, so install also has to create the destination.
        std::filesystem::remove_all(Dest());
        const RunResult install = Quarrow({"install", source, "--dest", Dest()}, m_dir.Path());
        EXPECT_EQ(install.exitCode, 0) << install.err;
        EXPECT_EQ(SnapshotTree(Dest()), kImported);
        const RunResult list = Quarrow({"list", source}, m_dir.Path());
        EXPECT_EQ(list.exitCode, 0) << list.err;
        // `list` prints the names as the image has them, with the ";1" version that the installed
        // files lose.
        EXPECT_NE(list.out.find("DATA/SUB/MAP.DAT;1"), std::string::npos) << list.out;
    }
}

TEST_F(CommandLineSources, ANearMissOfASourceWordGetsASuggestion) {
    // `suggestion` is the word expected in quotes after "did you mean", or null when the message
    // must make none.
    struct Case {
        const char* word;
        const char* suggestion; // nullptr: none
    };
    // "Stem" shows that letter case does not count against a near miss. "./gg" is as close to
    // "gog" as "gg" is, but the slash makes it a path, so no source word is offered.
    const Case cases[] = {{"gg", "gog"}, {"Stem", "steam"}, {"cdd", "cd"}, {"xyzzy", nullptr}, {"./gg", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const RunResult run = Quarrow({"install", c.word, "--dest", Dest()}, m_dir.Path());
        EXPECT_EQ(run.exitCode, 1);
        const bool suggested = run.err.find("did you mean") != std::string::npos;
        // Checks both directions: a missing suggestion fails, and so does one offered for "xyzzy"
        // or "./gg".
        EXPECT_EQ(suggested, c.suggestion != nullptr) << run.err;
        if (c.suggestion) {
            EXPECT_NE(run.err.find(std::string("'") + c.suggestion + "'?"), std::string::npos) << run.err;
        }
    }
    // A file of that name is what was meant: no suggestion.
    PlantTree(m_dir.Path(), {{"gg", Bytes(10, 0)}});
    const RunResult file = Quarrow({"install", "gg", "--dest", Dest()}, m_dir.Path());
    // Ten zero bytes are no image, so the run still fails, but because of the file's content and
    // not its name.
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_EQ(file.err.find("did you mean"), std::string::npos) << file.err;
    EXPECT_EQ(SnapshotTree(Dest()), Tree{});
}

TEST_F(CommandLineSources, VerifyChecksTheFoundImages) {
    PlantSteamImage();
    PlantHeroic(true);
    for (const auto& [source, image] : {std::pair{"steam", kSteamImage}, std::pair{"gog", kGogFolder + "/GAME.GOG"}}) {
        SCOPED_TRACE(source);
        const RunResult run = Quarrow({"verify", source}, m_dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("Every sector is intact"), std::string::npos) << run.out;
        // Looks for the last five characters of the folder plus the file name: "r (I)/GAME.GOG"
        // for Steam and "aider/GAME.GOG" for Heroic. That tells the two images apart and still
        // matches when Steam's path is printed through the link.
        EXPECT_NE(run.out.find(image.substr(image.find("/GAME.GOG") - 5)), std::string::npos) << run.out;
    }
}

TEST_F(CommandLineSources, InstallFromASourceNotFoundSaysWhereToLook) {
    // The two sources are missing in different ways: gog has a list entry without its image, and
    // steam has nothing at all. `cd` cannot be tried here, because the result would depend on the
    // machine's mounts.
    PlantHeroic(false);
    for (const char* source : {"gog", "steam"}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"install", source, "--dest", Dest()}, std::vector<std::string>{"verify", source}}) {
            SCOPED_TRACE(args[0]);
            const RunResult run = Quarrow(args, m_dir.Path());
            EXPECT_EQ(run.exitCode, 1);
            const std::vector<std::string> lines = Lines(run.err);
            // One line and no more, which must point the user to the verbose status.
            ASSERT_EQ(lines.size(), 1u) << run.err;
            EXPECT_NE(lines[0].find("status --verbose"), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(SnapshotTree(Dest()), Tree{});
}

TEST_F(CommandLineSources, InstallFolderCopiesItAsADisc) {
    PlantTree(m_dir / "disc", kDiscFolder);
    const RunResult run = Quarrow({"install", m_dir / "disc", "--dest", Dest()}, m_dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // kDiscFolder contains OTHER/X.DAT and kImported does not, so the copy takes the game's
    // folders and not the whole disc.
    EXPECT_EQ(SnapshotTree(Dest()), kImported);

    // A folder named like a source is reached by its path.
    PlantTree(m_dir / "cd", kDiscFolder);
    std::filesystem::remove_all(Dest());
    std::filesystem::create_directory(Dest());
    // The bare word "cd" would mean the disc drive; the leading "./" makes it a path.
    const RunResult named = Quarrow({"install", "./cd", "--dest", Dest()}, m_dir.Path());
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(SnapshotTree(Dest()), kImported);
}

TEST_F(CommandLineSources, InstallFolderOfALowerCaseMountWritesTheDiscsUpperCaseNames) {
    // Linux shows an ISO 9660 disc's names in lower case; the files must land
    // where a later import from the image puts them.
    PlantTree(m_dir / "mnt", {{"data/cred1.pcx", PatternBytes(5000, 1)},
                              {"data/sub/map.dat", PatternBytes(12, 2)},
                              {"fmv/intro.avi", PatternBytes(3000, 4)}});
    const RunResult run = Quarrow({"install", m_dir / "mnt", "--dest", Dest()}, m_dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The comparison is case-sensitive, so files left as data/cred1.pcx would not match the
    // upper-case names in kImported.
    EXPECT_EQ(SnapshotTree(Dest()), kImported);
}

TEST_F(CommandLineSources, InstallFolderRefusesWhatItCannotCopy) {
    PlantTree(m_dir / "disc", kDiscFolder);
    // Despite its name the folder has an FMV file; what it lacks is DATA, and that alone must be
    // enough to refuse it.
    PlantTree(m_dir / "empty", {{"FMV/INTRO.AVI", PatternBytes(3, 1)}});
    struct Case {
        const char* name;
        std::string folder;
        std::string dest;
        const char* why;
    };
    // The last two cases write to the source itself and to a folder below it, where a copy would
    // change what it is reading.
    const Case cases[] = {
        {"NoDataFolder", m_dir / "empty", Dest(), "holds no DATA folder"},
        {"IntoItself", m_dir / "disc", m_dir / "disc", "the source folder"},
        {"IntoItsOwnData", m_dir / "disc", m_dir / "disc/DATA/SUB", "inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Covers the whole scratch folder, so the comparison afterwards also catches a change to
        // the source, not just to the destination.
        const Tree before = SnapshotTree(m_dir.Path());
        const RunResult run = Quarrow({"install", c.folder, "--dest", c.dest}, m_dir.Path());
        EXPECT_EQ(run.exitCode, 1);
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << run.err;
        EXPECT_EQ(SnapshotTree(m_dir.Path()), before) << "nothing written";
    }
}

TEST_F(CommandLineSources, APathHoldingANulIsRefusedWhereItIsRead) {
    // Cut at the NUL, install_path names the image below, another file.
    PlantTree(m_dir.Path(), {{kGogFolder + "/GAME.GOG", WrapRawMode1(BuildImage(kDisc))}});
    PlantHeroicList(m_dir / (kGogFolder + "/GAME.GOG\\u0000"));

    const RunResult status = Quarrow({"status"}, m_dir.Path());
    ASSERT_EQ(status.exitCode, 0) << status.err;
    const std::vector<std::string> lines = Lines(status.out);
    // Only the three source rows matter here, so the number of rows after them is left open.
    ASSERT_GE(lines.size(), 3u) << status.out; // the three sources, then the folder
    EXPECT_EQ(lines[0], "GOG    Not found");
    EXPECT_EQ(lines[1], "Steam  Not found");
    EXPECT_EQ(lines[2].rfind("CD     ", 0), 0u) << lines[2];

    const RunResult json = Quarrow({"status", "--json"}, m_dir.Path());
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    EXPECT_FALSE(document.at("sources")[0].at("found").get<bool>()) << json.out;

    const RunResult install = Quarrow({"install", "gog", "--dest", Dest()}, m_dir.Path());
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_EQ(SnapshotTree(Dest()), Tree{});
}

TEST_F(CommandLineSources, ControlCharactersInFoundPathsAreShownEscaped) {
    // A folder whose name forges a row, and a library whose name clears the screen.
    const std::string forged = "home/Games/TR\nSteam  Ready to import  /x";
    // The name holds a real line break, and its "/x" makes a subfolder x. Printed unescaped, the
    // path would put a second row beginning "Steam  Ready to import" on the screen.
    PlantTree(m_dir.Path(), {{forged + "/GAME.GOG", WrapRawMode1(BuildImage(kDisc))}});
    // Here \n is the JSON escape, which decodes to the same line break, so the list leads to the
    // folder planted above.
    PlantHeroicList(m_dir / "home/Games/TR\\nSteam  Ready to import  /x");
    // ESC [2J clears a terminal. The bytes C2 9B are U+009B, a single control character that
    // terminals may take for ESC [, so escaping the ESC byte alone would not be enough.
    const std::string vdf = "\"libraryfolders\" { \"0\" { \"path\" \"/mnt/\x1b[2J\xc2\x9b\" } }";
    PlantTree(m_dir.Path(), {{"home/.local/share/Steam/steamapps/libraryfolders.vdf", Bytes(vdf.begin(), vdf.end())}});

    const RunResult status = Quarrow({"status", "--verbose"}, m_dir.Path());
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_EQ(status.out.find('\x1b'), std::string::npos) << status.out;
    EXPECT_EQ(status.out.find("\xc2\x9b"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("/mnt/\\x1B[2J\\u009B"), std::string::npos) << status.out;
    const std::vector<std::string> lines = Lines(status.out);
    ASSERT_FALSE(lines.empty());
    // The line break appears as a backslash and an n, which keeps the path on the row it belongs
    // to.
    EXPECT_EQ(lines[0], "GOG    Ready to import  " + m_dir / "home/Games/TR\\nSteam  Ready to import  /x/GAME.GOG");
    int rows = 0;
    // Counts the lines that begin like a Steam row. The genuine one gives 1, and a forged one
    // would make it 2.
    for (const std::string& line : lines) rows += line.rfind("Steam  ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(rows, 1) << status.out;

    // The JSON output escapes them its own way and keeps the real name.
    const RunResult json = Quarrow({"status", "--json"}, m_dir.Path());
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    // Parsing undoes the JSON escapes, so the value must equal the name with its real line break,
    // not the form shown in the text output.
    EXPECT_EQ(document.at("sources")[0].at("path"), m_dir / (forged + "/GAME.GOG"));
}

TEST_F(CommandLineSources, ARelativeHomeIsRefused) {
    // Goes through `env` because the fixture's Quarrow passes a full path as HOME. The three unset
    // variables could otherwise point the search at folders of the machine's user.
    const RunResult run = RunProgram("env",
                                     {"-u", "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME", "-u", "WINEPREFIX", "HOME=home",
                                      QUARROW_CLI, "status", "-v"},
                                     m_dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("malformed        HOME (not a full path: home)"), std::string::npos) << run.out;
    // The program runs in m_dir, where a folder "home" does exist, so a relative HOME that was
    // followed would lead there and show up in this output.
    EXPECT_EQ(run.out.find(m_dir / "home"), std::string::npos) << "nothing looked at below it\n" << run.out;
}

// A FIFO opened for reading waits for a writer; install and list must say
// what it is at once instead. The bound only keeps a hang from stopping the run.
TEST_F(CommandLineSources, InstallAndListOfAFifoFailAtOnce) {
    const std::string fifo = m_dir / "GAME.GOG";
    // Nothing ever opens this FIFO for writing, so a plain open for reading would block for good.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"install", fifo, "--dest", Dest()}, std::vector<std::string>{"list", fifo}}) {
        SCOPED_TRACE(args[0]);
        // Started as a child process because the wait needs a time limit. Its output goes to
        // files, which are read once it has ended.
        ChildProcess quarrow(QUARROW_CLI, args, m_dir.Path(), m_dir / "out", m_dir / "err");
        ASSERT_TRUE(quarrow.Started());
        ASSERT_TRUE(quarrow.WaitForEnd(std::chrono::seconds(60))) << "still waiting on the FIFO";
        EXPECT_EQ(quarrow.ExitCode(), 1);
        const Bytes err = ReadBytes(m_dir / "err");
        // Compares the whole of standard error, so one message and nothing else may be printed.
        EXPECT_EQ(std::string(err.begin(), err.end()), "quarrow: " + fifo + " is a FIFO, not an image file\n");
    }
    EXPECT_EQ(SnapshotTree(Dest()), Tree{});
}

} // namespace
} // namespace quarrow::test
