// The drive scan on drive letters made for the test: Wine keeps each drive
// as a link in $WINEPREFIX/dosdevices, so a link to a folder is a drive.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "native_file.h"
#include "scratch_dir.h"
#include "sources.h"
#include "utf8.h"
#include "win_sources.h"
#include "wine_only.h"

namespace quarrow::test {
namespace {

// Starts a program of the Unix host; Wine starts those too, but gives no
// handle to wait on and no exit code, so callers wait for its effect.
bool StartUnix(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Polls until done() holds; false when it still does not after a minute.
template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

std::wstring Root(wchar_t letter) {
    return std::wstring{letter, L':', L'\\'};
}

std::wstring Quoted(const std::string& utf8) {
    return L"\"" + WideFromUtf8(utf8) + L"\"";
}

// Drive letters that exist while the object lives.
class WineDrives {
public:
    WineDrives() : m_dosDevices(WinePrefix().empty() ? std::string() : WinePrefix() + "/dosdevices/") {}
    ~WineDrives() {
        for (const wchar_t letter : std::set<wchar_t>(m_made)) Remove(letter);
    }
    WineDrives(const WineDrives&) = delete;
    WineDrives& operator=(const WineDrives&) = delete;

    bool Usable() const { return !m_dosDevices.empty(); }

    // Makes letter a drive whose root is the folder at windowsPath; true
    // once the drive is there.
    bool Make(wchar_t letter, const std::string& windowsPath) {
        m_made.insert(letter);
        const std::string target = UnixPath(windowsPath);
        return !target.empty() &&
               StartUnix(L"Z:\\bin\\ln", L"-sfn " + Quoted(target) + L" " + Quoted(Link(letter))) &&
               Eventually([&] { return GetDriveTypeW(Root(letter).c_str()) != DRIVE_NO_ROOT_DIR; });
    }
    bool Remove(wchar_t letter) {
        m_made.erase(letter);
        return StartUnix(L"Z:\\bin\\rm", L"-f " + Quoted(Link(letter))) &&
               Eventually([&] { return GetDriveTypeW(Root(letter).c_str()) == DRIVE_NO_ROOT_DIR; });
    }

private:
    std::string Link(wchar_t letter) const {
        return m_dosDevices + static_cast<char>(letter - L'A' + 'a') + ":";
    }

    // Wine's own export maps a Windows path to the host's.
    static std::string UnixPath(const std::string& windowsPath) {
        using UnixName = char*(__cdecl*)(const wchar_t*);
        const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
        if (found == nullptr) return {};
        const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(found));
        char* name = unixName(WideFromUtf8(windowsPath).c_str());
        if (name == nullptr) return {};
        std::string result(name);
        HeapFree(GetProcessHeap(), 0, name);
        return result;
    }

    std::string m_dosDevices;
    std::set<wchar_t> m_made;
};

void PutFile(const std::string& path) {
    std::filesystem::create_directories(NativePath(path).parent_path());
    WriteBytes(path, Bytes{1});
}

TEST(FindDiscRoot, FirstLetterWithTheMarkerFileWins) {
    if (!RunningUnderWine()) GTEST_SKIP() << "makes drive letters inside a Wine prefix";
    WineDrives drives;
    if (!drives.Usable()) GTEST_SKIP() << "WINEPREFIX is not set";
    for (const wchar_t letter : {L'K', L'L', L'M', L'P'}) {
        if (GetDriveTypeW(Root(letter).c_str()) != DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "drive letters K to P are taken";
    }
    ScratchDir folders("quarrow-drives");
    // K: has the game's folders but not the marker file; L: will lead nowhere.
    PutFile(folders / "k/DATA/TITLE.PCX");
    PutFile(folders / "k/FMV/INTRO.RPL");
    PutFile(folders / "m/DATA/CRED1.PCX");
    PutFile(folders / "p/DATA/CRED1.PCX");
    PutFile(folders / "p/FMV/INTRO.RPL");
    std::filesystem::create_directories(NativePath(folders / "gone"));
    ASSERT_TRUE(drives.Make(L'K', folders / "k"));
    ASSERT_TRUE(drives.Make(L'L', folders / "gone"));
    std::filesystem::remove(NativePath(folders / "gone"));
    ASSERT_TRUE(drives.Make(L'M', folders / "m"));
    ASSERT_TRUE(drives.Make(L'P', folders / "p"));

    EXPECT_EQ(FindDiscRoot(), L"M:\\");
    const SourceReport disc = MakePlatformSourceFinder()->Find(SourceId::Disc);
    EXPECT_EQ(disc.path, "M:\\");
    ASSERT_FALSE(disc.searched.empty());
    EXPECT_EQ(disc.searched.back().outcome, PlaceOutcome::Found);
    const auto k = std::find_if(disc.searched.begin(), disc.searched.end(),
                                [](const SearchedPlace& place) { return place.place == "K:\\"; });
    ASSERT_NE(k, disc.searched.end()) << "K: was searched";
    EXPECT_EQ(k->outcome, PlaceOutcome::ImageAbsent);
    ASSERT_TRUE(drives.Remove(L'M'));
    EXPECT_EQ(FindDiscRoot(), L"P:\\");
    ASSERT_TRUE(drives.Remove(L'P'));
    EXPECT_EQ(FindDiscRoot(), L"");
}

} // namespace
} // namespace quarrow::test
