#pragma once
// The application's main window: the window that the import workers report
// their end to. The main dialog sets it while it exists; tests set a
// message-only window of their own.

#include <windows.h>

namespace quarrow::win {

// Any thread may set or read it; null means there is none.
void SetMainWindow(HWND window) noexcept;
HWND GetMainWindow() noexcept;

// Posts message with wParam and lParam 0 to the main window as it is at this
// moment. False when there is no main window or the post failed.
bool PostToMainWindow(UINT message) noexcept;

} // namespace quarrow::win
