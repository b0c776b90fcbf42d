#include "shown_text.h"

#include <cstdio>

namespace quarrow::cli {

namespace {

std::string Escaped(std::string_view text, bool keepNewlines) {
    std::string shown;
    shown.reserve(text.size());
    char escaped[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' && keepNewlines) {
            shown += '\n';
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // Some terminals take U+009B as the start of an escape sequence.
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(text[++i]));
            shown += escaped;
        } else {
            shown.push_back(static_cast<char>(byte));
        }
    }
    return shown;
}

} // namespace

std::string Shown(std::string_view text) {
    return Escaped(text, false);
}

std::string ShownLines(std::string_view text) {
    return Escaped(text, true);
}

} // namespace quarrow::cli
