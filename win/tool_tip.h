#pragma once
// A tooltip window that gives a text over each of some controls of a
// dialog. An empty text shows no tip. The tooltip belongs to the dialog's
// window, which destroys it.

#include <windows.h>

namespace quarrow::win {

class ToolTip {
public:
    ToolTip() noexcept = default;
    ToolTip(const ToolTip&) = delete;
    ToolTip& operator=(const ToolTip&) = delete;

    // Makes the tooltip window of owner; false when it cannot be made.
    bool Create(HWND owner) noexcept;
    // Adds a tip over the whole of control, with an empty text.
    bool AddTool(HWND control) const noexcept;
    // Sets the tip over control, long texts wrapped.
    void SetText(HWND control, const wchar_t* text) const noexcept;
    HWND Handle() const noexcept { return m_window; }

private:
    HWND m_window = nullptr;
    HWND m_owner = nullptr;
};

} // namespace quarrow::win
