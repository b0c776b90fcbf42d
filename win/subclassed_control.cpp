#include "subclassed_control.h"

#include <commctrl.h>

namespace quarrow::win {
namespace {

constexpr UINT_PTR kSubclassId = 1;

} // namespace

SubclassedControl::~SubclassedControl() {
    Detach();
}

bool SubclassedControl::Attach(HWND dialog, int id) noexcept {
    Detach();
    if (!Control::Attach(dialog, id)) return false;
    m_subclassed = SetWindowSubclass(m_window, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
    return m_subclassed;
}

void SubclassedControl::Detach() noexcept {
    if (m_subclassed && IsWindow(m_window)) RemoveWindowSubclass(m_window, SubclassProc, kSubclassId);
    m_subclassed = false;
}

LRESULT SubclassedControl::CallOriginal(UINT message, WPARAM wParam, LPARAM lParam) const noexcept {
    return DefSubclassProc(m_window, message, wParam, lParam);
}

LRESULT CALLBACK SubclassedControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                 UINT_PTR, DWORD_PTR self) {
    auto* control = reinterpret_cast<SubclassedControl*>(self);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, SubclassProc, kSubclassId);
        control->m_subclassed = false;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    if (const Entry* entry = FindEntry(control->m_messages, message, wParam)) {
        const MessageResult result = entry->handler(*control, wParam, lParam);
        if (result.handled) return result.value;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace quarrow::win
