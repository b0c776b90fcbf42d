/*
 * Pads, measures and shortens strings for table columns. Columns and EndThatFits step by UTF-8
 * character, so a cut never falls inside one.
 */
#include "text_columns.h"

namespace quarrow::cli {

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string RightAligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

namespace {

bool StartsCharacter(char byte) {
    // UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

} // namespace

std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (const char byte : text) columns += StartsCharacter(byte) ? 1 : 0;
    return columns;
}

std::string EndThatFits(std::string_view text, std::size_t width) {
    if (Columns(text) <= width) return std::string(text);
    constexpr std::string_view kCut = "...";
    // Too narrow for any of the text: width 2 gives "..".
    if (width <= kCut.size()) return std::string(kCut.substr(0, width));
    std::size_t start = text.size();
    // Width 8 keeps five characters, so "folder/game.iso" becomes "...e.iso".
    for (std::size_t kept = 0; kept < width - kCut.size() && start > 0; ++kept) {
        do --start;
        while (start > 0 && !StartsCharacter(text[start]));
    }
    return std::string(kCut) + std::string(text.substr(start));
}

} // namespace quarrow::cli
