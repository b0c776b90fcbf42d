#include "win_sources.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "handles.h"
#include "sources.h"
#include "steam_library.h"
#include "utf8.h"

namespace quarrow {
namespace {

// The 64-bit view on 64-bit Windows, whichever build reads it.
constexpr REGSAM kQueryIn64BitView = KEY_WOW64_64KEY | KEY_QUERY_VALUE;

std::wstring ReadValueText(HKEY key, const wchar_t* valueName) {
    DWORD size = 0;
    if (RegQueryValueExW(key, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) return {};
    // Room for every byte the value holds, an odd last one included.
    std::vector<wchar_t> buffer((size + 1) / sizeof(wchar_t));
    if (RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    const auto delivered = buffer.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size / sizeof(wchar_t), buffer.size()));
    return std::wstring(buffer.begin(), std::find(buffer.begin(), delivered, L'\0'));
}

std::string Utf8OrEmpty(const std::wstring& text) {
    std::string utf8;
    return Utf8FromWide(text, utf8) ? utf8 : std::string();
}

// The Windows sources in UTF-8, for the command line.
class WindowsSourceFinder final : public SourceFinder {
public:
    std::string GogImagePath() override { return Utf8OrEmpty(GetGogImagePath()); }
    std::string SteamImagePath() override { return Utf8OrEmpty(GetSteamImagePath()); }
    std::string DiscRoot() override { return Utf8OrEmpty(FindDiscRoot()); }
};

} // namespace

std::wstring ReadRegistryString(HKEY root, const wchar_t* const names[], std::size_t count) {
    if (count < 2) return {};
    win::RegistryKey opened; // the current key once the walk has left root
    HKEY current = root;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        win::RegistryKey next = win::OpenRegistryKey(current, names[i], kQueryIn64BitView);
        if (!next) next = win::OpenRegistryKey(current, names[i], KEY_QUERY_VALUE);
        opened = std::move(next); // closes the key it leaves
        if (!opened) return {};
        current = opened.Get();
    }
    return ReadValueText(current, names[count - 1]);
}

std::wstring GetSteamImagePath() {
    static constexpr const wchar_t* kSteamPath[] = {L"Software", L"Valve", L"Steam", L"SteamPath"};
    std::wstring steamPath = ReadRegistryString(HKEY_CURRENT_USER, kSteamPath, std::size(kSteamPath));
    std::replace(steamPath.begin(), steamPath.end(), L'/', L'\\');
    std::string utf8;
    if (!Utf8FromWide(steamPath, utf8)) {
        // Not a name any file can have in UTF-8; the libraries are not
        // looked through, and the path is given as the registry has it.
        return steamPath + L"\\steamapps\\common\\Tomb Raider (I)\\GAME.GOG";
    }
    return WideFromUtf8(FindSteamImage(utf8));
}

std::wstring GetGogImagePath() {
    static constexpr const wchar_t* kGame[] = {L"SOFTWARE", kGogVendorKey, L"Games", L"1207663463", L"path"};
    static constexpr const wchar_t* kGame32[] = {L"SOFTWARE", L"WOW6432Node", kGogVendorKey,
                                                 L"Games",    L"1207663463",  L"path"};
    std::wstring folder = ReadRegistryString(HKEY_LOCAL_MACHINE, kGame, std::size(kGame));
    if (folder.empty()) folder = ReadRegistryString(HKEY_LOCAL_MACHINE, kGame32, std::size(kGame32));
    return folder + L"\\GAME.GOG";
}

std::wstring FindDiscRoot() {
    // An empty removable drive fails the search instead of asking the user
    // to insert a disc.
    const win::ScopedThreadErrorMode quiet(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const std::wstring root{letter, L':', L'\\'};
        if (GetDriveTypeW(root.c_str()) == DRIVE_UNKNOWN) continue;
        WIN32_FIND_DATAW found;
        if (win::StartFileSearch((root + L"DATA\\CRED1.PCX").c_str(), found)) return root;
    }
    return {};
}

std::unique_ptr<SourceFinder> MakePlatformSourceFinder() {
    return std::make_unique<WindowsSourceFinder>();
}

} // namespace quarrow
