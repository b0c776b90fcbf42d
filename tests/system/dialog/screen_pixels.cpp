/*
 * Copies a window's client area from the screen into memory and turns it into COLORREF values that
 * Count can compare. The source is the screen's device context, so a window lying on top shows up
 * in the result. The size is set only after the copy succeeds, so a failure at any step leaves an
 * empty ScreenPixels.
 */
#include "screen_pixels.h"

#include <algorithm>

namespace quarrow::test {

std::size_t ScreenPixels::Count(COLORREF color) const {
    return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), color));
}

ScreenPixels ClientAreaOnScreen(HWND window) {
    RECT client{};
    POINT origin{};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return {};
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return {};

    ScreenPixels shot;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory != nullptr && bitmap != nullptr) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY)) {
            // GDI may batch drawing; the flush completes the copy before the bitmap's memory is
            // read directly.
            GdiFlush();
            const auto* quads = static_cast<const RGBQUAD*>(bits);
            shot.width = width;
            shot.height = height;
            shot.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            // Rows of 32-bit pixels have no padding, so one index runs through them all: at width
            // 100, pixel (5, 2) is quads[205].
            for (int i = 0; i < width * height; ++i) {
                shot.pixels.push_back(RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
            }
        }
        // A bitmap cannot be deleted while selected into a device context, so the old one goes
        // back first.
        SelectObject(memory, old);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

int ScreenBitsPerPixel() {
    const HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

} // namespace quarrow::test
