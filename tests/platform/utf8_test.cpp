// UTF-8 to UTF-16 and back, and the lenient reading of bytes that are not
// UTF-8 (identifier bytes from a disc).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf8.h"

namespace quarrow {
namespace {

std::vector<std::uint32_t> Units(const std::wstring& wide) {
    return std::vector<std::uint32_t>(wide.begin(), wide.end());
}

std::wstring Wide(const std::vector<std::uint32_t>& units) {
    std::wstring wide;
    for (const std::uint32_t unit : units) wide.push_back(static_cast<wchar_t>(unit));
    return wide;
}

struct Utf8Case {
    std::string utf8;
    std::vector<std::uint32_t> utf16;
    bool roundTrips; // false where the bytes were not UTF-8 to begin with
};

const Utf8Case kUtf8Cases[] = {
    {"", {}, true},
    {"DATA\\CRED1.PCX", {'D', 'A', 'T', 'A', '\\', 'C', 'R', 'E', 'D', '1', '.', 'P', 'C', 'X'}, true},
    {"Caf\xC3\xA9", {'C', 'a', 'f', 0xE9}, true},
    {"\xE2\x82\xAC", {0x20AC}, true},
    {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, true}, // outside the BMP: a surrogate pair
    {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, true},  // the last code point
    // Not UTF-8: each byte stands for the Latin-1 character of its number.
    {"CAF\xC9", {'C', 'A', 'F', 0xC9}, false},
    {"\xC0\xAF", {0xC0, 0xAF}, false},             // overlong "/"
    {"\xED\xA0\x80", {0xED, 0xA0, 0x80}, false},   // an encoded surrogate
    {"\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}, false}, // beyond U+10FFFF
    {"\xE2\x82", {0xE2, 0x82}, false},             // cut short
    {"\xE2\x82" "A", {0xE2, 0x82, 'A'}, false},
    {"\x80\xBF", {0x80, 0xBF}, false},             // lone continuation bytes
};

TEST(Utf8, ConvertsAndRoundTrips) {
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.utf8 << "\"");
        const std::wstring wide = WideFromUtf8(c.utf8);
        EXPECT_EQ(Units(wide), c.utf16);
        std::string back;
        ASSERT_TRUE(Utf8FromWide(wide, back));
        EXPECT_EQ(back == c.utf8, c.roundTrips) << back;
    }
}

TEST(Utf8, LoneSurrogatesHaveNoUtf8) {
    const std::vector<std::uint32_t> cases[] = {{0xD800}, {'A', 0xDC00}, {0xD83D, 'A'}, {0xDE00, 0xD83D}};
    for (const auto& units : cases) {
        std::string out = "stale";
        EXPECT_FALSE(Utf8FromWide(Wide(units), out)) << units.size() << " units, first " << units[0];
    }
}

} // namespace
} // namespace quarrow
