#include "tool_tip.h"

#include <commctrl.h>

namespace quarrow::win {
namespace {

// Wider tips wrap: a reason names paths and figures.
constexpr LPARAM kMaxTipWidth = 400;

TTTOOLINFOW ToolOf(HWND owner, HWND control, const wchar_t* text) noexcept {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tool is the control's window: the tooltip watches its mouse
    // messages itself, and the rectangle follows the control.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text);
    return tool;
}

} // namespace

bool ToolTip::Create(HWND owner) noexcept {
    m_owner = owner;
    m_window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (m_window == nullptr) return false;
    SendMessageW(m_window, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    return true;
}

bool ToolTip::AddTool(HWND control) const noexcept {
    if (m_window == nullptr) return false;
    TTTOOLINFOW tool = ToolOf(m_owner, control, L"");
    return SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

void ToolTip::SetText(HWND control, const wchar_t* text) const noexcept {
    if (m_window == nullptr) return;
    TTTOOLINFOW tool = ToolOf(m_owner, control, text != nullptr ? text : L"");
    SendMessageW(m_window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

} // namespace quarrow::win
