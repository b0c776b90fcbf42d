#pragma once
// An ASCII text widened to UTF-16 at compile time, for the Win32 calls and
// dialog texts that want wide strings with static storage: each such text is
// written once, narrow, and the wide one follows from it.

#include <cstddef>

namespace quarrow {

template <std::size_t N>
struct WideAscii {
    wchar_t text[N];
};

// ASCII only: a byte above 0x7F is part of a UTF-8 sequence, not a character
// of its own, and stops the compile.
template <std::size_t N>
consteval WideAscii<N> WidenAscii(const char (&narrow)[N]) {
    WideAscii<N> wide{};
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<unsigned char>(narrow[i]) > 0x7F) throw "WidenAscii takes ASCII only";
        wide.text[i] = static_cast<wchar_t>(narrow[i]);
    }
    return wide;
}

} // namespace quarrow
