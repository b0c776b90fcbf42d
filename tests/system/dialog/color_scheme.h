#pragma once
// A colour scheme of the current user, set where the Control Panel keeps it,
// with visual styles off so that the controls draw in the scheme's colours.
// A program reads it when it starts. Only inside a Wine prefix (Windows reads
// the colours at logon); the values found before are put back after the test.

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarrow::test {

// One system colour by its name under Control Panel\Colors ("ButtonFace").
struct SchemeColor {
    const wchar_t* name;
    COLORREF color;
};

class ColorScheme {
public:
    explicit ColorScheme(std::span<const SchemeColor> colors);
    ~ColorScheme();
    ColorScheme(const ColorScheme&) = delete;
    ColorScheme& operator=(const ColorScheme&) = delete;

    // Empty when the scheme is set; otherwise why not.
    const std::string& Unusable() const { return m_unusable; }

private:
    struct Saved {
        const wchar_t* key;
        std::wstring name;
        std::optional<std::wstring> text; // none: the value did not exist
    };
    bool Set(const wchar_t* key, const std::wstring& name, const std::wstring& text);

    std::vector<Saved> m_saved;
    std::string m_unusable;
};

} // namespace quarrow::test
