#include "control.h"

namespace quarrow::win {

bool Control::Attach(HWND dialog, int id) noexcept {
    m_window = GetDlgItem(dialog, id);
    return m_window != nullptr;
}

void Control::AddExtendedStyle(LONG_PTR style) const noexcept {
    const LONG_PTR old = GetWindowLongPtrW(m_window, GWL_EXSTYLE);
    if ((old | style) != old) SetWindowLongPtrW(m_window, GWL_EXSTYLE, old | style);
}

void Control::SetStyleBits(LONG_PTR bits, bool set) const noexcept {
    const LONG_PTR old = GetWindowLongPtrW(m_window, GWL_STYLE);
    const LONG_PTR style = set ? old | bits : old & ~bits;
    if (style != old) SetWindowLongPtrW(m_window, GWL_STYLE, style);
}

} // namespace quarrow::win
