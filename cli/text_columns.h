#pragma once
// The columns of the command line's tables: text padded with spaces, so that
// the next column starts at the same place on every row. Text longer than
// the width is kept whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace quarrow::cli {

// text, then spaces up to width: a column read from the left.
std::string Padded(std::string text, std::size_t width);

// Spaces up to width, then text: a column of numbers.
std::string RightAligned(std::string text, std::size_t width);

// The columns text takes on a terminal: one for each UTF-8 character.
std::size_t Columns(std::string_view text);

// text whole when it fits in width columns; else "..." and as much of its
// end as fits (a path's file name is at its end).
std::string EndThatFits(std::string_view text, std::size_t width);

} // namespace quarrow::cli
