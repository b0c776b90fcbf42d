#include "registry.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "handles.h"

namespace quarrow {
namespace {

// The 64-bit view on 64-bit Windows, whichever build reads it.
constexpr REGSAM kQueryIn64BitView = KEY_WOW64_64KEY | KEY_QUERY_VALUE;

HKEY RootKey(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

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

} // namespace

std::wstring ReadRegistryString(RegistryRoot root, const wchar_t* const names[], std::size_t count) {
    if (count < 2) return {};
    win::RegistryKey opened; // the current key once the walk has left root
    HKEY current = RootKey(root);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        win::RegistryKey next = win::OpenRegistryKey(current, names[i], kQueryIn64BitView);
        if (!next) next = win::OpenRegistryKey(current, names[i], KEY_QUERY_VALUE);
        opened = std::move(next); // closes the key it leaves
        if (!opened) return {};
        current = opened.Get();
    }
    return ReadValueText(current, names[count - 1]);
}

} // namespace quarrow
