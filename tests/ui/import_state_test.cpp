// What the main dialog shows follows from the three rows' states alone: one
// table of state triples, each with the whole dialog it must show.

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "import_state.h"

namespace quarrow::test {
namespace {

std::wstring Text(const wchar_t* text) {
    return text != nullptr ? std::wstring(text) : std::wstring(L"(null)");
}

// One row as the user sees it: status text, whether the marquee runs
// ('~' running, '.' stopped) and whether Install is enabled ('+' or '-').
struct Row {
    const wchar_t* text;
    char marquee;
    char install;
};

struct Case {
    const char* name;
    ImportState gog, steam, cd;
    Row expectGog, expectSteam, expectCd;
    bool doneEnabled;
    const wchar_t* message;
};

constexpr const wchar_t* kMissing = L"Velmarc requires the level files from the original game to run";
constexpr const wchar_t* kPresent = L"Required files are now present";

const Case kCases[] = {
    {"NothingFound", NotFound, NotFound, NotFound,
     {L"Not found", '.', '-'}, {L"Not found", '.', '-'}, {L"Not found", '.', '-'}, true, kMissing},
    {"AllFound", Ready, Ready, Ready,
     {L"Ready to import", '.', '+'}, {L"Ready to import", '.', '+'}, {L"Ready to import", '.', '+'}, true, kMissing},
    {"OnlyDiscFound", NotFound, NotFound, Ready,
     {L"Not found", '.', '-'}, {L"Not found", '.', '-'}, {L"Ready to import", '.', '+'}, true, kMissing},
    // While one row imports every Install button and Done are locked, its own included.
    {"GogImporting", Importing, Ready, NotFound,
     {L"Importing files", '~', '-'}, {L"Ready to import", '.', '-'}, {L"Not found", '.', '-'}, false, kMissing},
    {"CdImportingAfterOthersEnded", Imported, Failed, Importing,
     {L"Files imported", '.', '-'}, {L"Import failed", '.', '-'}, {L"Importing files", '~', '-'}, false, kPresent},
    {"SteamImported", Ready, Imported, Ready,
     {L"Ready to import", '.', '+'}, {L"Files imported", '.', '+'}, {L"Ready to import", '.', '+'}, true, kPresent},
    // A failure leaves the message line as the other rows select it.
    {"FailedAlone", Failed, NotFound, NotFound,
     {L"Import failed", '.', '+'}, {L"Not found", '.', '-'}, {L"Not found", '.', '-'}, true, kMissing},
    {"FailedAfterAnImport", Imported, Failed, NotFound,
     {L"Files imported", '.', '+'}, {L"Import failed", '.', '+'}, {L"Not found", '.', '-'}, true, kPresent},
    {"AllImported", Imported, Imported, Imported,
     {L"Files imported", '.', '+'}, {L"Files imported", '.', '+'}, {L"Files imported", '.', '+'}, true, kPresent},
    {"AllFailed", Failed, Failed, Failed,
     {L"Import failed", '.', '+'}, {L"Import failed", '.', '+'}, {L"Import failed", '.', '+'}, true, kMissing},
};

class DialogViewTest : public testing::TestWithParam<Case> {};

void ExpectRow(const char* which, const RowView& actual, const Row& expected) {
    SCOPED_TRACE(which);
    EXPECT_EQ(Text(actual.statusText), Text(expected.text));
    EXPECT_EQ(actual.marqueeRunning ? '~' : '.', expected.marquee);
    EXPECT_EQ(actual.installEnabled ? '+' : '-', expected.install);
}

TEST_P(DialogViewTest, ShowsWhatTheStatesSelect) {
    const Case& c = GetParam();
    const DialogView view = ComputeDialogView(c.gog, c.steam, c.cd);
    ExpectRow("GOG row", view.gog, c.expectGog);
    ExpectRow("Steam row", view.steam, c.expectSteam);
    ExpectRow("CD row", view.cd, c.expectCd);
    EXPECT_EQ(view.doneEnabled, c.doneEnabled);
    EXPECT_EQ(Text(view.message), Text(c.message));
}

INSTANTIATE_TEST_SUITE_P(States, DialogViewTest, testing::ValuesIn(kCases), CaseName());

// The rows are independent of their place: the same state shows the same in
// every row, whatever the other two are.
TEST(DialogView, EveryRowFollowsTheSameRule) {
    const ImportState states[] = {NotFound, Ready, Importing, Imported, Failed};
    for (ImportState a : states) {
        for (ImportState b : states) {
            for (ImportState c : states) {
                const DialogView view = ComputeDialogView(a, b, c);
                const DialogView rotated = ComputeDialogView(c, a, b);
                SCOPED_TRACE(testing::Message() << a << b << c);
                EXPECT_EQ(Text(view.gog.statusText), Text(rotated.steam.statusText));
                EXPECT_EQ(view.gog.installEnabled, rotated.steam.installEnabled);
                EXPECT_EQ(view.cd.marqueeRunning, rotated.gog.marqueeRunning);
                EXPECT_EQ(view.doneEnabled, rotated.doneEnabled);
                EXPECT_EQ(Text(view.message), Text(rotated.message));
            }
        }
    }
}

// The reason of a failure is shown over a failed row only, in every row,
// also while another row imports, and gone once the row imports again.
TEST(DialogView, OnlyAFailedRowGivesItsReason) {
    const ImportState states[] = {NotFound, Ready, Importing, Imported, Failed};
    for (ImportState row : states) {
        for (ImportState other : states) {
            SCOPED_TRACE(testing::Message() << row << other);
            const DialogView view = ComputeDialogView(row, other, row);
            EXPECT_EQ(view.gog.reasonShown, row == Failed);
            EXPECT_EQ(view.cd.reasonShown, row == Failed);
            EXPECT_EQ(view.steam.reasonShown, other == Failed);
        }
    }
}

TEST(DialogView, StateOutsideTheEnumerationHasNoText) {
    EXPECT_EQ(Text(StatusText(static_cast<ImportState>(5))), L"");
    EXPECT_EQ(Text(StatusText(static_cast<ImportState>(-1))), L"");
}

} // namespace
} // namespace quarrow::test
