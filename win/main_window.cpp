#include "main_window.h"

#include <atomic>

namespace quarrow::win {
namespace {

std::atomic<HWND> g_mainWindow{nullptr};

} // namespace

void SetMainWindow(HWND window) noexcept {
    g_mainWindow.store(window);
}

HWND GetMainWindow() noexcept {
    return g_mainWindow.load();
}

bool PostToMainWindow(UINT message) noexcept {
    const HWND window = GetMainWindow();
    return window != nullptr && PostMessageW(window, message, 0, 0) != FALSE;
}

} // namespace quarrow::win
