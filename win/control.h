#pragma once
// A control of a dialog, found by its id. The object borrows the window: the
// dialog's window owns and destroys it.

#include <windows.h>

namespace quarrow::win {

class Control {
public:
    Control() noexcept = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Binds the object to the control id of dialog; false when there is none.
    bool Attach(HWND dialog, int id) noexcept;
    HWND Handle() const noexcept { return m_window; }

    void Enable(bool enable) const noexcept { EnableWindow(m_window, enable ? TRUE : FALSE); }
    void SetText(const wchar_t* text) const noexcept { SetWindowTextW(m_window, text); }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const noexcept {
        return SendMessageW(m_window, message, wParam, lParam);
    }
    // Adds extended styles, removing none and leaving the frame as it is.
    void AddExtendedStyle(LONG_PTR style) const noexcept;
    // Sets or clears bits of the window style, the others and the frame as
    // they are; for the styles a control reads each time it paints.
    void SetStyleBits(LONG_PTR bits, bool set) const noexcept;

protected:
    HWND m_window = nullptr;
};

class Button : public Control {};

} // namespace quarrow::win
