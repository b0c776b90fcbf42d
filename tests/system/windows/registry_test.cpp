// Source discovery on Wine's real registry: the test writes the keys, the
// functions read them.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "handles.h"
#include "native_file.h"
#include "registry.h"
#include "scratch_dir.h"
#include "sources.h"
#include "utf8.h"
#include "win_sources.h"
#include "registry_keys.h"
#include "wine_only.h"

namespace quarrow::test {
namespace {

using ByteVector = std::vector<BYTE>;

// Copies the characters as they lie in memory; wchar_t has two bytes on Windows, so L"hi" gives 68
// 00 69 00. No NUL is added: a caller that wants one stored has to count it in the view.
ByteVector Utf16(std::wstring_view text) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    return ByteVector(bytes, bytes + text.size() * sizeof(wchar_t));
}

// Creates the key with its missing parents, or opens the one there, and replaces the value's type
// and data together. A failed ASSERT_EQ returns from this helper only, so the calling test carries
// on to its own checks.
void WriteValue(HKEY root, const std::wstring& keyPath, const wchar_t* name, DWORD type, const ByteVector& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The size counts bytes, not characters.
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

// The view is one longer than the text, so the NUL is stored too: L"x" becomes 4 bytes and L""
// becomes 2. An empty text is thus a value that exists, unlike one never written.
void WriteText(HKEY root, const std::wstring& keyPath, const wchar_t* name, const std::wstring& text) {
    WriteValue(root, keyPath, name, REG_SZ, Utf16(std::wstring_view(text.c_str(), text.size() + 1)));
}

// Writes no value, so a test can tell a missing key from a key without the value. A key already
// there keeps what it holds.
void MakeKey(HKEY root, const std::wstring& keyPath) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Every test starts and ends without these keys. The store clients' keys are
// only touched inside a Wine prefix, never on a real machine.
class RegistryTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kOwnKey = L"Software\\QuarrowTests";
    static constexpr const wchar_t* kSteamKey = L"Software\\Valve\\Steam";
    // The key whose path value is expected to win over the one in kGog32Key.
    static constexpr const wchar_t* kGogKey = L"SOFTWARE\\GOG.com\\Games\\1207663463";
    // Spells out WOW6432Node because the keys are written in the 64-bit view, where the 32-bit
    // programs' keys lie under that node.
    static constexpr const wchar_t* kGog32Key = L"SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1207663463";

    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "writes the store clients' registry entries; Wine only";
        for (const auto& [root, key] : kStoreKeys) {
            if (win::OpenRegistryKey(root, key, KEY_QUERY_VALUE | KEY_WOW64_64KEY)) {
                GTEST_SKIP() << "this Wine prefix has store client entries of its own; use a fresh one";
            }
        }
        // kOwnKey is not in kStoreKeys, so what a broken-off run left below it does not skip the
        // test; it has to be deleted here.
        Clean();
    }
    void TearDown() override {
        // GoogleTest runs TearDown after a skipped SetUp too, so the Wine check is needed again;
        // without it the deletion would run on a real Windows machine.
        if (RunningUnderWine()) Clean();
    }

private:
    // Read by SetUp as well as Clean, which deletes each entry with everything below it. A test
    // that writes outside kOwnKey needs its key covered here, or the key outlives the test. The
    // handles are integers cast to pointers, so the array cannot be constexpr.
    static inline const std::pair<HKEY, const wchar_t*> kStoreKeys[] = {
        {HKEY_CURRENT_USER, L"Software\\Valve"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\GOG.com"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\1207663463_is1"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\1207663463_is1"},
    };

    static void Clean() {
        DeleteKeyTree(HKEY_CURRENT_USER, kOwnKey);
        for (const auto& [root, key] : kStoreKeys) DeleteKeyTree(root, key);
    }
};

// The path goes in as one name per level with the value's name last; the count of 3 includes that
// value.
std::wstring ReadOwn(const wchar_t* valueName) {
    const wchar_t* const names[] = {L"Software", L"QuarrowTests", valueName};
    return ReadRegistryString(RegistryRoot::CurrentUser, names, std::size(names));
}

// The type is expected not to matter: the bytes are read as UTF-16 up to the first NUL or the end
// of the data, and nothing is expanded.
TEST_F(RegistryTest, ReadsAnyValueAsUtf16Text) {
    const DWORD dword = 0x00690068; // "hi" in little-endian UTF-16
    // 3000 characters make 6000 bytes, which have to come back whole, however the reader sizes its
    // buffer.
    const std::wstring longText(3000, L'x');
    struct Case {
        const char* name;
        DWORD type;
        ByteVector data;
        std::wstring expected;
    };
    // The explicit lengths take in NULs that a view made from a bare literal would stop at:
    // C:\Games\TR has 11 characters, so 12 includes the terminator, and 9 covers "one", "two" and
    // both closing NULs. In the odd-length case, 5 bytes hold two whole characters and half of a
    // third, which is dropped.
    const Case cases[] = {
        {"terminated text", REG_SZ, Utf16(std::wstring_view(L"C:\\Games\\TR", 12)), L"C:\\Games\\TR"},
        {"no terminating NUL", REG_SZ, Utf16(L"C:\\Games\\TR"), L"C:\\Games\\TR"},
        {"NUL inside", REG_SZ, Utf16(std::wstring_view(L"abc\0def", 8)), L"abc"},
        {"binary data", REG_BINARY, Utf16(L"hi"), L"hi"},
        {"number", REG_DWORD, ByteVector(reinterpret_cast<const BYTE*>(&dword), reinterpret_cast<const BYTE*>(&dword + 1)),
         L"hi"},
        {"odd length", REG_BINARY, {'h', 0, 'i', 0, 'j'}, L"hi"},
        {"no data", REG_SZ, {}, L""},
        {"not expanded", REG_EXPAND_SZ, Utf16(std::wstring_view(L"%WINDIR%\\x", 11)), L"%WINDIR%\\x"},
        {"first of a list", REG_MULTI_SZ, Utf16(std::wstring_view(L"one\0two\0", 9)), L"one"},
        {"long text", REG_SZ, Utf16(longText), longText},
        {"non-ASCII text", REG_SZ, Utf16(L"D:\\Игры\\游戏"), L"D:\\Игры\\游戏"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same value, type included, so nothing of the case before is
        // left to read.
        WriteValue(HKEY_CURRENT_USER, kOwnKey, L"value", c.type, c.data);
        EXPECT_EQ(ReadOwn(L"value"), c.expected) << c.name;
    }
}

// Builds the path one level at a time, so each read breaks off one step later than the last. The
// order matters: creating a key also creates its parents, and making Level2 first would hide the
// checks for the keys above it.
TEST_F(RegistryTest, EmptyWhenTheWalkBreaksAtAnyLevel) {
    const wchar_t* const names[] = {L"Software", L"QuarrowTests", L"Level1", L"Level2", L"value"};
    // Four keys, then the value. The same call serves every step, so only the registry changes
    // between the checks.
    const auto read = [&] { return ReadRegistryString(RegistryRoot::CurrentUser, names, std::size(names)); };
    EXPECT_EQ(read(), L"") << "second key missing";
    MakeKey(HKEY_CURRENT_USER, kOwnKey);
    EXPECT_EQ(read(), L"") << "third key missing";
    MakeKey(HKEY_CURRENT_USER, L"Software\\QuarrowTests\\Level1");
    EXPECT_EQ(read(), L"") << "last key missing";
    MakeKey(HKEY_CURRENT_USER, L"Software\\QuarrowTests\\Level1\\Level2");
    EXPECT_EQ(read(), L"") << "value missing";
    WriteText(HKEY_CURRENT_USER, L"Software\\QuarrowTests\\Level1\\Level2", L"other", L"x");
    EXPECT_EQ(read(), L"") << "another value only";
    WriteText(HKEY_CURRENT_USER, L"Software\\QuarrowTests\\Level1\\Level2", L"value", L"deep");
    // With everything in place the same call succeeds, which shows that the empty results above
    // came from the missing parts and not from a wrong path.
    EXPECT_EQ(read(), L"deep");

    // Here the walk already fails at the first name below the root.
    const wchar_t* const firstMissing[] = {L"No Such Software Key", L"QuarrowTests", L"value"};
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, firstMissing, std::size(firstMissing)), L"");
    // A key name and nothing to read: the walk needs at least one of each.
    WriteText(HKEY_CURRENT_USER, L"Software", L"QuarrowTestsValue", L"x");
    const wchar_t* const valueOnly[] = {L"QuarrowTestsValue"};
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, valueOnly, 1), L"");
    // This value lies in Software itself, outside the keys Clean deletes, so the test has to take
    // it away.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software", L"QuarrowTestsValue");
}

// Begins with its own separator, so it is appended to a folder that has none at the end. Alone, it
// is also the result expected when no Steam folder is known.
constexpr const wchar_t* kSteamTail = L"\\steamapps\\common\\Tomb Raider (I)\\GAME.GOG";

TEST_F(RegistryTest, SteamImagePathFromSteamPath) {
    // Has to come before the loop, which writes the entry.
    EXPECT_EQ(GetSteamImagePath(), kSteamTail) << "no Steam entry";
    const std::wstring expected = std::wstring(L"C:\\Program Files (x86)\\Steam") + kSteamTail;
    // Both spellings must lead to the same path with backslashes throughout.
    for (const wchar_t* steamPath : {L"C:/Program Files (x86)/Steam", L"C:\\Program Files (x86)\\Steam"}) {
        WriteText(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", steamPath);
        EXPECT_EQ(GetSteamImagePath(), expected) << steamPath;
    }
}

std::wstring Wide(const std::string& utf8) {
    return WideFromUtf8(utf8);
}

std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Three places are set up: the Steam folder without the image, a first library that is empty and a
// second that holds it. The right answer needs the library list read and each folder looked into,
// not just the first one taken.
TEST_F(RegistryTest, SteamImageInAFurtherLibrary) {
    ScratchDir root("quarrow-steam");
    const std::string steam = root / "Steam";
    const std::string empty = root / "Empty Library";
    const std::string games = root / "Игры";
    for (const std::string& folder : {steam + "\\steamapps", empty, games + "\\steamapps\\common\\Tomb Raider (I)"}) {
        std::filesystem::create_directories(NativePath(folder));
    }
    WriteBytes(games + "\\steamapps\\common\\Tomb Raider (I)\\GAME.GOG", Bytes{1});
    // Written by hand, as Steam would: escaped backslashes, and forward slashes.
    std::string escaped;
    // Doubles each backslash, so C:\a stands in the list as C:\\a.
    for (const char c : empty) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string vdf = "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + escaped +
                            "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + Slashed(games) + "\"\n\t}\n}\n";
    WriteBytes(steam + "\\steamapps\\libraryfolders.vdf", Bytes(vdf.begin(), vdf.end()));
    // Written with forward slashes, while the results below are expected with backslashes.
    WriteText(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", Wide(Slashed(steam)));

    EXPECT_EQ(GetSteamImagePath(), Wide(games) + kSteamTail);

    // Only the file goes; the library's folder and its entry in the list stay. The result must
    // therefore hang on the image itself, and falls back to the Steam folder.
    std::filesystem::remove(NativePath(games + "\\steamapps\\common\\Tomb Raider (I)\\GAME.GOG"));
    EXPECT_EQ(GetSteamImagePath(), Wide(steam) + kSteamTail) << "no library holds it";
}

TEST_F(RegistryTest, GogImagePathWithItsFallback) {
    // nullopt writes no value at all, while L"" writes an empty one. Both must lead on to the
    // fallback.
    struct Case {
        const char* name;
        std::optional<std::wstring> first;
        std::optional<std::wstring> fallback;
        std::wstring expected;
    };
    const Case cases[] = {
        {"no entry", std::nullopt, std::nullopt, L"\\GAME.GOG"},
        {"first read", L"C:\\GOG Games\\Tomb Raider", std::nullopt, L"C:\\GOG Games\\Tomb Raider\\GAME.GOG"},
        {"first wins", L"C:\\A", L"D:\\B", L"C:\\A\\GAME.GOG"},
        {"empty first", L"", L"D:\\B", L"D:\\B\\GAME.GOG"},
        {"missing first", std::nullopt, L"D:\\B", L"D:\\B\\GAME.GOG"},
        {"both empty", L"", L"", L"\\GAME.GOG"},
        {"slashes kept", L"C:/GOG/TR", std::nullopt, L"C:/GOG/TR\\GAME.GOG"},
    };
    for (const Case& c : cases) {
        // Both keys go before each case. Otherwise C:\A from "first wins" would still be there for
        // "missing first" and hide the fallback.
        DeleteKeyTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com");
        DeleteKeyTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\GOG.com");
        if (c.first) WriteText(HKEY_LOCAL_MACHINE, kGogKey, L"path", *c.first);
        if (c.fallback) WriteText(HKEY_LOCAL_MACHINE, kGog32Key, L"path", *c.fallback);
        EXPECT_EQ(GetGogImagePath(), c.expected) << c.name;
    }
}

// Without the GOG client's key, or with no image where it points: the
// uninstaller's key GOG's installer writes, then Heroic's list in %APPDATA%.
TEST_F(RegistryTest, GogImageWithoutTheClientsKey) {
    ScratchDir root("quarrow-gog");
    const std::string installed = root / "GOG Games\\Tomb Raider";
    const std::string heroic = root / "Heroic\\Tomb Raider";
    const std::string appData = root / "AppData";
    for (const std::string& folder : {installed, heroic, appData + "\\heroic\\gog_store"}) {
        std::filesystem::create_directories(NativePath(folder));
    }
    WriteBytes(installed + "\\GAME.GOG", Bytes{1});
    WriteBytes(heroic + "\\GAME.GOG", Bytes{2});
    std::string json = "{\"installed\": [{\"appName\": \"1207663463\", \"install_path\": \"";
    for (const char c : heroic) json += c == '\\' ? std::string("\\\\") : std::string(1, c);
    json += "\"}]}";
    WriteBytes(appData + "\\heroic\\gog_store\\installed.json", Bytes(json.begin(), json.end()));
    // An unset APPDATA is kept as empty text, which the last line of the test turns back into
    // unset.
    const std::wstring oldAppData = _wgetenv(L"APPDATA") ? _wgetenv(L"APPDATA") : L"";
    // Changes the process's environment but not the C runtime's copy, so a lookup through _wgetenv
    // would still see the old folder.
    SetEnvironmentVariableW(L"APPDATA", Wide(appData).c_str());

    // A folder without the image, so the search has to go on past a value that reads well.
    WriteText(HKEY_LOCAL_MACHINE, kGogKey, L"path", L"C:\\nowhere");
    WriteText(HKEY_LOCAL_MACHINE,
              L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\1207663463_is1",
              L"InstallLocation", Wide(installed) + L"\\");
    // Heroic's image is in place as well, so this also shows that the uninstaller's key comes
    // first.
    EXPECT_EQ(GetGogImagePath(), Wide(installed) + L"\\GAME.GOG") << "the uninstaller's folder, its separator not doubled";
    const SourceReport report = MakePlatformSourceFinder()->Find(SourceId::Gog);
    EXPECT_EQ(report.path, installed + "\\GAME.GOG");

    RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                   L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\1207663463_is1");
    EXPECT_EQ(GetGogImagePath(), Wide(heroic) + L"\\GAME.GOG") << "Heroic's list";
    const SourceReport listed = MakePlatformSourceFinder()->Find(SourceId::Gog);
    EXPECT_EQ(listed.path, heroic + "\\GAME.GOG");
    // The report must name the list it followed, not only the image. The loop leaves the position
    // of that entry open.
    bool notedList = false;
    for (const SearchedPlace& place : listed.searched) {
        notedList = notedList || (place.place == appData + "\\heroic\\gog_store\\installed.json" &&
                                  place.outcome == PlaceOutcome::Followed);
    }
    EXPECT_TRUE(notedList);

    // The image in the installed folder still exists, but no key leads there any more.
    std::filesystem::remove(NativePath(heroic + "\\GAME.GOG"));
    EXPECT_EQ(GetGogImagePath(), L"C:\\nowhere\\GAME.GOG") << "no image anywhere: the client's path";

    // Last, a copy beside the destination, which the command line names.
    std::filesystem::create_directories(NativePath(root / "dest"));
    // The image lies next to dest, not in it. The search is expected to try dest first and report
    // it absent, then find this one as its last place.
    WriteBytes(root / "GAME.GOG", Bytes{3});
    const SourceReport beside = MakePlatformSourceFinder(root / "dest")->Find(SourceId::Gog);
    EXPECT_EQ(beside.path, root / "GAME.GOG");
    // Keeps size() - 2 from wrapping round below.
    ASSERT_GE(beside.searched.size(), 2u);
    EXPECT_EQ(beside.searched[beside.searched.size() - 2].place, (root / "dest") + "\\GAME.GOG");
    EXPECT_EQ(beside.searched[beside.searched.size() - 2].outcome, PlaceOutcome::ImageAbsent);
    // nullptr removes the variable, where an empty string would leave it set but empty.
    SetEnvironmentVariableW(L"APPDATA", oldAppData.empty() ? nullptr : oldAppData.c_str());
}

TEST_F(RegistryTest, PlatformFinderReportsInUtf8) {
    ScratchDir root("quarrow-gog");
    const std::string folder = root / "Игры 游戏";
    std::filesystem::create_directories(NativePath(folder));
    WriteBytes(folder + "\\GAME.GOG", Bytes{1});
    WriteText(HKEY_LOCAL_MACHINE, kGogKey, L"path", Wide(folder));
    const std::unique_ptr<SourceFinder> finder = MakePlatformSourceFinder();
    ASSERT_TRUE(finder);

    // The value was written as UTF-16; the path and the detail must come back as the same UTF-8
    // text the folder was made with.
    const SourceReport gog = finder->Find(SourceId::Gog);
    EXPECT_EQ(gog.source, SourceId::Gog);
    EXPECT_EQ(gog.path, folder + "\\GAME.GOG");
    ASSERT_EQ(gog.searched.size(), 2u) << "the value, then the image; no fallback read";
    EXPECT_EQ(gog.searched[0].outcome, PlaceOutcome::Followed);
    EXPECT_EQ(gog.searched[0].detail, folder);
    EXPECT_EQ(gog.searched[1].place, gog.path);
    EXPECT_EQ(gog.searched[1].outcome, PlaceOutcome::Found);

    // No Steam entry: the value is missing and the bare image path is absent.
    // The host's own places follow under Wine.
    const SourceReport steam = finder->Find(SourceId::Steam);
    EXPECT_FALSE(steam.Found());
    ASSERT_GE(steam.searched.size(), 2u);
    EXPECT_EQ(steam.searched[0].outcome, PlaceOutcome::Missing);
    EXPECT_EQ(steam.searched[1].place, "\\steamapps\\common\\Tomb Raider (I)\\GAME.GOG");
    EXPECT_EQ(steam.searched[1].outcome, PlaceOutcome::ImageAbsent);

    // The image's folder exists but the value read cannot be told in UTF-8.
    WriteText(HKEY_LOCAL_MACHINE, kGogKey, L"path", std::wstring(L"C:\\") + wchar_t(0xD800));
    // 0xD800 is the first half of a surrogate pair and stands alone here, so the value has no
    // UTF-8 form. The finder must report that instead of giving an altered path.
    const SourceReport broken = finder->Find(SourceId::Gog);
    EXPECT_FALSE(broken.Found());
    ASSERT_FALSE(broken.searched.empty());
    EXPECT_EQ(broken.searched[0].outcome, PlaceOutcome::Malformed);
}

} // namespace
} // namespace quarrow::test
