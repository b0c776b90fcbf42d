#include "progress_with_text.h"

#include <commctrl.h>

namespace quarrow {

const win::SubclassedControl::Entry CProgressWithText::kMessages[] = {
    win::OnMessage<win::SubclassedControl>(WM_PAINT, win::Route<&CProgressWithText::OnPaint>),
};

CProgressWithText::CProgressWithText() noexcept : SubclassedControl(kMessages) {}

void CProgressWithText::SetText(const wchar_t* text) {
    m_strText = text != nullptr ? text : L"";
    // The progress bar keeps a window text but never draws it.
    Control::SetText(m_strText.c_str());
    InvalidateRect(m_window, nullptr, TRUE);
}

void CProgressWithText::SetMarquee(bool running, UINT stepMs) {
    if (running) {
        // The bar runs a marquee only while it has the style.
        SetStyleBits(PBS_MARQUEE, true);
        Send(PBM_SETMARQUEE, TRUE, static_cast<LPARAM>(stepMs));
        return;
    }
    Send(PBM_SETMARQUEE, FALSE, 0);
    // Without the style the bar shows its position, kept at the start.
    SetStyleBits(PBS_MARQUEE, false);
    Send(PBM_SETPOS, 0, 0);
    InvalidateRect(m_window, nullptr, TRUE);
}

bool CProgressWithText::OnPaint() {
    // The bar paints itself completely and validates its update region first.
    CallOriginal(WM_PAINT, 0, 0);
    // A common device context of the whole client area, so the text is not
    // clipped to the part the bar just repainted.
    const HDC dc = GetDC(m_window);
    if (dc == nullptr) return true;
    RECT client{};
    GetClientRect(m_window, &client);
    SetBkMode(dc, TRANSPARENT);
    // The bar's empty part is the button face; a device context draws black
    // by default, unreadable in a dark scheme.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ReleaseDC(m_window, dc);
    return true;
}

} // namespace quarrow
