#include "registry_keys.h"

#include <string>

namespace quarrow::test {

void DeleteKeyTree(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return;
    // Deepest first: a key with subkeys cannot be deleted.
    for (;;) {
        wchar_t name[256];
        DWORD length = static_cast<DWORD>(sizeof name / sizeof name[0]);
        if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring below = std::wstring(path) + L"\\" + name;
        HKEY probe = nullptr;
        DeleteKeyTree(root, below.c_str());
        // A subkey that outlives its deletion would keep this loop going.
        if (RegOpenKeyExW(root, below.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &probe) == ERROR_SUCCESS) {
            RegCloseKey(probe);
            break;
        }
    }
    RegCloseKey(key);
    RegDeleteKeyExW(root, path, KEY_WOW64_64KEY, 0);
}

} // namespace quarrow::test
