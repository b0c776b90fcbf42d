#include "wine_registry_text.h"

#include <optional>

#include "ascii_case.h"
#include "text_lines.h"
#include "utf8.h"

namespace quarrow {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One character given as UTF-16: a unit, or the two of a surrogate pair.
void AppendUtf8(std::string& out, const std::wstring& units) {
    std::string character;
    Utf8FromWide(units, character);
    out += character;
}

// UTF-16 code units joined into UTF-8, surrogate pairs included.
class Utf16Joiner {
public:
    explicit Utf16Joiner(std::string& out) : m_out(out) {}

    bool Unit(char32_t unit) {
        if (unit == 0) return false;
        if (unit >= 0xD800 && unit < 0xDC00) {
            if (m_high != 0) return false;
            m_high = unit;
            return true;
        }
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (m_high == 0) return false;
            AppendUtf8(m_out, {static_cast<wchar_t>(m_high), static_cast<wchar_t>(unit)});
            m_high = 0;
            return true;
        }
        if (m_high != 0) return false;
        AppendUtf8(m_out, {static_cast<wchar_t>(unit)});
        return true;
    }
    // A raw byte of the file; Wine writes none above ASCII, kept as it is.
    // A NUL would end the path where the system reads it.
    bool Byte(char c) {
        if (m_high != 0 || c == '\0') return false;
        m_out.push_back(c);
        return true;
    }
    bool Complete() const { return m_high == 0; }

private:
    std::string& m_out;
    char32_t m_high = 0;
};

std::optional<char> ControlEscape(char c) {
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'e': return '\x1b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return std::nullopt;
    }
}

// The text between a quote at text[start] and the next quote not escaped;
// npos when it does not end on this line.
std::size_t ClosingQuote(std::string_view line, std::size_t start) {
    for (std::size_t i = start + 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            return i;
        }
    }
    return std::string_view::npos;
}

// The key name of a line "[Software\\GOG.com\\Games\\1] 1700000000",
// escapes undone; nullopt when the line is not a key or the name is broken.
std::optional<std::string> KeyName(std::string_view line) {
    if (line.empty() || line.front() != '[') return std::nullopt;
    // Inside the brackets "]" is written escaped, so the first bare one ends the name.
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == ']') {
            std::string name;
            if (!UnescapeWineString(line.substr(1, i - 1), name)) return std::nullopt;
            return name;
        }
    }
    return std::nullopt;
}

} // namespace

bool UnescapeWineString(std::string_view escaped, std::string& utf8) {
    utf8.clear();
    Utf16Joiner joiner(utf8);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c != '\\') {
            if (!joiner.Byte(c)) return false;
            continue;
        }
        if (++i == escaped.size()) return false; // a backslash at the very end escapes nothing
        const char next = escaped[i];
        if (next == 'x') {
            char32_t unit = 0;
            std::size_t digits = 0;
            while (digits < 4 && i + 1 < escaped.size() && HexValue(escaped[i + 1]) >= 0) {
                unit = unit * 16 + static_cast<char32_t>(HexValue(escaped[++i]));
                ++digits;
            }
            if (digits == 0 || !joiner.Unit(unit)) return false;
        } else if (next >= '0' && next <= '7') {
            char32_t unit = static_cast<char32_t>(next - '0');
            for (int digits = 1; digits < 3 && i + 1 < escaped.size() && escaped[i + 1] >= '0' && escaped[i + 1] <= '7';
                 ++digits) {
                unit = unit * 8 + static_cast<char32_t>(escaped[++i] - '0');
            }
            if (!joiner.Unit(unit)) return false;
        } else if (const std::optional<char> control = ControlEscape(next)) {
            if (!joiner.Byte(*control)) return false;
        } else if (!joiner.Byte(next)) { // \\, \" and any other character stand for themselves
            return false;
        }
    }
    return joiner.Complete();
}

RegistryTextResult ReadWineRegistryString(std::string_view text, std::string_view keyPath, std::string_view valueName,
                                          std::string& value) {
    value.clear();
    if (text.substr(0, kHeader.size()) != kHeader) return RegistryTextResult::Malformed;
    RegistryTextResult result = RegistryTextResult::NoValue;
    bool inKey = false;
    std::size_t lineStart = 0;
    std::string_view line;
    while (NextLine(text, lineStart, line)) {
        if (!line.empty() && line.front() == '[') {
            const std::optional<std::string> name = KeyName(line);
            inKey = name && EqualsIgnoringAsciiCase(*name, keyPath);
            if (inKey) { // a key written again replaces the one before
                result = RegistryTextResult::NoValue;
                value.clear();
            }
            continue;
        }
        if (!inKey || line.empty() || line.front() != '"') continue;
        const std::size_t nameEnd = ClosingQuote(line, 0);
        if (nameEnd == std::string_view::npos) continue;
        std::string name;
        if (!UnescapeWineString(line.substr(1, nameEnd - 1), name) || !EqualsIgnoringAsciiCase(name, valueName)) {
            continue;
        }

        // "name"="text" for REG_SZ, "name"=str(2):"text" for REG_EXPAND_SZ.
        std::string_view data = line.substr(nameEnd + 1);
        if (data.substr(0, 1) != "=") return RegistryTextResult::Malformed;
        data.remove_prefix(1);
        if (data.substr(0, 7) == "str(2):") data.remove_prefix(7);
        if (data.empty() || data.front() != '"') {
            result = RegistryTextResult::NoValue; // another type: no text to read
            value.clear();
            continue;
        }
        const std::size_t dataEnd = ClosingQuote(data, 0);
        if (dataEnd == std::string_view::npos || !UnescapeWineString(data.substr(1, dataEnd - 1), value)) {
            value.clear();
            return RegistryTextResult::Malformed;
        }
        result = RegistryTextResult::Found;
    }
    return result;
}

} // namespace quarrow
