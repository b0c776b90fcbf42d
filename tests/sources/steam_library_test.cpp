#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "native_file.h"
#include "scratch_dir.h"
#include "steam_library.h"

namespace quarrow::test {
namespace {

using namespace std::string_literals;
using Folders = std::vector<std::string>;

struct VdfCase {
    const char* name;
    std::string text;
    Folders expected;
};

const std::string kCurrentLayout = R"("libraryfolders"
{
	"contentstatechange"		"4"
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"contentid"		"1234"
		"apps"
		{
			"228980"		"1620432"
		}
	}
	"1"
	{
		"path"		"D:\\SteamLibrary"
		"totalsize"		"0"
	}
}
)";

const std::string kOlderLayout = R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1584453520"
	"ContentStatsID"		"-3187643829"
	"1"		"D:\\Games\\Steam"
	"2"		"E:\\Lib"
}
)";

const VdfCase kVdfCases[] = {
    {"current layout", kCurrentLayout, {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}},
    {"older layout", kOlderLayout, {"D:\\Games\\Steam", "E:\\Lib"}},
    {"escaped quote and backslash", R"("libraryfolders" { "1" { "path" "E:\\My \"Best\" Lib\\" } })",
     {"E:\\My \"Best\" Lib\\"}},
    {"other backslashes kept", R"("libraryfolders" { "1" "D:\Games\new" })", {"D:\\Games\\new"}},
    {"names in any case", R"("LIBRARYFOLDERS" { "0" { "PATH" "/mnt/games" } })", {"/mnt/games"}},
    {"comments and bare words", "// written by Steam\nlibraryfolders { 1 /mnt/a // first\n \"2\" \"/mnt/b\" }",
     {"/mnt/a", "/mnt/b"}},
    {"paths deeper down ignored", R"("libraryfolders" { "0" { "path" "/a" "apps" { "path" "/x" } } })", {"/a"}},
    {"unnumbered blocks ignored", R"("libraryfolders" { "extra" { "path" "/x" } "3" { "path" "/c" } })", {"/c"}},
    {"other top-level block", R"("config" { "1" "/x" "2" { "path" "/y" } })", {}},
    {"empty path skipped", R"("libraryfolders" { "0" { "path" "" } "1" { "path" "/b" } })", {"/b"}},
    {"empty text", "", {}},
    {"only spaces", " \t\r\n ", {}},
    {"unterminated string", "\"libraryfolders\" { \"1\" \"/a\" \"2\" \"/b", {"/a"}},
    {"unterminated block", "\"libraryfolders\" { \"0\" { \"path\" \"/a\"", {"/a"}},
    {"stray closing braces", "} } \"libraryfolders\" { \"1\" \"/a\" } } \"2\" \"/b\"", {"/a"}},
    {"key without value", "\"libraryfolders\" { \"1\" }", {}},
    {"NUL bytes", "\"libraryfolders\"\0{\"1\"\0\"/a\"}"s, {"/a"}},
};

TEST(ParseSteamLibraryFolders, ReadsBothLayoutsAndSurvivesDamage) {
    for (const VdfCase& c : kVdfCases) {
        EXPECT_EQ(ParseSteamLibraryFolders(c.text), c.expected) << c.name;
    }
}

TEST(ParseSteamLibraryFolders, TellsWhetherTheListIsWhole) {
    struct Case {
        const char* name;
        std::string text;
        bool whole;
        Folders expected;
    };
    const Case cases[] = {
        {"current layout", kCurrentLayout, true, {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}},
        {"older layout", kOlderLayout, true, {"D:\\Games\\Steam", "E:\\Lib"}},
        {"unclosed list", "\"libraryfolders\" { \"0\" { \"path\" \"/a\"", false, {"/a"}},
        {"unclosed entry", "\"libraryfolders\" { \"0\" { \"path\" \"/a\" }", false, {"/a"}},
        {"unterminated string", "\"libraryfolders\" { \"1\" \"/a\" \"2\" \"/b", false, {"/a"}},
        {"stray closing brace", "\"libraryfolders\" { \"1\" \"/a\" } }", false, {"/a"}},
        {"another list", R"("config" { "1" "/x" })", false, {}},
        {"a path holding a NUL is left out", "\"libraryfolders\" { \"1\" \"/a\0/b\" \"2\" \"/c\" }"s, false,
         {"/c"}},
        {"a NUL between strings is space", "\"libraryfolders\"\0{\"1\"\0\"/a\"}"s, true, {"/a"}},
    };
    for (const Case& c : cases) {
        bool whole = !c.whole;
        EXPECT_EQ(ParseSteamLibraryFolders(c.text, whole), c.expected) << c.name;
        EXPECT_EQ(whole, c.whole) << c.name;
    }
}

TEST(ParseSteamLibraryFolders, JunkNeverBreaksIt) {
    // Nesting far deeper than any recursion could take.
    EXPECT_TRUE(ParseSteamLibraryFolders(std::string(1 << 20, '{')).empty());
    EXPECT_TRUE(ParseSteamLibraryFolders(std::string(1 << 20, '"')).empty());
    std::mt19937 random(20240607);
    const std::string alphabet = "{}\"\\/ \n\t0123libraryfolderspath\x00\xff\x80"s;
    for (int round = 0; round < 300; ++round) {
        std::string junk(random() % 400, ' ');
        for (char& c : junk) c = round % 2 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
        ParseSteamLibraryFolders(junk);
    }
}

std::string Escaped(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

class FindSteamImageTest : public ::testing::Test {
protected:
    // A library folder below the scratch folder, with or without the image.
    std::string Library(const std::string& name, bool withImage) {
        const std::string folder = m_root / name;
        std::filesystem::create_directories(NativePath(folder));
        if (withImage) {
            std::filesystem::create_directories(NativePath(SteamImagePathIn(folder)).parent_path());
            WriteBytes(SteamImagePathIn(folder), Bytes{1});
        }
        return folder;
    }

    void ListLibraries(const Folders& folders) {
        std::string vdf = "\"libraryfolders\"\n{\n";
        for (std::size_t i = 0; i < folders.size(); ++i) {
            vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(folders[i]) + "\"\n\t}\n";
        }
        vdf += "}\n";
        std::filesystem::create_directories(NativePath(JoinPath(m_steam, "steamapps")));
        WriteBytes(VdfPath(), Bytes(vdf.begin(), vdf.end()));
    }

    std::string VdfPath() const {
        return JoinPath(JoinPath(m_steam, "steamapps"), "libraryfolders.vdf");
    }

    ScratchDir m_root{"quarrow-steam"};
    const std::string m_steam = Library("Steam", false);
};

TEST_F(FindSteamImageTest, PrefersTheSteamFolderThenTheFirstLibraryWithTheImage) {
    const std::string empty = Library("Empty", false);
    const std::string second = Library("Second", true);
    const std::string third = Library("Third", true);
    ListLibraries({m_steam, m_root / "Gone", empty, second, third});
    EXPECT_EQ(FindSteamImage(m_steam), SteamImagePathIn(second));

    Library("Steam", true);
    EXPECT_EQ(FindSteamImage(m_steam), SteamImagePathIn(m_steam));
}

TEST_F(FindSteamImageTest, FallsBackToThePathBelowSteam) {
    const std::string fallback = SteamImagePathIn(m_steam);
    EXPECT_EQ(FindSteamImage(m_steam), fallback) << "no libraryfolders.vdf";
    ListLibraries({Library("Empty", false)});
    EXPECT_EQ(FindSteamImage(m_steam), fallback) << "no library holds the image";
    WriteBytes(VdfPath(), Bytes{0xff, '{', '"'});
    EXPECT_EQ(FindSteamImage(m_steam), fallback) << "junk";
}

TEST(SteamImagePathIn, AppendsTheGameFolderOnce) {
    const std::string tail = std::string(1, kPathSeparator) + "steamapps" + kPathSeparator + "common" +
                             kPathSeparator + "Tomb Raider (I)" + kPathSeparator + "GAME.GOG";
    EXPECT_EQ(SteamImagePathIn(""), tail);
    EXPECT_EQ(SteamImagePathIn("lib"), "lib" + tail);
    EXPECT_EQ(SteamImagePathIn(std::string("lib") + kPathSeparator), "lib" + tail);
    EXPECT_EQ(FindSteamImage(""), tail);
}

} // namespace
} // namespace quarrow::test
