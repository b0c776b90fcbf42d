// The host as a Windows program under Wine sees it: the home from
// WINEHOMEDIR and the conversions between host and Windows paths, through
// Wine's own exports. Outside Wine there is no host to see.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "native_file.h"
#include "scratch_dir.h"
#include "utf8.h"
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

} // namespace
} // namespace quarrow::test
