/*
 * Sets a colour scheme in the current user's registry for the lifetime of one object. The
 * constructor turns visual styles off and writes the colours, noting each old value first; the
 * destructor writes the old values back. Outside Wine nothing is noted or written, so the
 * destructor has nothing to undo.
 */
#include "color_scheme.h"

#include "wine_only.h"

namespace quarrow::test {
namespace {

constexpr wchar_t kColorsKey[] = L"Control Panel\\Colors";
constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

std::optional<std::wstring> ReadText(const wchar_t* keyPath, const std::wstring& name) {
    wchar_t buffer[256] = {};
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, keyPath, name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buffer);
}

bool WriteText(const wchar_t* keyPath, const std::wstring& name, const std::optional<std::wstring>& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status = ERROR_SUCCESS;
    if (text) {
        // REG_SZ sizes count bytes with the terminator: "240 240 240" is 11 characters, so 24
        // bytes.
        const auto bytes = static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t));
        status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()), bytes);
    } else {
        status = RegDeleteValueW(key, name.c_str());
    }
    RegCloseKey(key);
    // Deleting a value that is already gone counts as success.
    return status == ERROR_SUCCESS || (!text && status == ERROR_FILE_NOT_FOUND);
}

// "R G B", as the Control Panel writes a colour.
std::wstring ColorText(COLORREF color) {
    return std::to_wstring(GetRValue(color)) + L' ' + std::to_wstring(GetGValue(color)) + L' ' +
           std::to_wstring(GetBValue(color));
}

} // namespace

ColorScheme::ColorScheme(std::span<const SchemeColor> colors) {
    if (!RunningUnderWine()) {
        m_unusable = "sets the user's colour scheme for programs started after; Wine only";
        return;
    }
    bool set = Set(kThemeKey, L"ThemeActive", L"0");
    // Set stands left of && so that the remaining colours are still written after one fails.
    for (const SchemeColor& color : colors) set = Set(kColorsKey, color.name, ColorText(color.color)) && set;
    if (!set) m_unusable = "cannot write the colour scheme to the registry";
}

ColorScheme::~ColorScheme() {
    // Newest first: if a name was set twice, its second entry holds our own first value, and the
    // user's must be written last.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        WriteText(saved->key, saved->name, saved->text);
    }
}

bool ColorScheme::Set(const wchar_t* key, const std::wstring& name, const std::wstring& text) {
    // Noted before the write, since afterwards the old value could no longer be read.
    m_saved.push_back({key, name, ReadText(key, name)});
    return WriteText(key, name, text);
}

} // namespace quarrow::test
