/*
 * Turns raw resource bytes into dialog templates, version blocks and string lists. The parsers
 * read front to back through a Cursor whose failure is sticky: after the first overrun, reads give
 * zero or nothing, so a parser can read many fields in a row and ask Failed() once before it
 * returns. Version blocks nest, so their parser calls itself with the parent's end as the limit.
 */
#include "resource_bytes.h"

#include <cstddef>

namespace quarrow::test {
namespace {

// Little-endian reads that turn every overrun into failed() instead of
// reading on.
class Cursor {
public:
    // Needs begin <= end <= bytes.size(), because Take subtracts the position from the end. Only a
    // reference is kept, so bytes must outlive the cursor.
    Cursor(const ResourceBytes& bytes, std::size_t begin, std::size_t end) : m_bytes(bytes), m_at(begin), m_end(end) {}

    bool Failed() const { return m_failed; }
    std::size_t At() const { return m_at; }

    std::uint8_t Byte() { return Take(1) ? m_bytes[m_at - 1] : 0; }
    std::uint16_t Word() {
        if (!Take(2)) return 0;
        // The low byte comes first: bytes 34 12 give 0x1234.
        return static_cast<std::uint16_t>(m_bytes[m_at - 2] | m_bytes[m_at - 1] << 8);
    }
    std::uint32_t DWord() {
        const std::uint32_t low = Word();
        return low | static_cast<std::uint32_t>(Word()) << 16;
    }
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }

    // A NUL-terminated UTF-16 text.
    std::wstring Text() {
        std::wstring text;
        // An overrun makes Word return zero, so text without its NUL ends here too, with the
        // failure set.
        for (std::uint16_t c = Word(); c != 0 && !m_failed; c = Word()) text += static_cast<wchar_t>(c);
        return text;
    }
    NameOrOrdinal Name() {
        NameOrOrdinal name;
        const std::uint16_t first = Word();
        // FFFF 0080 is ordinal 0x80, and a lone zero word leaves both members empty. Otherwise the
        // word just read is already the first character and must go in front of the rest.
        if (first == 0xFFFF) {
            name.ordinal = Word();
        } else if (first != 0) {
            name.text = static_cast<wchar_t>(first) + Text();
        }
        return name;
    }
    ResourceBytes Bytes(std::size_t count) {
        if (!Take(count)) return {};
        return ResourceBytes(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at - count),
                             m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at));
    }
    // Moves on to the next multiple of four from the start of the resource.
    void AlignToDWord() {
        // Position 10 gives 13 & ~3 = 12, while 12 gives 15 & ~3 = 12 and stays.
        const std::size_t aligned = (m_at + 3) & ~std::size_t{3};
        // Padding at the very end of a block may be left out.
        m_at = aligned <= m_end ? aligned : m_end;
    }

private:
    bool Take(std::size_t count) {
        // Comparing with the room left avoids m_at + count, which could wrap. The subtraction
        // holds because m_at never passes m_end.
        if (m_failed || count > m_end - m_at) {
            m_failed = true;
            return false;
        }
        m_at += count;
        return true;
    }

    const ResourceBytes& m_bytes;
    std::size_t m_at;
    std::size_t m_end;
    bool m_failed = false;
};

std::wstring ClassName(const NameOrOrdinal& name) {
    if (!name.ordinal) return name.text;
    switch (*name.ordinal) {
    case 0x80: return L"Button";
    case 0x81: return L"Edit";
    case 0x82: return L"Static";
    case 0x83: return L"ListBox";
    case 0x84: return L"ScrollBar";
    case 0x85: return L"ComboBox";
    // Any other ordinal stays distinct as a decimal number: 0x86 becomes "#134".
    default: return L"#" + std::to_wstring(*name.ordinal);
    }
}

constexpr std::uint32_t kSetFont = 0x40; // DS_SETFONT

// Reads the block at begin, whose own length covers its header, key, value and children. One
// malformed child rejects the whole tree.
std::optional<VersionBlock> ParseBlock(const ResourceBytes& bytes, std::size_t begin, std::size_t end) {
    Cursor header(bytes, begin, end);
    const std::uint16_t length = header.Word();
    // Six bytes are the three header words: length, value length and type. The minimum also makes
    // every child move the loop below forward, so it ends.
    if (header.Failed() || length < 6 || length > end - begin) return std::nullopt;
    const std::size_t blockEnd = begin + length;
    Cursor cursor(bytes, begin + 2, blockEnd);
    VersionBlock block;
    const std::uint16_t valueLength = cursor.Word();
    block.type = cursor.Word();
    block.key = cursor.Text();
    cursor.AlignToDWord();
    // Text values count characters, binary ones bytes.
    block.value = cursor.Bytes(block.type == 1 ? std::size_t{valueLength} * 2 : valueLength);
    cursor.AlignToDWord();
    if (cursor.Failed()) return std::nullopt;
    for (std::size_t at = cursor.At(); at < blockEnd;) {
        std::optional<VersionBlock> child = ParseBlock(bytes, at, blockEnd);
        if (!child) return std::nullopt;
        Cursor childLength(bytes, at, blockEnd);
        // A child's length leaves out the padding behind it, so it is read again and rounded up: a
        // child at 40 with length 30 puts the next at 72. After the last child this may pass
        // blockEnd, which also ends the loop.
        at = (at + childLength.Word() + 3) & ~std::size_t{3};
        block.children.push_back(std::move(*child));
    }
    return block;
}

} // namespace

std::optional<DialogTemplate> ParseDialogTemplateEx(const ResourceBytes& bytes) {
    Cursor cursor(bytes, 0, bytes.size());
    DialogTemplate dialog;
    dialog.version = cursor.Word();
    dialog.signature = cursor.Word();
    // Input too short for these two words fails here as well, since a failed read gives zero.
    if (dialog.version != 1 || dialog.signature != 0xFFFF) return std::nullopt;
    dialog.helpId = cursor.DWord();
    dialog.exStyle = cursor.DWord();
    dialog.style = cursor.DWord();
    const std::uint16_t itemCount = cursor.Word();
    dialog.x = cursor.Short();
    dialog.y = cursor.Short();
    dialog.cx = cursor.Short();
    dialog.cy = cursor.Short();
    dialog.menu = cursor.Name();
    dialog.windowClass = cursor.Name();
    dialog.title = cursor.Text();
    // Without this style bit the font fields are absent, and reading them would shift every item.
    if (dialog.style & kSetFont) {
        dialog.pointSize = cursor.Word();
        dialog.weight = cursor.Word();
        dialog.italic = cursor.Byte();
        dialog.charset = cursor.Byte();
        dialog.typeface = cursor.Text();
    }
    // Stopping at the first failure keeps a false count from adding thousands of zeroed items.
    for (std::uint16_t i = 0; i < itemCount && !cursor.Failed(); ++i) {
        cursor.AlignToDWord();
        DialogItem item;
        item.helpId = cursor.DWord();
        item.exStyle = cursor.DWord();
        item.style = cursor.DWord();
        item.x = cursor.Short();
        item.y = cursor.Short();
        item.cx = cursor.Short();
        item.cy = cursor.Short();
        item.id = static_cast<std::int32_t>(cursor.DWord());
        item.windowClass = ClassName(cursor.Name());
        item.text = cursor.Name();
        item.extraCount = cursor.Word();
        // Creation data is skipped, but its length must still fit in the resource.
        cursor.Bytes(item.extraCount);
        dialog.items.push_back(std::move(item));
    }
    if (cursor.Failed()) return std::nullopt;
    return dialog;
}

const VersionBlock* VersionBlock::Child(const std::wstring& childKey) const {
    for (const VersionBlock& child : children) {
        // The pointer leads into children, so it lasts only while this block lives and its
        // children stay unchanged.
        if (child.key == childKey) return &child;
    }
    return nullptr;
}

std::wstring VersionBlock::Text() const {
    std::wstring text;
    // Needs two bytes per step, so an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const auto c = static_cast<wchar_t>(value[i] | value[i + 1] << 8);
        if (c == 0) break;
        text += c;
    }
    return text;
}

std::optional<VersionBlock> ParseVersionBlock(const ResourceBytes& bytes) {
    return ParseBlock(bytes, 0, bytes.size());
}

std::optional<std::vector<std::wstring>> ParseStringBlock(const ResourceBytes& bytes) {
    Cursor cursor(bytes, 0, bytes.size());
    std::vector<std::wstring> strings;
    for (int i = 0; i < 16; ++i) {
        // Each string is a length and that many characters with no NUL; an unused slot is a zero
        // length and comes back as an empty string.
        const std::uint16_t length = cursor.Word();
        std::wstring text;
        for (std::uint16_t c = 0; c < length; ++c) text += static_cast<wchar_t>(cursor.Word());
        strings.push_back(std::move(text));
    }
    if (cursor.Failed()) return std::nullopt;
    return strings;
}

} // namespace quarrow::test
