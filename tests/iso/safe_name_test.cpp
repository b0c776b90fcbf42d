// Which identifiers from a disc may become names, and which names they become.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "safe_name.h"

namespace quarrow {
namespace {

struct NameCase {
    std::string identifier;
    bool isDirectory;
    std::optional<std::string> output; // nothing: the record is skipped
    bool device;                       // what IsWindowsDeviceName says of the identifier
};

const NameCase kNameCases[] = {
    // Version suffixes: only an exact trailing ";1", only on files.
    {"CRED1.PCX;1", false, "CRED1.PCX", false},
    {"CRED1.PCX;2", false, "CRED1.PCX;2", false},
    {"A;11", false, "A;11", false},
    {"NAME;1;1", false, "NAME;1", false},
    {"NOVERSION", false, "NOVERSION", false},
    {"DIR;1", true, "DIR;1", false},
    // Trailing full stops and spaces go, as Windows drops them.
    {"NAME.;1", false, "NAME", false},
    {"NAME. ;1", false, "NAME", false},
    {"SUB.", true, "SUB", false},
    {".HIDDEN;1", false, ".HIDDEN", false},
    {"A..B;1", false, "A..B", false},
    // Names that would leave their folder.
    {".", true, std::nullopt, false},
    {"..", true, std::nullopt, false},
    {"...", false, std::nullopt, false},
    {"..;1", false, std::nullopt, false},
    {".. ;1", false, std::nullopt, false},
    {" ..;1", false, std::nullopt, false},
    {";1", false, std::nullopt, false},
    {"", false, std::nullopt, false},
    {"A/B;1", false, std::nullopt, false},
    {"A\\B", true, std::nullopt, false},
    {"C:X;1", false, std::nullopt, false},
    // Control bytes anywhere.
    {std::string("A\0B;1", 5), false, std::nullopt, false},
    {"A\x1F" "B;1", false, std::nullopt, false},
    {"TAB\t;1", false, std::nullopt, false},
    {std::string(1, '\0'), true, std::nullopt, false},
    {"\x01", true, std::nullopt, false},
    // Bytes from 0x80 on are name bytes, first or not.
    {"\x80" "ABC;1", false, "\x80" "ABC", false},
    {"\xC9" "CRAN.PCX;1", false, "\xC9" "CRAN.PCX", false},
    {"\xFF", true, "\xFF", false},
    {"CAF\xC9;1", false, "CAF\xC9", false},
    // What Windows refuses in a name is refused everywhere.
    {"A<B;1", false, std::nullopt, false},
    {"A>B;1", false, std::nullopt, false},
    {"A\"B;1", false, std::nullopt, false},
    {"A|B;1", false, std::nullopt, false},
    {"WHAT?;1", false, std::nullopt, false},
    {"*", true, std::nullopt, false},
    // Windows devices, with or without extension or version, in any case.
    {"CON", true, std::nullopt, true},
    {"con;1", false, std::nullopt, true},
    {"Con.txt;1", false, std::nullopt, true},
    {"CON .TXT;1", false, std::nullopt, true},
    {"PRN.;1", false, std::nullopt, true},
    {"aux.dat", false, std::nullopt, true},
    {"NUL.TAR.GZ;1", false, std::nullopt, true},
    {"COM1", false, std::nullopt, true},
    {"com9;1", false, std::nullopt, true},
    {"LPT1.DOC;1", false, std::nullopt, true},
    {"lpt9", true, std::nullopt, true},
    // Superscript digits count as digits, as one Latin-1 byte or in UTF-8.
    {"COM\xB9", false, std::nullopt, true},
    {"com\xB2.TXT;1", false, std::nullopt, true},
    {"LPT\xB3;1", false, std::nullopt, true},
    {"COM\xC2\xB9;1", false, std::nullopt, true},
    {"lpt\xC2\xB2.DOC", true, std::nullopt, true},
    {"LPT\xC2\xB3 .X;1", false, std::nullopt, true},
    // ... and names that only look like them.
    {"COM0;1", false, "COM0", false},
    {"LPT10;1", false, "LPT10", false},
    {"COM;1", false, "COM", false},
    {"CONSOLE;1", false, "CONSOLE", false},
    {"NULL", true, "NULL", false},
    {"XCON.TXT;1", false, "XCON.TXT", false},
    {"AUXILIARY.DAT;1", false, "AUXILIARY.DAT", false},
    {"COM\xB4;1", false, "COM\xB4", false},          // an acute accent, no digit
    {"COM\xC2\xB9\xB9;1", false, "COM\xC2\xB9\xB9", false}, // two of them
};

TEST(SafeName, OutputNamesAndDevices) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(::testing::Message() << "identifier \"" << c.identifier << "\""
                                          << (c.isDirectory ? " (directory)" : ""));
        EXPECT_EQ(OutputNameFor(c.identifier, c.isDirectory), c.output);
        EXPECT_EQ(IsWindowsDeviceName(c.identifier), c.device);
    }
}

// Output names that Windows keeps apart or takes for one name.
TEST(SafeName, NameKeysCompareAsWindowsDoes) {
    struct KeyCase {
        const char* a;
        const char* b;
        bool same;
    };
    const KeyCase cases[] = {
        {"README", "readme", true},
        {"ReadMe.Txt", "README.TXT", true},
        {"A\xE9", "A\xC3\xA9", true},           // é as a Latin-1 byte and in UTF-8
        {"\xC9" "CRAN", "\xC3\xA9" "cran", true}, // É and é
        {"\xC3\x9F", "\xC3\x9F", true},         // ß has no capital of its own
        {"\xFF", "\xC5\xB8", true},              // ÿ and Ÿ
        {"\xC4\x81", "\xC4\x80", true},         // ā and Ā
        {"\xCE\xB1", "\xCE\x91", true},         // α and Α
        {"\xD0\xB4", "\xD0\x94", true},         // д and Д
        {"A;2", "A", false},
        {"A1", "A2", false},
        {"\xE9", "E", false},
        {"\xC3\x9F", "SS", false},
        {"\xF7", "\xD7", false}, // ÷ and × are no letters
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.a << "\" and \"" << c.b << "\"");
        EXPECT_EQ(NameKey(c.a) == NameKey(c.b), c.same);
    }
}

} // namespace
} // namespace quarrow
