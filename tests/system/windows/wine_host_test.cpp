// The host as a Windows program under Wine sees it: the home from
// WINEHOMEDIR and the conversions between host and Windows paths, through
// Wine's own exports. Outside Wine there is no host to see.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "native_file.h"
#include "scratch_dir.h"
#include "sources.h"
#include "utf8.h"
#include "win_sources.h"
#include "wine_exports.h"
#include "wine_host.h"
#include "wine_only.h"

namespace quarrow::test {
namespace {

// Sets an environment variable of this process while the object lives.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : m_name(name) {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        m_had = length > 0 && length < 32768;
        if (m_had) m_old.assign(buffer, length);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(m_name.c_str(), m_had ? m_old.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring m_name;
    std::wstring m_old;
    bool m_had = false;
};

class WineHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine";
        // The scratch folder as the host names it: the starting point of
        // every host path below.
        m_hostScratch = HostPathOf(WideFromUtf8(m_scratch.Path()));
        ASSERT_FALSE(m_hostScratch.empty());
        ASSERT_EQ(m_hostScratch.front(), '/');
    }

    ScratchDir m_scratch;
    std::string m_hostScratch;
};

TEST_F(WineHostTest, TheDetectionAgreesWithTheTestsOwn) {
    EXPECT_TRUE(quarrow::RunningUnderWine());
}

// Host to Windows and back gives the host path again, for names with
// spaces, brackets and letters outside ASCII (the host writes UTF-8).
TEST_F(WineHostTest, HostPathsMakeTheRoundTrip) {
    const char* const names[] = {"plain", "Tomb Raider (I)", "\xC3\x9C" "ber na\xC3\xAFve", "a'b&c"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string windowsFolder = JoinPath(m_scratch.Path(), name);
        ASSERT_TRUE(std::filesystem::create_directory(NativePath(windowsFolder)));
        const std::string hostFolder = m_hostScratch + "/" + name;

        const std::string local = LocalPathOf(hostFolder);
        ASSERT_FALSE(local.empty());
        std::error_code error;
        EXPECT_TRUE(std::filesystem::equivalent(NativePath(local), NativePath(windowsFolder), error));
        EXPECT_EQ(HostPathOf(WideFromUtf8(local)), hostFolder);
    }
}

TEST_F(WineHostTest, LocalRefusesWhatIsNoAbsoluteHostPath) {
    EXPECT_EQ(LocalPathOf(""), "");
    EXPECT_EQ(LocalPathOf("home/deck"), "");
    EXPECT_EQ(LocalPathOf("C:\\windows"), "");
    EXPECT_EQ(LocalPathOf(std::string("/tmp\0/x", 7)), "");
    EXPECT_EQ(HostPathOf(L""), "");
}

// WINEHOMEDIR holds an NT path ("\??\Z:\home\deck"); a trailing separator
// must not leave "//" in the paths built on the home.
TEST_F(WineHostTest, HomeComesFromWineHomeDir) {
    const std::string windowsHome = JoinPath(m_scratch.Path(), "home");
    ASSERT_TRUE(std::filesystem::create_directory(NativePath(windowsHome)));
    const std::wstring cases[] = {L"\\??\\" + WideFromUtf8(windowsHome), L"\\??\\" + WideFromUtf8(windowsHome) + L"\\",
                                  WideFromUtf8(windowsHome)};
    for (const std::wstring& value : cases) {
        SCOPED_TRACE(testing::PrintToString(value));
        const ScopedVariable wineHomeDir(L"WINEHOMEDIR", value);
        const std::unique_ptr<HostFileSystem> host = MakeWineHostFileSystem();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->Home(), m_hostScratch + "/home");
        EXPECT_EQ(host->Variable("HOME"), m_hostScratch + "/home");
    }
    const ScopedVariable unset(L"WINEHOMEDIR", L"");
    EXPECT_EQ(MakeWineHostFileSystem()->Home(), "");
}

TEST_F(WineHostTest, VariablesComeFromTheEnvironment) {
    const std::string value = m_hostScratch + "/config \xC3\xA9t\xC3\xA9";
    const ScopedVariable set(L"QUARROW_TEST_XDG", WideFromUtf8(value));
    // Longer than the first buffer the lookup tries.
    const std::wstring longValue(1000, L'x');
    const ScopedVariable setLong(L"QUARROW_TEST_LONG", longValue);
    const std::unique_ptr<HostFileSystem> host = MakeWineHostFileSystem();
    EXPECT_EQ(host->Variable("QUARROW_TEST_XDG"), value);
    EXPECT_EQ(host->Variable("QUARROW_TEST_LONG"), std::string(1000, 'x'));
    EXPECT_EQ(host->Variable("QUARROW_TEST_UNSET_VARIABLE"), "");
}

TEST_F(WineHostTest, LocalOpensTheHostsFiles) {
    const std::string windowsFile = JoinPath(m_scratch.Path(), "GAME.GOG");
    WriteBytes(windowsFile, Bytes{1, 2, 3});
    const std::unique_ptr<HostFileSystem> host = MakeWineHostFileSystem();
    const std::string local = host->Local(m_hostScratch + "/GAME.GOG");
    std::FILE* file = OpenFile(local, "rb");
    ASSERT_NE(file, nullptr) << local;
    std::fclose(file);

    // Missing places stay missing, whatever Wine makes of their names.
    for (const char* missing : {"/GONE.GOG", "/gone/GAME.GOG"}) {
        const std::string gone = host->Local(m_hostScratch + missing);
        EXPECT_EQ(OpenFile(gone, "rb"), nullptr) << gone;
    }
}

// The dialog's source functions and the Windows finder under Wine: when the
// registry and the drives know nothing, the host's places give the source.
// The fake home is handed over the way Wine does it, as WINEHOMEDIR.
class WineHostFallbackTest : public WineHostTest {
protected:
    void SetUp() override {
        WineHostTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(std::filesystem::create_directory(NativePath(m_scratch / "home")));
        m_wineHomeDir.emplace(L"WINEHOMEDIR", L"\\??\\" + WideFromUtf8(m_scratch / "home"));
        m_configHome.emplace(L"XDG_CONFIG_HOME", L"");
        m_dataHome.emplace(L"XDG_DATA_HOME", L"");
    }

    // A file below the scratch folder, made with its folders.
    std::string Plant(const std::string& relative) {
        const std::string path = m_scratch / relative;
        std::filesystem::create_directories(NativePath(path).parent_path());
        WriteBytes(path, Bytes{1});
        return path;
    }

    static bool SameFile(const std::wstring& a, const std::string& b) {
        std::error_code error;
        return std::filesystem::equivalent(std::filesystem::path(a), NativePath(b), error);
    }

    // The dialog's test for an image row.
    static bool DialogFinds(const std::wstring& path) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(path.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return false;
        FindClose(search);
        return true;
    }

    std::optional<ScopedVariable> m_wineHomeDir, m_configHome, m_dataHome;
};

TEST_F(WineHostFallbackTest, AnEmptyHostKeepsTheContracts) {
    EXPECT_EQ(GetSteamImagePath(), L"\\steamapps\\common\\Tomb Raider (I)\\GAME.GOG");
    EXPECT_EQ(GetGogImagePath(), L"\\GAME.GOG");
    for (const SourceId source : kAllSources) {
        const SourceReport report = MakePlatformSourceFinder()->Find(source);
        EXPECT_FALSE(report.Found()) << report.path;
    }
}

TEST_F(WineHostFallbackTest, SteamLibraryOfTheHostGivesTheImage) {
    const std::string image = Plant("home/.local/share/Steam/steamapps/common/Tomb Raider (I)/GAME.GOG");

    const std::wstring path = GetSteamImagePath();
    EXPECT_TRUE(SameFile(path, image)) << testing::PrintToString(path);
    EXPECT_TRUE(DialogFinds(path));

    const SourceReport report = MakePlatformSourceFinder()->Find(SourceId::Steam);
    EXPECT_TRUE(SameFile(WideFromUtf8(report.path), image)) << report.path;
    // The registry value comes first, then the host's places.
    ASSERT_GE(report.searched.size(), 2u);
    EXPECT_NE(report.searched.front().place.find("SteamPath"), std::string::npos);
    EXPECT_EQ(report.searched.back().outcome, PlaceOutcome::Found);
}

TEST_F(WineHostFallbackTest, HeroicInstallOfTheHostGivesTheImage) {
    const std::string image = Plant("Games/Tomb Raider/GAME.GOG");
    const std::string hostFolder = m_hostScratch + "/Games/Tomb Raider";
    const std::string list = Plant("home/.config/heroic/gog_store/installed.json");
    std::FILE* file = OpenFile(list, "wb");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "{\"installed\": [{\"appName\": \"1207663463\", \"install_path\": \"%s\"}]}", hostFolder.c_str());
    std::fclose(file);

    const std::wstring path = GetGogImagePath();
    EXPECT_TRUE(SameFile(path, image)) << testing::PrintToString(path);
    EXPECT_TRUE(DialogFinds(path));
    EXPECT_TRUE(SameFile(WideFromUtf8(MakePlatformSourceFinder()->Find(SourceId::Gog).path), image));
}

} // namespace
} // namespace quarrow::test
