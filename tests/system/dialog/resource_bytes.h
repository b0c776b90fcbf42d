#pragma once
// Reads the binary resource formats of a Windows program: extended dialog
// templates and version blocks, as the resource compiler lays them out.
// Every read is bounds-checked; a resource that ends early or overruns its
// own lengths is reported as not complete instead of read past its end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::test {

using ResourceBytes = std::vector<std::uint8_t>;

// A name in a template: an ordinal (0xFFFF then a number) or a text.
struct NameOrOrdinal {
    std::optional<std::uint16_t> ordinal;
    std::wstring text;

    bool operator==(const NameOrOrdinal&) const = default;
};

struct DialogItem {
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::int32_t id = 0;
    // Predefined classes by their names ("Button", "Edit", "Static"), so a
    // class given by ordinal and one given by name compare alike.
    std::wstring windowClass;
    NameOrOrdinal text;
    std::uint16_t extraCount = 0;
};

struct DialogTemplate {
    std::uint16_t version = 0;
    std::uint16_t signature = 0;
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    std::wstring title;
    // Present when the style has DS_SETFONT.
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t charset = 0;
    std::wstring typeface;
    std::vector<DialogItem> items;
};

// Empty when bytes are not a whole extended template (DLGTEMPLATEEX).
std::optional<DialogTemplate> ParseDialogTemplateEx(const ResourceBytes& bytes);

// One block of a version resource with the blocks inside it.
struct VersionBlock {
    std::wstring key;
    std::uint16_t type = 0; // 1 text, 0 binary
    ResourceBytes value;
    std::vector<VersionBlock> children;

    const VersionBlock* Child(const std::wstring& childKey) const;
    // The value as text, without its terminating NUL.
    std::wstring Text() const;
};

// Empty when bytes are not a whole version resource.
std::optional<VersionBlock> ParseVersionBlock(const ResourceBytes& bytes);

// The sixteen strings of one string-table block.
std::optional<std::vector<std::wstring>> ParseStringBlock(const ResourceBytes& bytes);

} // namespace quarrow::test
