#include "progress_with_text.h"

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
    DrawTextW(dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ReleaseDC(m_window, dc);
    return true;
}

} // namespace quarrow
