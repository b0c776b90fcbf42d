#pragma once
// What the screen shows of a window, read from outside as a screenshot is:
// the pixels of its client area as they are on the screen now.

#include <windows.h>

#include <cstddef>
#include <vector>

namespace quarrow::test {

struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels; // row by row, the top row first

    std::size_t Count(COLORREF color) const;
};

// Empty when the screen cannot be read.
ScreenPixels ClientAreaOnScreen(HWND window);

// Bits per pixel of the screen; colours read back match the drawn ones
// exactly from 24 on.
int ScreenBitsPerPixel();

} // namespace quarrow::test
