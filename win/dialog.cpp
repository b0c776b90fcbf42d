#include "dialog.h"

#include "main_window.h"

namespace quarrow::win {
namespace {

// Messages whose result a dialog procedure returns itself instead of
// through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
    return message == WM_INITDIALOG || message == WM_QUERYDRAGICON || message == WM_CHARTOITEM ||
           message == WM_COMPAREITEM || message == WM_VKEYTOITEM ||
           (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

} // namespace

INT_PTR Dialog::DoModal(HWND parent) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), parent, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void Dialog::EndDialog(INT_PTR result) noexcept {
    if (m_window != nullptr) ::EndDialog(m_window, result);
}

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The object arrives with the first message that can carry it.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        Dialog* dialog = reinterpret_cast<Dialog*>(lParam);
        dialog->m_window = window;
        if (dialog->m_isMainWindow) SetMainWindow(window);
    }
    Dialog* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr) return FALSE; // messages before WM_INITDIALOG
    const INT_PTR result = dialog->Dispatch(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        dialog->m_window = nullptr;
    }
    return result;
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY && m_isMainWindow && GetMainWindow() == m_window) {
        // From here on a worker that reports finds no main window and posts nothing.
        SetMainWindow(nullptr);
    }
    if (const Entry* entry = FindEntry(m_messages, message, wParam)) {
        const MessageResult result = entry->handler(*this, wParam, lParam);
        if (result.handled) {
            if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result.value);
            SetWindowLongPtrW(m_window, DWLP_MSGRESULT, result.value);
            return TRUE;
        }
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) { // also menus, Enter and Escape
        const WORD command = LOWORD(wParam);
        if (command == IDOK || command == IDCANCEL) {
            EndDialog(command);
            return TRUE;
        }
    }
    if (message == WM_INITDIALOG) return TRUE; // the focus goes to the first tab stop
    return FALSE;
}

} // namespace quarrow::win
