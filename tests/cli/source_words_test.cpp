// The source words as the command line reads them: any letter case, and
// which near misses are answered with a suggestion.

#include <gtest/gtest.h>

#include "source_words.h"

namespace quarrow::cli {
namespace {

TEST(SourceWords, NameTheirSourceInAnyCase) {
    EXPECT_EQ(SourceOfWord("gog"), SourceId::Gog);
    EXPECT_EQ(SourceOfWord("GOG"), SourceId::Gog);
    EXPECT_EQ(SourceOfWord("Steam"), SourceId::Steam);
    EXPECT_EQ(SourceOfWord("CD"), SourceId::Disc);
    EXPECT_EQ(SourceOfWord("gogg"), std::nullopt);
    EXPECT_EQ(SourceOfWord(""), std::nullopt);
}

TEST(SourceWords, ANearMissGetsTheNearestWord) {
    struct Row {
        const char* word;
        const char* nearest; // "" for none
    };
    const Row rows[] = {
        {"gg", "gog"},       {"GG", "gog"},        {"gof", "gog"},      {"gogg", "gog"}, {"stam", "steam"},
        {"steem", "steam"},  {"Stem", "steam"},    {"c", "cd"},         {"dc", "cd"},    {"gog", ""},
        {"xyzzy", ""},       {"ab", ""},           {"GAME.GOG", ""},    {"./gg", ""},    {"C:", ""},
        {"steamsteam", ""},  {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(NearestSourceWord(row.word), row.nearest);
    }
}

} // namespace
} // namespace quarrow::cli
