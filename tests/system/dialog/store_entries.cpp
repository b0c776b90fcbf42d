/*
 * Writes registry entries for a test and deletes them when the object goes. The constructor
 * decides once whether that is allowed, and m_unusable carries the answer: while it is non-empty,
 * the setters return false and the destructor deletes nothing. Callers should check Unusable()
 * before setting a folder.
 */
#include "store_entries.h"

#include <windows.h>

#include <algorithm>

#include "registry_keys.h"
#include "utf8.h"
#include "wine_only.h"

namespace quarrow::test {
namespace {

// A key that must be absent at the start and is deleted whole at the end. A setter that writes
// outside these trees would leave its entry behind.
struct StoreKey {
    HKEY root;
    const wchar_t* path;
};
// Everything below these is the store clients' own.
const StoreKey kStoreKeys[] = {
    {HKEY_CURRENT_USER, L"Software\\Valve"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\GOG.com"},
};

bool KeyExists(const StoreKey& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(key.root, key.path, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

bool WriteText(HKEY root, const wchar_t* keyPath, const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, keyPath, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The registry counts bytes and expects the terminator included: 8 characters take 18 bytes
    // with Windows' 2-byte wchar_t.
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    const bool written =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

} // namespace

StoreEntries::StoreEntries() {
    if (!RunningUnderWine()) {
        m_unusable = "writes the store clients' registry entries; Wine only";
        return;
    }
    for (const StoreKey& key : kStoreKeys) {
        if (KeyExists(key)) {
            m_unusable = "this Wine prefix has store client entries of its own; use a fresh one";
            return;
        }
    }
}

StoreEntries::~StoreEntries() {
    if (!m_unusable.empty()) return;
    // Reached only if none of these keys was found at construction, so existing entries are never
    // deleted.
    for (const StoreKey& key : kStoreKeys) DeleteKeyTree(key.root, key.path);
}

bool StoreEntries::SetGogFolder(const std::string& folder) {
    return m_unusable.empty() &&
           WriteText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games\\1207663463", L"path", WideFromUtf8(folder));
}

bool StoreEntries::SetSteamFolder(const std::string& folder) {
    std::wstring slashed = WideFromUtf8(folder);
    // For example, C:\Games becomes C:/Games.
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    return m_unusable.empty() && WriteText(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", slashed);
}

} // namespace quarrow::test
