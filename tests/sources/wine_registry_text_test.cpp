// Reading a value out of the text of a Wine prefix's system.reg.

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "wine_registry_text.h"

namespace quarrow::test {
namespace {

struct UnescapeCase {
    const char* name;
    std::string escaped;
    bool ok;
    std::string utf8;
};

const UnescapeCase kUnescapeCases[] = {
    {"Plain", "C:\\\\GOG Games\\\\Tomb Raider", true, "C:\\GOG Games\\Tomb Raider"},
    {"Quote", "say \\\"hi\\\"", true, "say \"hi\""},
    {"FourDigitsBeforeAHexLetter", "\\x00dcber", true, "Über"},
    {"TwoDigitsBeforeAnotherLetter", "na\\xefve", true, "naïve"},
    {"FourDigitsAtMost", "\\x00e9e", true, "ée"},
    {"CjkCharacter", "\\x6e38\\x620f", true, "游戏"},
    {"SurrogatePair", "\\xd83d\\xde00", true, "😀"},
    {"LoneHighSurrogate", "\\xd83dx", false, ""},
    {"LoneLowSurrogate", "\\xde00", false, ""},
    {"Octal", "\\101\\7", true, "A\x07"},
    {"Controls", "\\t\\n\\r\\a\\b\\e\\f\\v", true, "\t\n\r\a\b\x1b\f\v"},
    {"OtherCharacterStandsForItself", "\\q", true, "q"},
    {"NulIsRefused", "a\\x0000", false, ""},
    {"BackslashAtTheEnd", "abc\\", false, ""},
    {"XWithoutDigits", "\\xg", false, ""},
};

class WineUnescape : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(WineUnescape, UndoesWinesEscapes) {
    const UnescapeCase& c = GetParam();
    std::string utf8;
    EXPECT_EQ(UnescapeWineString(c.escaped, utf8), c.ok);
    if (c.ok) {
        EXPECT_EQ(utf8, c.utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WineUnescape, ::testing::ValuesIn(kUnescapeCases), CaseName());

constexpr char kKey[] = "Software\\GOG.com\\Games\\1207663463";

struct ReadCase {
    const char* name;
    std::string text;
    RegistryTextResult result;
    std::string value;
};

const std::string kHeader = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";

const ReadCase kReadCases[] = {
    {"Found",
     kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1700000000\n#time=1d9\n\"exe\"=\"x\"\n"
               "\"path\"=\"C:\\\\GOG Games\\\\\\x00dcber\"\n\n",
     RegistryTextResult::Found, "C:\\GOG Games\\Über"},
    {"KeyAndValueInAnyCase",
     kHeader + "[SOFTWARE\\\\gog.com\\\\GAMES\\\\1207663463] 1700000000\n\"PATH\"=\"D:\\\\TR\"\n",
     RegistryTextResult::Found, "D:\\TR"},
    {"ExpandString", kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463]\n\"path\"=str(2):\"C:\\\\TR\"\n",
     RegistryTextResult::Found, "C:\\TR"},
    {"CrLfLines",
     "WINE REGISTRY Version 2\r\n[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\r\n\"path\"=\"C:\\\\TR\"\r\n",
     RegistryTextResult::Found, "C:\\TR"},
    {"ValueOfAnotherKey",
     kHeader +
         "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n\"exe\"=\"x\"\n[Software\\\\Other] 1\n\"path\"=\"C:\\\\No\"\n",
     RegistryTextResult::NoValue, ""},
    {"SubkeyIsAnotherKey", kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463\\\\Sub] 1\n\"path\"=\"C:\\\\No\"\n",
     RegistryTextResult::NoValue, ""},
    {"NotAString", kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n\"path\"=dword:00000001\n",
     RegistryTextResult::NoValue, ""},
    {"LaterKeyWins",
     kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n\"path\"=\"C:\\\\Old\"\n"
               "[Software\\\\GOG.com\\\\Games\\\\1207663463] 2\n\"path\"=\"C:\\\\New\"\n",
     RegistryTextResult::Found, "C:\\New"},
    {"KeyWrittenAgainWithoutTheValue",
     kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n\"path\"=\"C:\\\\Old\"\n"
               "[Software\\\\GOG.com\\\\Games\\\\1207663463] 2\n\"exe\"=\"x\"\n",
     RegistryTextResult::NoValue, ""},
    {"RawNulInTheValue",
     kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n\"path\"=\"C:\\\\TR" + std::string(1, '\0') +
         "\\\\GAME.GOG\"\n",
     RegistryTextResult::Malformed, ""},
    {"NoHeader", "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n\"path\"=\"C:\\\\TR\"\n",
     RegistryTextResult::Malformed, ""},
    {"UnendedValue", kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n\"path\"=\"C:\\\\TR\n",
     RegistryTextResult::Malformed, ""},
    {"BrokenEscapeInValue", kHeader + "[Software\\\\GOG.com\\\\Games\\\\1207663463] 1\n\"path\"=\"C:\\\\\\xd800\"\n",
     RegistryTextResult::Malformed, ""},
    {"Empty", "", RegistryTextResult::Malformed, ""},
    {"HeaderOnly", "WINE REGISTRY Version 2", RegistryTextResult::NoValue, ""},
};

class WineRegistryRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WineRegistryRead, ReadsOneStringValue) {
    const ReadCase& c = GetParam();
    std::string value;
    EXPECT_EQ(ReadWineRegistryString(c.text, kKey, "path", value), c.result);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, WineRegistryRead, ::testing::ValuesIn(kReadCases), CaseName());

} // namespace
} // namespace quarrow::test
