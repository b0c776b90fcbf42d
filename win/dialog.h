#pragma once
// A modal dialog from a template in the program's resources. Each message
// goes to the handler that the derived class's message map names; what no
// entry handles is left to the system's dialog procedure, and IDOK and
// IDCANCEL then end the dialog, as Done, Escape, the close box, Alt+F4 and
// the system menu's Close all arrive as one of these two.

#include <windows.h>

#include <span>

#include "message_map.h"

namespace quarrow::win {

class Dialog {
public:
    using Entry = MessageEntry<Dialog>;

    Dialog(UINT templateId, std::span<const Entry> messages) noexcept
        : m_templateId(templateId), m_messages(messages) {}
    ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog until it ends. Without a parent the system disables
    // the calling thread's active window while it runs. The result is the
    // value given to EndDialog, or -1 when the dialog cannot be created.
    INT_PTR DoModal(HWND parent = nullptr);

    // While the window exists it is the application's main window
    // (main_window.h), the one the import workers report to.
    void BecomeMainWindowWhenShown() noexcept { m_isMainWindow = true; }

    HWND Handle() const noexcept { return m_window; }
    void EndDialog(INT_PTR result) noexcept;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    std::span<const Entry> m_messages;
    HWND m_window = nullptr;
    bool m_isMainWindow = false;
};

} // namespace quarrow::win
