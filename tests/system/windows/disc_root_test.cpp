// The drive scan on drive letters made for the test (wine_drives.h).

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "native_file.h"
#include "scratch_dir.h"
#include "sources.h"
#include "utf8.h"
#include "win_sources.h"
#include "wine_drives.h"
#include "wine_only.h"

namespace quarrow::test {
namespace {

// The parent folders come first because the file is written at a nested path. One byte of content
// is enough, as the test only varies which paths exist.
void PutFile(const std::string& path) {
    std::filesystem::create_directories(NativePath(path).parent_path());
    WriteBytes(path, Bytes{1});
}

TEST(FindDiscRoot, FirstLetterWithTheMarkerFileWins) {
    if (!RunningUnderWine()) GTEST_SKIP() << "makes drive letters inside a Wine prefix";
    WineDrives drives;
    if (!drives.Usable()) GTEST_SKIP() << "WINEPREFIX is not set";
    // A letter with no volume gives DRIVE_NO_ROOT_DIR. Anything else means a real drive could win
    // the scan, so the test skips.
    for (const wchar_t letter : {L'K', L'L', L'M', L'P'}) {
        if (GetDriveTypeW(DriveRoot(letter).c_str()) != DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "drive letters K to P are taken";
    }
    ScratchDir folders("quarrow-drives");
    // K: has the game's folders but not the marker file; L: will lead nowhere.
    PutFile(folders / "k/DATA/TITLE.PCX");
    PutFile(folders / "k/FMV/INTRO.RPL");
    // M: gets the marker file alone, while P: also has a film. Expecting M: shows that the earlier
    // letter wins over the fuller disc.
    PutFile(folders / "m/DATA/CRED1.PCX");
    PutFile(folders / "p/DATA/CRED1.PCX");
    PutFile(folders / "p/FMV/INTRO.RPL");
    std::filesystem::create_directories(NativePath(folders / "gone"));
    ASSERT_TRUE(drives.Make(L'K', folders / "k"));
    ASSERT_TRUE(drives.Make(L'L', folders / "gone"));
    // The folder goes only after L: points at it, so the letter stays defined with its target
    // missing. The scan has to get past it to reach M:.
    std::filesystem::remove(NativePath(folders / "gone"));
    ASSERT_TRUE(drives.Make(L'M', folders / "m"));
    ASSERT_TRUE(drives.Make(L'P', folders / "p"));

    EXPECT_EQ(FindDiscRoot(), L"M:\\");
    const SourceReport disc = MakePlatformSourceFinder()->Find(SourceId::Disc);
    EXPECT_EQ(disc.path, "M:\\");
    ASSERT_FALSE(disc.searched.empty());
    // The hit is the last entry, so the search list ends at M: and doesn't run on to P:.
    EXPECT_EQ(disc.searched.back().outcome, PlaceOutcome::Found);
    const auto k = std::find_if(disc.searched.begin(), disc.searched.end(),
                                [](const SearchedPlace& place) { return place.place == "K:\\"; });
    ASSERT_NE(k, disc.searched.end()) << "K: was searched";
    EXPECT_EQ(k->outcome, PlaceOutcome::ImageAbsent);
    // With M: gone the scan falls to P:. With P: gone too, only K: and L: remain, and the result
    // is an empty string.
    ASSERT_TRUE(drives.Remove(L'M'));
    EXPECT_EQ(FindDiscRoot(), L"P:\\");
    ASSERT_TRUE(drives.Remove(L'P'));
    EXPECT_EQ(FindDiscRoot(), L"");
}

} // namespace
} // namespace quarrow::test
