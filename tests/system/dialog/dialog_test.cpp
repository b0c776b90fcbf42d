// Quarrow.exe as a user meets it, under Wine and Xvfb: the test seeds the
// store clients' registry entries and a drive letter, starts the program in
// a fresh working directory, and reads and clicks its dialog from outside.
// Imports report no sooner than 2000 ms after they start, so a test sees
// "Importing files" even for a small image.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "color_scheme.h"
#include "image_writer.h"
#include "native_file.h"
#include "program_under_test.h"
#include "running_program.h"
#include "scratch_dir.h"
#include "screen_pixels.h"
#include "store_entries.h"
#include "utf8.h"
#include "wine_drives.h"

namespace quarrow::test {
namespace {

// The dialog's controls and messages.
constexpr int kMessageLine = 1000;
constexpr UINT kAboutCommand = 0x0010;
constexpr UINT kImportSucceeded = WM_USER + 100;
constexpr UINT kImportFailed = WM_USER + 101;

enum Row { Gog, Steam, Cd };
struct RowIds {
    int status;
    int install;
};
constexpr RowIds kRows[] = {{1007, 1002}, {1008, 1004}, {1009, 1006}};

const std::wstring kNotFound = L"Not found";
const std::wstring kReady = L"Ready to import";
const std::wstring kImporting = L"Importing files";
const std::wstring kImported = L"Files imported";
const std::wstring kFailed = L"Import failed";
const std::wstring kFilesNeeded = L"Velmarc requires the level files from the original game to run";
const std::wstring kFilesPresent = L"Required files are now present";

// Everything the dialog shows, read at one moment.
struct RowView {
    std::wstring status;
    bool installEnabled = false;
    bool operator==(const RowView&) const = default;
};
struct DialogView {
    std::wstring message;
    RowView rows[3];
    bool doneEnabled = false;
    bool operator==(const DialogView&) const = default;
};

std::string Quoted(const std::wstring& text) {
    std::string utf8;
    Utf8FromWide(text, utf8);
    return '"' + utf8 + '"';
}
std::ostream& operator<<(std::ostream& out, const RowView& row) {
    return out << Quoted(row.status) << (row.installEnabled ? " [Install]" : " [install disabled]");
}
std::ostream& operator<<(std::ostream& out, const DialogView& view) {
    return out << "{" << Quoted(view.message) << "; GOG " << view.rows[Gog] << "; Steam " << view.rows[Steam]
               << "; CD " << view.rows[Cd] << "; " << (view.doneEnabled ? "[Done]" : "[Done disabled]") << "}";
}

DialogView Read(HWND dialog) {
    DialogView view;
    view.message = ControlText(dialog, kMessageLine);
    for (const Row row : {Gog, Steam, Cd}) {
        view.rows[row] = {ControlText(dialog, kRows[row].status), ControlEnabled(dialog, kRows[row].install)};
    }
    view.doneEnabled = ControlEnabled(dialog, IDOK);
    return view;
}

// The game's files, and files of the release that are not to be imported.
const Bytes kCredits = PatternBytes(3000, 1);
const Bytes kLevel = PatternBytes(70000, 2);
const Bytes kIntro = PatternBytes(9000, 3);
const Tree kGameFiles = {
    {"DATA/", {}}, {"DATA/CRED1.PCX", kCredits}, {"DATA/LEVEL1.PHD", kLevel}, {"FMV/", {}}, {"FMV/INTRO.RPL", kIntro},
};

Bytes GameImage(const Tree& files) {
    std::vector<FileSpec> specs;
    for (const auto& [path, bytes] : files) {
        if (path.back() != '/') specs.push_back({path + ";1", bytes});
    }
    specs.push_back({"SETUP/SETUP.EXE;1", PatternBytes(500, 9)});
    return WrapRawMode1(BuildImage(specs));
}

class QuarrowDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_store.Unusable().empty()) GTEST_SKIP() << m_store.Unusable();
        if (!m_drives.Usable()) GTEST_SKIP() << "makes drive letters inside a Wine prefix";
        if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0) GTEST_SKIP() << "needs an X display: xvfb-run";
    }

    // Where each source would be found; only the ones a test makes exist.
    std::string GogFolder() const { return m_sources / "GOG Games/Tomb Raider"; }
    std::string SteamFolder() const { return m_sources / "Steam"; }
    std::string SteamImage() const { return SteamFolder() + "\\steamapps\\common\\Tomb Raider (I)\\GAME.GOG"; }

    void WriteFile(const std::string& path, const Bytes& bytes) {
        std::filesystem::create_directories(NativePath(path).parent_path());
        WriteBytes(path, bytes);
    }
    void MakeGogImage(const Bytes& image) {
        WriteFile(GogFolder() + "\\GAME.GOG", image);
        ASSERT_TRUE(m_store.SetGogFolder(GogFolder()));
    }
    void MakeSteamImage(const Bytes& image) {
        WriteFile(SteamImage(), image);
        ASSERT_TRUE(m_store.SetSteamFolder(SteamFolder()));
    }
    // A drive letter whose root holds the disc's folders.
    void MakeDisc(const Tree& disc) {
        PlantTree(m_sources / "disc", disc);
        for (wchar_t letter = L'R'; letter <= L'Y'; ++letter) {
            if (GetDriveTypeW(DriveRoot(letter).c_str()) == DRIVE_NO_ROOT_DIR) {
                ASSERT_TRUE(m_drives.Make(letter, m_sources / "disc"));
                return;
            }
        }
        FAIL() << "drive letters R to Y are all taken";
    }

    // Starts Quarrow.exe in the working directory and waits for its dialog.
    HWND Start() {
        m_program = std::make_unique<RunningProgram>(ProgramUnderTest(), m_work.Path());
        if (!m_program->Started()) {
            ADD_FAILURE() << "cannot start the program, error " << GetLastError();
            return nullptr;
        }
        const HWND dialog = m_program->WaitForDialog(L"Quarrow");
        if (dialog == nullptr && !m_program->Running()) {
            ADD_FAILURE() << "the program ended, exit code 0x" << std::hex << m_program->ExitCode() << ", with no dialog";
        } else if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog within a minute";
        }
        return dialog;
    }

    // Clicks a row's Install and waits for the import to report back;
    // returns what the dialog showed while the import ran.
    DialogView Import(HWND dialog, Row row) {
        EXPECT_TRUE(Click(dialog, kRows[row].install));
        const DialogView during = Read(dialog);
        EXPECT_TRUE(WithinAMinute([&] { return ControlText(dialog, kRows[row].status) != kImporting; }))
            << "the import did not report back within a minute";
        return during;
    }

    // Opens the About box from the system menu's entry, checks it and closes
    // it. Posted messages are taken in order, so once the box is open every
    // message posted before it has been handled.
    void OpenAndCloseAbout(HWND dialog, UINT command = kAboutCommand) {
        ASSERT_TRUE(PostMessageW(dialog, WM_SYSCOMMAND, command, 0));
        const HWND about = m_program->WaitForDialog(L"About Quarrow");
        ASSERT_NE(about, nullptr) << "no About box for command " << command;
        EXPECT_FALSE(IsWindowEnabled(dialog)) << "the About box is modal";
        ASSERT_TRUE(Click(about, IDOK));
        EXPECT_TRUE(WithinAMinute([&] { return m_program->FindDialog(L"About Quarrow") == nullptr; }));
        EXPECT_TRUE(IsWindowEnabled(dialog));
    }

    // The working directory holds exactly these files, byte for byte.
    void ExpectWorkingDirectory(const Tree& expected) {
        const Tree actual = SnapshotTree(m_work.Path());
        std::string listing;
        for (const auto& [path, bytes] : actual) {
            const auto found = expected.find(path);
            const char* note = found == expected.end() ? " (not expected)" : found->second != bytes ? " (differs)" : "";
            listing += " " + path + note;
        }
        EXPECT_TRUE(actual == expected) << "the working directory holds:" << listing;
    }

    StoreEntries m_store;
    WineDrives m_drives;
    ScratchDir m_work{"quarrow-dialog-work"};
    ScratchDir m_sources{"quarrow-dialog-sources"};
    std::unique_ptr<RunningProgram> m_program;
};

DialogView Expected(const std::wstring& message, RowView gog, RowView steam, RowView cd, bool doneEnabled) {
    return {message, {std::move(gog), std::move(steam), std::move(cd)}, doneEnabled};
}

TEST_F(QuarrowDialogTest, NoSourceFound) {
    const HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Read(dialog), Expected(kFilesNeeded, {kNotFound, false}, {kNotFound, false}, {kNotFound, false}, true));

    ASSERT_TRUE(Click(dialog, IDOK));
    EXPECT_TRUE(m_program->WaitForExit()) << "Done ends the program";
    ExpectWorkingDirectory({});
}

TEST_F(QuarrowDialogTest, SourcesFound) {
    MakeGogImage(GameImage(kGameFiles));
    MakeSteamImage(GameImage(kGameFiles));
    MakeDisc(kGameFiles);
    // Files from an earlier run: the message line only reports this run's imports.
    PlantTree(m_work.Path(), kGameFiles);

    const HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Read(dialog), Expected(kFilesNeeded, {kReady, true}, {kReady, true}, {kReady, true}, true));
}

TEST_F(QuarrowDialogTest, ImageImportSucceeds) {
    MakeGogImage(GameImage({{"DATA/CRED1.PCX", PatternBytes(10, 7)}}));
    const HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(Read(dialog).rows[Gog].status, kReady);

    // The import takes the path the registry gives at the click, not at start.
    const std::string laterFolder = m_sources / "GOG Games/Moved";
    WriteFile(laterFolder + "\\GAME.GOG", GameImage(kGameFiles));
    ASSERT_TRUE(m_store.SetGogFolder(laterFolder));

    EXPECT_EQ(Import(dialog, Gog),
              Expected(kFilesNeeded, {kImporting, false}, {kNotFound, false}, {kNotFound, false}, false))
        << "while it runs, every Install button and Done are disabled";
    EXPECT_EQ(Read(dialog), Expected(kFilesPresent, {kImported, true}, {kNotFound, false}, {kNotFound, false}, true));
    ExpectWorkingDirectory(kGameFiles);

    ASSERT_TRUE(Click(dialog, IDOK));
    EXPECT_TRUE(m_program->WaitForExit());
}

// The game's image with one sector of the level spoilt.
Bytes SpoiltGameImage(SectorDamage damage) {
    Bytes raw = GameImage(kGameFiles);
    const auto found = std::search(raw.begin(), raw.end(), kLevel.begin(), kLevel.begin() + 64);
    if (found == raw.end()) throw std::runtime_error("the level is not in the image");
    DamageSector(raw, static_cast<std::uint32_t>((found - raw.begin()) / 2352) + 5, damage);
    return raw;
}

// The GOG row reads its image checked: a damaged one fails with nothing
// damaged written; one whose sectors the codes mend imports, mended.
TEST_F(QuarrowDialogTest, ImageImportIsChecked) {
    MakeGogImage(SpoiltGameImage(SectorDamage::Unmendable));
    const HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);

    Import(dialog, Gog);
    EXPECT_EQ(Read(dialog), Expected(kFilesNeeded, {kFailed, true}, {kNotFound, false}, {kNotFound, false}, true));
    Tree sound = kGameFiles;
    sound.erase("DATA/LEVEL1.PHD");
    ExpectWorkingDirectory(sound);

    const std::string mendedFolder = m_sources / "GOG Games/Mended";
    WriteFile(mendedFolder + "\\GAME.GOG", SpoiltGameImage(SectorDamage::OneByte));
    ASSERT_TRUE(m_store.SetGogFolder(mendedFolder));
    Import(dialog, Gog);
    EXPECT_EQ(Read(dialog), Expected(kFilesPresent, {kImported, true}, {kNotFound, false}, {kNotFound, false}, true));
    ExpectWorkingDirectory(kGameFiles);
}

TEST_F(QuarrowDialogTest, FailedImportThenFurtherImports) {
    // Found, but not a disc image.
    MakeGogImage(PatternBytes(100000, 4));
    MakeSteamImage(GameImage(kGameFiles));
    MakeDisc(kGameFiles);
    const HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);

    Import(dialog, Gog);
    EXPECT_EQ(Read(dialog), Expected(kFilesNeeded, {kFailed, true}, {kReady, true}, {kReady, true}, true))
        << "nothing imported: the message line stays";
    ExpectWorkingDirectory({});

    Import(dialog, Steam);
    EXPECT_EQ(Read(dialog), Expected(kFilesPresent, {kFailed, true}, {kImported, true}, {kReady, true}, true));
    ExpectWorkingDirectory(kGameFiles);

    Import(dialog, Gog);
    EXPECT_EQ(Read(dialog), Expected(kFilesPresent, {kFailed, true}, {kImported, true}, {kReady, true}, true))
        << "a failure after an import leaves the files present";

    // The disc over the files already there.
    EXPECT_EQ(Import(dialog, Cd),
              Expected(kFilesPresent, {kFailed, false}, {kImported, false}, {kImporting, false}, false));
    EXPECT_EQ(Read(dialog), Expected(kFilesPresent, {kFailed, true}, {kImported, true}, {kImported, true}, true));
    ExpectWorkingDirectory(kGameFiles);

    // And the same row once more.
    Import(dialog, Steam);
    EXPECT_EQ(Read(dialog), Expected(kFilesPresent, {kFailed, true}, {kImported, true}, {kImported, true}, true));
    ExpectWorkingDirectory(kGameFiles);
}

// A failed row tells why in a tooltip over its status text, in the command
// line's words; the status text, which screen readers read, stays the state.
TEST_F(QuarrowDialogTest, FailedRowGivesTheReasonInItsTooltip) {
    struct Case {
        const char* name;
        Tree image;
        Tree work; // in the working directory before the import
        std::wstring reason;
    };
    const Case cases[] = {
        {"no DATA or FMV", {{"SETUP/", {}}, {"SETUP/README.TXT", PatternBytes(10, 1)}}, {},
         L"the source holds no files in DATA or FMV"},
        {"a file where DATA goes", kGameFiles, {{"DATA", PatternBytes(5, 1)}},
         L"cannot create the folder '.\\DATA': "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGogImage(GameImage(c.image));
        MakeSteamImage(GameImage(kGameFiles));
        PlantTree(m_work.Path(), c.work);
        const HWND dialog = Start();
        ASSERT_NE(dialog, nullptr);
        const auto tip = [&](Row row) {
            return m_program->ToolTipText(dialog, GetDlgItem(dialog, kRows[row].status));
        };
        EXPECT_EQ(tip(Gog), L"") << "no tip before an import";

        Import(dialog, Gog);
        EXPECT_EQ(Read(dialog).rows[Gog].status, kFailed);
        const std::wstring reason = tip(Gog);
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << Quoted(reason);
        EXPECT_EQ(tip(Steam), L"") << "a row that did not fail has no tip";

        // The Steam row imports: the failed row keeps its reason, the
        // imported one has none.
        std::filesystem::remove_all(NativePath(m_work / "DATA"));
        Import(dialog, Steam);
        EXPECT_EQ(Read(dialog).rows[Steam].status, kImported);
        EXPECT_EQ(tip(Gog), reason);
        EXPECT_EQ(tip(Steam), L"");

        // The failed row imported again: its reason is gone.
        WriteFile(GogFolder() + "\\GAME.GOG", GameImage(kGameFiles));
        Import(dialog, Gog);
        EXPECT_EQ(Read(dialog).rows[Gog].status, kImported);
        EXPECT_EQ(tip(Gog), L"");

        ASSERT_TRUE(Click(dialog, IDOK));
        ASSERT_TRUE(m_program->WaitForExit());
        std::filesystem::remove_all(NativePath(m_work / "DATA"));
        std::filesystem::remove_all(NativePath(m_work / "FMV"));
    }
}

TEST_F(QuarrowDialogTest, StrayCompletionMessagesAreIgnored) {
    MakeGogImage(PatternBytes(100000, 4)); // found, but not a disc image
    MakeSteamImage(GameImage(kGameFiles));
    const HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);
    const DialogView atStart = Expected(kFilesNeeded, {kReady, true}, {kReady, true}, {kNotFound, false}, true);
    ASSERT_EQ(Read(dialog), atStart);

    // Before any import: any program can post these.
    for (const UINT message : {kImportSucceeded, kImportFailed}) ASSERT_TRUE(PostMessageW(dialog, message, 0, 0));
    OpenAndCloseAbout(dialog);
    ASSERT_TRUE(m_program->Running());
    EXPECT_EQ(Read(dialog), atStart);

    // A second report for an import that has ended.
    Import(dialog, Steam);
    const DialogView imported = Expected(kFilesPresent, {kReady, true}, {kImported, true}, {kNotFound, false}, true);
    ASSERT_EQ(Read(dialog), imported);
    ASSERT_TRUE(PostMessageW(dialog, kImportFailed, 0, 0));
    OpenAndCloseAbout(dialog);
    EXPECT_EQ(Read(dialog), imported);

    // A success report from elsewhere while an import that will fail runs:
    // the row tells the import's own outcome.
    ASSERT_TRUE(Click(dialog, kRows[Gog].install));
    ASSERT_EQ(ControlText(dialog, kRows[Gog].status), kImporting);
    ASSERT_TRUE(PostMessageW(dialog, kImportSucceeded, 0, 0));
    EXPECT_TRUE(WithinAMinute([&] { return ControlText(dialog, kRows[Gog].status) != kImporting; }));
    EXPECT_EQ(Read(dialog), Expected(kFilesPresent, {kFailed, true}, {kImported, true}, {kNotFound, false}, true));
}

TEST_F(QuarrowDialogTest, AboutBoxFromItsSystemMenuEntry) {
    const HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);
    const DialogView atStart = Read(dialog);

    // Every command whose low four bits are cleared to the entry's opens it.
    for (const UINT command : {0x0010u, 0x0015u, 0x001Fu}) {
        OpenAndCloseAbout(dialog, command);
    }

    // Escape and the close box end it the same way as OK.
    struct Close {
        const char* how;
        UINT message; // 0: press the key wParam
        WPARAM wParam;
    };
    for (const Close& close : {Close{"Escape", 0, VK_ESCAPE}, Close{"close box", WM_SYSCOMMAND, SC_CLOSE}}) {
        ASSERT_TRUE(PostMessageW(dialog, WM_SYSCOMMAND, kAboutCommand, 0));
        const HWND about = m_program->WaitForDialog(L"About Quarrow");
        ASSERT_NE(about, nullptr);
        const std::vector<std::wstring> texts = ChildTexts(about);
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"Quarrow, Version 1.1"), texts.end());
        ASSERT_TRUE(close.message == 0 ? PressKey(about, close.wParam)
                                       : PostMessageW(about, close.message, close.wParam, 0));
        EXPECT_TRUE(WithinAMinute([&] { return m_program->FindDialog(L"About Quarrow") == nullptr; })) << close.how;
        EXPECT_TRUE(IsWindowEnabled(dialog)) << close.how;
    }
    EXPECT_EQ(Read(dialog), atStart);
}

// The status bars as the screen shows them, in an ordinary colour scheme and
// in a dark one, with visual styles off so that a bar draws in the scheme's
// colours: its fill and marquee block in the highlight colour, the rest in
// the button face; the status text is to be in the button-text colour.
struct Scheme {
    const char* name;
    COLORREF face;
    COLORREF text;
    COLORREF highlight;
};
constexpr Scheme kSchemes[] = {
    {"ordinary", RGB(240, 240, 240), RGB(0, 0, 0), RGB(0, 120, 215)},
    {"dark", RGB(0, 0, 0), RGB(255, 255, 255), RGB(26, 235, 255)},
};

std::vector<SchemeColor> SchemeColors(const Scheme& scheme) {
    return {{L"ButtonFace", scheme.face}, {L"Window", scheme.face},         {L"ButtonText", scheme.text},
            {L"WindowText", scheme.text}, {L"Hilight", scheme.highlight}, {L"HilightText", scheme.face}};
}

// Pixels of one status control's client area by colour.
struct BarLook {
    std::size_t all = 0;
    std::size_t face = 0;
    std::size_t text = 0;
    std::size_t highlight = 0;
};
std::ostream& operator<<(std::ostream& out, const BarLook& look) {
    return out << "{" << look.all << " pixels: face " << look.face << ", text " << look.text << ", highlight "
               << look.highlight << "}";
}

BarLook LookAt(HWND dialog, Row row, const Scheme& scheme) {
    const ScreenPixels shot = ClientAreaOnScreen(GetDlgItem(dialog, kRows[row].status));
    return {shot.pixels.size(), shot.Count(scheme.face), shot.Count(scheme.text), shot.Count(scheme.highlight)};
}

// The shortest status text, "Not found", covers more than this.
constexpr std::size_t kTextPixels = 60;

enum class Bar { Empty, Running };
bool Shows(const BarLook& look, Bar bar) {
    // No face pixels: the screen has not shown the control yet.
    if (look.face == 0 || look.text < kTextPixels) return false;
    return bar == Bar::Empty ? look.highlight == 0 : look.highlight > 0;
}

// Waits until the screen, which lags behind the window texts, shows each row
// as expected, or until done() holds; the looks last seen.
template <typename Done>
std::array<BarLook, 3> WaitForBars(HWND dialog, const Scheme& scheme, const std::array<Bar, 3>& expected, Done done) {
    std::array<BarLook, 3> looks;
    WithinAMinute([&] {
        bool shown = true;
        for (const Row row : {Gog, Steam, Cd}) {
            looks[row] = LookAt(dialog, row, scheme);
            shown = shown && Shows(looks[row], expected[row]);
        }
        return shown || done();
    });
    return looks;
}

void ExpectBars(const char* when, const std::array<BarLook, 3>& looks, const std::array<Bar, 3>& expected) {
    constexpr const char* kNames[] = {"GOG", "Steam", "CD"};
    for (const Row row : {Gog, Steam, Cd}) {
        EXPECT_TRUE(Shows(looks[row], expected[row]))
            << when << ", " << kNames[row] << " row: " << looks[row] << "; expected the status text in the button-text colour over "
            << (expected[row] == Bar::Empty ? "an empty bar" : "a running marquee");
    }
}

TEST_F(QuarrowDialogTest, StatusBarsReadableInEachSchemeAndEmptyUnlessImporting) {
    if (ScreenBitsPerPixel() < 24) GTEST_SKIP() << "reads colours off the screen: needs 24 bits per pixel";
    MakeGogImage(GameImage(kGameFiles));
    constexpr std::array<Bar, 3> kIdle = {Bar::Empty, Bar::Empty, Bar::Empty};
    for (const Scheme& scheme : kSchemes) {
        SCOPED_TRACE(scheme.name);
        const ColorScheme colors(SchemeColors(scheme));
        if (!colors.Unusable().empty()) GTEST_SKIP() << colors.Unusable();
        const HWND dialog = Start();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(Read(dialog).rows[Gog].status, kReady);

        // "Ready to import" and "Not found": no import has run.
        ExpectBars("before the import", WaitForBars(dialog, scheme, kIdle, [] { return false; }), kIdle);

        ASSERT_TRUE(Click(dialog, kRows[Gog].install));
        const auto importing = [&] { return ControlText(dialog, kRows[Gog].status) == kImporting; };
        ASSERT_TRUE(importing());
        constexpr std::array<Bar, 3> kGogRuns = {Bar::Running, Bar::Empty, Bar::Empty};
        const std::array<BarLook, 3> during = WaitForBars(dialog, scheme, kGogRuns, [&] { return !importing(); });
        // The import reports no sooner than 2000 ms after its start, ample
        // time for the screen to show it.
        ExpectBars(importing() ? "during the import" : "during the import (it ended first)", during, kGogRuns);

        ASSERT_TRUE(WithinAMinute([&] { return !importing(); }));
        ASSERT_EQ(Read(dialog).rows[Gog].status, kImported);
        ExpectBars("after the import", WaitForBars(dialog, scheme, kIdle, [] { return false; }), kIdle);

        ASSERT_TRUE(Click(dialog, IDOK));
        ASSERT_TRUE(m_program->WaitForExit());
    }
}

// A file large enough to be seen half written: the test closes the dialog
// while the import writes it under its temporary name.
const Tree& LargeGame() {
    static const Tree game = {
        {"DATA/", {}}, {"DATA/CRED1.PCX", kCredits}, {"FMV/", {}}, {"FMV/INTRO.RPL", kIntro},
        {"FMV/MOVIE.RPL", PatternBytes(192u << 20, 5)},
    };
    return game;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(QuarrowDialogTest, ClosingDuringAnImportEndsTheProgramAndKeepsNoPartialFile) {
    MakeGogImage(GameImage(LargeGame()));
    const std::string largeFile = m_work / "FMV/MOVIE.RPL";
    const std::string beingWritten = m_work / "FMV/.quarrow-MOVIE.RPL.part";
    struct Close {
        const char* how;
        UINT message; // 0: press the key wParam
        WPARAM wParam;
    };
    for (const Close& close : {Close{"system menu Close, close box, Alt+F4", WM_SYSCOMMAND, SC_CLOSE},
                               Close{"Escape", 0, VK_ESCAPE}}) {
        SCOPED_TRACE(close.how);
        const HWND dialog = Start();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(Click(dialog, kRows[Gog].install));
        ASSERT_EQ(ControlText(dialog, kRows[Gog].status), kImporting);
        // Close once the large file is being written. A tight poll: writing it
        // takes a fraction of a second. Should the poll miss it, the close
        // still comes during the import, only later in it.
        bool seen = false;
        for (int i = 0; i < 60000 && !(seen = Exists(beingWritten)) && !Exists(largeFile); ++i) Sleep(1);
        RecordProperty(close.how, seen ? "closed while the large file was written" : "closed after the large file");
        ASSERT_TRUE(close.message == 0 ? PressKey(dialog, close.wParam)
                                       : PostMessageW(dialog, close.message, close.wParam, 0));
        ASSERT_TRUE(m_program->WaitForExit()) << "the program still runs a minute after its dialog was closed";
        EXPECT_LT(m_program->ExitCode(), 0xC0000000u) << "ended by an exception";

        // What is there is whole; nothing half written, no temporary file.
        const Tree left = SnapshotTree(m_work.Path());
        for (const auto& [path, bytes] : left) {
            const auto found = LargeGame().find(path);
            EXPECT_TRUE(found != LargeGame().end() && found->second == bytes)
                << path << " is not a whole imported file";
        }
        // Whether the import was stopped or ran to its end is not asserted:
        // under Wine without a window manager, hiding the dialog takes two
        // seconds, longer than the rest of this import.
        std::filesystem::remove_all(NativePath(m_work / "DATA"));
        std::filesystem::remove_all(NativePath(m_work / "FMV"));
    }
}

} // namespace
} // namespace quarrow::test
