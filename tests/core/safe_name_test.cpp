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
    // Control bytes anywhere; a first byte from 0x80 on (as for the entries 0x00 and 0x01).
    {std::string("A\0B;1", 5), false, std::nullopt, false},
    {"A\x1F" "B;1", false, std::nullopt, false},
    {"TAB\t;1", false, std::nullopt, false},
    {std::string(1, '\0'), true, std::nullopt, false},
    {"\x01", true, std::nullopt, false},
    {"\x80" "ABC;1", false, std::nullopt, false},
    {"CAF\xC9;1", false, "CAF\xC9", false},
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
    // ... and names that only look like them.
    {"COM0;1", false, "COM0", false},
    {"LPT10;1", false, "LPT10", false},
    {"COM;1", false, "COM", false},
    {"CONSOLE;1", false, "CONSOLE", false},
    {"NULL", true, "NULL", false},
    {"XCON.TXT;1", false, "XCON.TXT", false},
    {"AUXILIARY.DAT;1", false, "AUXILIARY.DAT", false},
};

TEST(SafeName, OutputNamesAndDevices) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(::testing::Message() << "identifier \"" << c.identifier << "\""
                                          << (c.isDirectory ? " (directory)" : ""));
        EXPECT_EQ(OutputNameFor(c.identifier, c.isDirectory), c.output);
        EXPECT_EQ(IsWindowsDeviceName(c.identifier), c.device);
    }
}

} // namespace
} // namespace quarrow
