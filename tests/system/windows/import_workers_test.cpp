// The import workers end to end under Wine: from an image or a disc folder
// to the files in a temporary working directory, with the completion message
// caught by a message-only window, as the dialog will catch it.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

#include "image_writer.h"
#include "import_workers.h"
#include "main_window.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "sector_check.h"
#include "utf8.h"

namespace quarrow::test {
namespace {

using Clock = std::chrono::steady_clock;
// A message-only window that notes each completion message and when it came.
class CompletionWindow {
public:
    struct Completion {
        UINT message;
        Clock::time_point when;
    };

    CompletionWindow() {
        // A window class name can be registered only once per module, so the static initialiser
        // runs once for the process and later windows reuse the atom.
        static const ATOM windowClass = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &CompletionWindow::Procedure;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"QuarrowTestCompletion";
            return RegisterClassW(&wc);
        }();
        m_window = CreateWindowExW(0, MAKEINTATOM(windowClass), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        // The pointer is stored after creation, so messages sent during CreateWindowExW find none.
        // Procedure reads it only for the two completion messages, which can't come before the
        // handle has been given out.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CompletionWindow() { DestroyWindow(m_window); }
    // The window keeps this object's address in its user data, so a copy would leave the handle
    // with two owners and the messages going to the first.
    CompletionWindow(const CompletionWindow&) = delete;
    CompletionWindow& operator=(const CompletionWindow&) = delete;

    HWND Handle() const { return m_window; }
    void Clear() { m_completions.clear(); }

    // Runs this thread's message loop until count completion messages have
    // come in all, or a minute has passed (a hung worker, not a slow one).
    const std::vector<Completion>& WaitFor(std::size_t count) {
        const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(1);
        while (m_completions.size() < count && Clock::now() < giveUp) {
            // Waits in slices of 100 ms, so the loop looks at the deadline again even when no
            // message wakes it.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            Pump();
        }
        // This is a reference to the live list, not a snapshot: a later Pump adds to what the
        // caller sees, and Clear empties it.
        return m_completions;
    }

    // Takes in whatever is queued without waiting.
    const std::vector<Completion>& Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return m_completions;
    }

private:
    // Windows runs this on the thread that created the window, from inside Pump. The list is
    // therefore touched by the test's thread alone and needs no lock, though the messages come
    // from a worker.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_IMPORT_SUCCEEDED || message == WM_IMPORT_FAILED) {
            auto* self = reinterpret_cast<CompletionWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            EXPECT_EQ(wParam, 0u);
            EXPECT_EQ(lParam, 0);
            // The time noted is that of dispatch, not of posting.
            self->m_completions.push_back({message, Clock::now()});
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    std::vector<Completion> m_completions;
};

// Gives text so that a failed EXPECT_STREQ reads well. The 0 that Complete returns after a timeout
// becomes "other", which matches neither expected ending.
const char* Name(UINT message) {
    return message == WM_IMPORT_SUCCEEDED ? "succeeded" : message == WM_IMPORT_FAILED ? "failed" : "other";
}

// Each test works in a working directory of its own, which is where the
// workers write.
class ImportWorkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_window.Handle(), nullptr);
        // Has to happen before a worker starts, since completion messages reach the test through
        // the main window set here.
        win::SetMainWindow(m_window.Handle());
        wchar_t previous[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, previous);
        m_previousDirectory = previous;
        ASSERT_TRUE(SetCurrentDirectoryW(WideFromUtf8(m_work.Path()).c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryW(m_previousDirectory.c_str()); // so the scratch folder can go
        // TearDown runs before the fixture's members are destroyed, so the main window is unset
        // while its handle is still valid.
        win::SetMainWindow(nullptr);
    }

    // Waits for the import's message and for its thread to end, then makes
    // sure no second message follows. The message must come no sooner than
    // 2000 ms after the start.
    UINT Complete(ImportWorker& worker, Clock::time_point started) {
        const auto& completions = m_window.WaitFor(1);
        if (completions.empty()) {
            ADD_FAILURE() << "no completion message within a minute";
            return 0;
        }
        // Once the thread has ended, whatever it posted is already in the queue. The Pump after it
        // would then show a second message; pumping before the wait could miss one.
        worker.Wait();
        EXPECT_EQ(m_window.Pump().size(), 1u) << "one completion message per import";
        EXPECT_GE(completions[0].when - started, std::chrono::milliseconds(2000));
        return completions[0].message;
    }

    std::string WriteImage(const std::string& relativePath, const Bytes& plain) {
        const std::string image = m_sources / relativePath;
        std::filesystem::create_directories(NativePath(image).parent_path());
        WriteBytes(image, WrapRawMode1(plain));
        return image;
    }

    // Imports the game's image with one sector of the level spoilt.
    void ImportSpoiltLevel(SectorDamage damage, const char* ends = "succeeded") {
        Bytes raw = WrapRawMode1(m_gameImage);
        // Finds the level's start by its first 64 bytes. A short pattern is needed because raw
        // sectors put framing between blocks of data, so the whole level never appears in one
        // piece.
        const auto found = std::search(raw.begin(), raw.end(), m_level.begin(), m_level.begin() + 64);
        ASSERT_NE(found, raw.end());
        // Dividing the byte offset by the raw sector size gives the sector where the level starts,
        // and 3 more lands inside the file. If the level starts in sector 30, sector 33 is
        // damaged; at 70000 bytes the level fills 35 sectors of 2048.
        DamageSector(raw, static_cast<std::uint32_t>((found - raw.begin()) / kRawSectorSize) + 3, damage);
        const std::string image = m_sources / "GAME.GOG";
        WriteBytes(image, raw);
        ImportWorker worker;
        const Clock::time_point started = Clock::now();
        ASSERT_TRUE(worker.StartImageImport(WideFromUtf8(image)));
        EXPECT_STREQ(Name(Complete(worker, started)), ends);
    }

    // A disc's root as the drive scan gives it: with its backslash.
    std::wstring DiscRoot(const Tree& disc) {
        PlantTree(m_sources / "disc", disc);
        return WideFromUtf8(m_sources / "disc") + L"\\";
    }

    const Bytes m_cred = PatternBytes(3000, 1);
    // The size isn't a multiple of 2048: 34 full sectors hold 69632 bytes and the last holds 368.
    // Comparing whole trees thus also checks that the padding after the file's end isn't written.
    const Bytes m_level = PatternBytes(70000, 2);
    const Bytes m_intro = PatternBytes(9000, 3);
    // What an import of the game brings, from either kind of source.
    const Tree m_game = {
        {"DATA/", {}},
        {"DATA/CRED1.PCX", m_cred},
        {"DATA/LEVELS/", {}},
        {"DATA/LEVELS/LEVEL1.PHD", m_level},
        {"FMV/", {}},
        {"FMV/INTRO.RPL", m_intro},
    };
    // The last two entries must not be imported. DATA.NOW begins like DATA, so matching folders by
    // prefix would show up as extra files. The ";1" version suffix must be gone from the written
    // names.
    const Bytes m_gameImage = BuildImage({{"DATA/CRED1.PCX;1", m_cred},
                                          {"DATA/LEVELS/LEVEL1.PHD;1", m_level},
                                          {"FMV/INTRO.RPL;1", m_intro},
                                          {"DATA.NOW/SAVEGAME.0;1", Bytes{1, 2, 3}},
                                          {"SETUP/README.TXT;1", Bytes{4, 5}}});
    // Built from m_game, so it must stay declared after it: members are initialised in order of
    // declaration. SETUP.EXE is the file that a disc import has to leave behind.
    const Tree m_gameDisc = [this] {
        Tree disc = m_game;
        disc["SETUP.EXE"] = Bytes{6};
        return disc;
    }();

    // Workers are locals of the test bodies, so they are destroyed before this window and the
    // folders below it.
    CompletionWindow m_window;
    ScratchDir m_sources{"quarrow-sources"};
    ScratchDir m_work{"quarrow-work"};
    std::wstring m_previousDirectory;
};

TEST_F(ImportWorkersTest, ImageImportExtractsDataAndFmv) {
    const std::string image = WriteImage("GAME.GOG", m_gameImage);
    ImportWorker worker;
    EXPECT_FALSE(worker.Reported()) << "nothing started, nothing reported";
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(worker.StartImageImport(WideFromUtf8(image)));
    EXPECT_STREQ(Name(Complete(worker, started)), "succeeded");
    EXPECT_TRUE(worker.Reported()) << "the message came from the worker";
    // Compares the whole tree, so a stray extra file fails the test just as a missing one does.
    EXPECT_EQ(SnapshotTree(m_work.Path()), m_game);
}

// The image row reads checked: a mended sector is written mended and the
// import succeeds; a sector beyond mending fails it, its file not written.
TEST_F(ImportWorkersTest, ImageImportWritesMendedSectorsMended) {
    ImportSpoiltLevel(SectorDamage::OneByte);
    EXPECT_EQ(SnapshotTree(m_work.Path()), m_game);
}

TEST_F(ImportWorkersTest, ImageImportWithADamagedSectorFailsWithoutItsFile) {
    ImportSpoiltLevel(SectorDamage::Unmendable, "failed");
    Tree expected = m_game;
    // Only the damaged file is taken out: its folder DATA/LEVELS/ and the other files are still
    // expected, although the import reports failure.
    expected.erase("DATA/LEVELS/LEVEL1.PHD");
    EXPECT_EQ(SnapshotTree(m_work.Path()), expected);
}

TEST_F(ImportWorkersTest, ImageAndWorkingDirectoryWithNamesNoCodePageHolds) {
    // Cyrillic and CJK together: no ANSI code page holds both.
    const std::string image = WriteImage("Игра/游戏/GAME.GOG", m_gameImage);
    ScratchDir work("quarrow-目的地-Папка");
    ASSERT_TRUE(SetCurrentDirectoryW(WideFromUtf8(work.Path()).c_str()));
    ImportWorker worker;
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(worker.StartImageImport(WideFromUtf8(image)));
    EXPECT_STREQ(Name(Complete(worker, started)), "succeeded");
    // The local folder is destroyed before TearDown runs, and Windows won't remove a process's
    // current directory, so the way back is taken here.
    SetCurrentDirectoryW(m_previousDirectory.c_str());
    EXPECT_EQ(SnapshotTree(work.Path()), m_game);
}

TEST_F(ImportWorkersTest, ImageThatCannotBeOpenedFailsAfterThePause) {
    ImportWorker worker;
    const Clock::time_point started = Clock::now();
    // Starting succeeds even though the file doesn't exist; the failure arrives later, as the
    // message.
    ASSERT_TRUE(worker.StartImageImport(WideFromUtf8(m_sources / "missing.gog")));
    EXPECT_STREQ(Name(Complete(worker, started)), "failed");
    EXPECT_TRUE(SnapshotTree(m_work.Path()).empty());
}

TEST_F(ImportWorkersTest, UnusablePathsFailAfterThePause) {
    // 0xD800 is the first half of a surrogate pair, and a backslash follows in place of the second
    // half, so the path is not valid UTF-16 and has no valid UTF-8 form.
    const std::wstring lone = std::wstring(L"C:\\") + wchar_t(0xD800) + L"\\GAME.GOG";
    PlantTree(m_work.Path(), {{"DATA/CRED1.PCX", m_cred}}); // what an empty root would copy onto itself
    for (const bool image : {true, false}) {
        ImportWorker worker;
        const Clock::time_point started = Clock::now();
        EXPECT_TRUE(image ? worker.StartImageImport(lone) : worker.StartCdImport(L""));
        EXPECT_STREQ(Name(Complete(worker, started)), "failed") << (image ? "lone surrogate" : "empty root");
        // Both passes share one window. Without this, the second WaitFor(1) would return at once
        // with the first pass's message, and the count of one would fail.
        m_window.Clear();
    }
    // The planted file is unchanged, and there isn't even an empty FMV/: neither start wrote
    // anything.
    EXPECT_EQ(SnapshotTree(m_work.Path()), (Tree{{"DATA/", {}}, {"DATA/CRED1.PCX", m_cred}}));
}

TEST_F(ImportWorkersTest, DiscImportCopiesDataAndFmv) {
    ImportWorker worker;
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(worker.StartCdImport(DiscRoot(m_gameDisc)));
    EXPECT_STREQ(Name(Complete(worker, started)), "succeeded");
    EXPECT_EQ(SnapshotTree(m_work.Path()), m_game);
}

TEST_F(ImportWorkersTest, DiscImportReusesDataAndReplacesItsFiles) {
    // One file shares its name with a file on the disc but has other content and length; the other
    // exists only here. The first must be replaced and the second kept.
    PlantTree(m_work.Path(), {{"DATA/CRED1.PCX", Bytes(100, 0x55)}, {"DATA/MINE.TXT", Bytes{7}}});
    ImportWorker worker;
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(worker.StartCdImport(DiscRoot(m_gameDisc)));
    EXPECT_STREQ(Name(Complete(worker, started)), "succeeded");
    Tree expected = m_game;
    expected["DATA/MINE.TXT"] = Bytes{7};
    EXPECT_EQ(SnapshotTree(m_work.Path()), expected);
}

TEST_F(ImportWorkersTest, DiscWithoutFmvGivesAnEmptyFmv) {
    ImportWorker worker;
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(worker.StartCdImport(DiscRoot({{"DATA/CRED1.PCX", m_cred}})));
    EXPECT_STREQ(Name(Complete(worker, started)), "succeeded");
    EXPECT_EQ(SnapshotTree(m_work.Path()), (Tree{{"DATA/", {}}, {"DATA/CRED1.PCX", m_cred}, {"FMV/", {}}}));
}

TEST_F(ImportWorkersTest, StoppedImportFailsAndLeavesOnlyWholeFiles) {
    // Large enough, at 24 MiB, that a stop asked for right after the start comes before the import
    // is done.
    const Bytes big = PatternBytes(24 * 1024 * 1024, 5);
    const std::string image = WriteImage("big/GAME.GOG", BuildImage({{"FMV/BIG.RPL;1", big}}));
    const Tree disc = {{"DATA/BIG.PHD", big}};
    const std::wstring root = DiscRoot(disc);
    struct Case {
        const char* name;
        bool image;
        bool byDestructor;
    };
    for (const Case c : {Case{"image, stop and wait", true, false}, Case{"disc, stop and wait", false, false},
                         Case{"image, destroyed", true, true}, Case{"disc, destroyed", false, true}}) {
        ScratchDir work("quarrow-stop");
        ASSERT_TRUE(SetCurrentDirectoryW(WideFromUtf8(work.Path()).c_str()));
        {
            // The inner scope ends the worker's life before the checks below. In the byDestructor
            // cases nothing else stops it, so the destructor itself has to end the import and wait
            // for the thread.
            ImportWorker worker;
            ASSERT_TRUE(c.image ? worker.StartImageImport(WideFromUtf8(image)) : worker.StartCdImport(root));
            if (!c.byDestructor) {
                worker.RequestStop();
                worker.Wait();
            }
        }
        // Pump doesn't wait, so the message must already be queued when Wait or the destructor
        // returns.
        EXPECT_FALSE(m_window.Pump().empty()) << c.name << ": posted before the worker's thread ended";
        ASSERT_EQ(m_window.Pump().size(), 1u) << c.name;
        EXPECT_STREQ(Name(m_window.Pump()[0].message), "failed") << c.name;
        m_window.Clear();
        // Whatever was written is whole: no part file, no truncated file.
        for (const auto& [path, bytes] : SnapshotTree(work.Path())) {
            // Names ending in a slash are folders and carry no bytes to compare. An empty tree
            // passes too, as the stop may come before any file is finished.
            if (path.back() != '/') {
                EXPECT_EQ(bytes, big) << c.name << ": " << path;
            }
        }
        SetCurrentDirectoryW(m_previousDirectory.c_str());
    }
}

TEST_F(ImportWorkersTest, SecondImportWhileOneRunsFailsAtOnce) {
    const std::string image = WriteImage("GAME.GOG", m_gameImage);
    ImportWorker worker;
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(worker.StartImageImport(WideFromUtf8(image)));
    // The refused start returns false and also posts a failure, unlike an unusable path, which
    // returns true and fails later.
    EXPECT_FALSE(worker.StartCdImport(DiscRoot(m_gameDisc)));
    // The refusal is posted without the pause, while the running import holds its message back for
    // at least 2000 ms. That fixes the order: "failed" first, then "succeeded".
    const auto& completions = m_window.WaitFor(2);
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_STREQ(Name(completions[0].message), "failed");
    EXPECT_STREQ(Name(completions[1].message), "succeeded");
    EXPECT_GE(completions[1].when - started, std::chrono::milliseconds(2000));
    worker.Wait();
    // Still two after the thread has ended: the refused start neither stopped the first import nor
    // made it report twice.
    EXPECT_EQ(m_window.Pump().size(), 2u);
    EXPECT_EQ(SnapshotTree(m_work.Path()), m_game);
}

} // namespace
} // namespace quarrow::test
