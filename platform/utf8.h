#pragma once
// UTF-8 inside the program, UTF-16 only at the edges that need it.

#include <string>
#include <string_view>

namespace quarrow {

// Never fails: a byte that is not part of a valid UTF-8 sequence stands for
// the character of the same number (Latin-1), so identifier bytes from a disc
// still name a file.
std::wstring WideFromUtf8(std::string_view text);

// Fails (false) on a lone surrogate, which no UTF-8 text can hold.
bool Utf8FromWide(std::wstring_view text, std::string& out);

} // namespace quarrow
