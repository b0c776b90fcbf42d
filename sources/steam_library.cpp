#include "steam_library.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ascii_case.h"
#include "game_facts.h"
#include "native_file.h"

namespace quarrow {
namespace {

// libraryfolders.vdf is a few hundred bytes; anything past this is not one.
constexpr std::size_t kMaxVdfBytes = 1024 * 1024;

enum class Token { Text, Open, Close, End };

// Splits Valve's KeyValues text into quoted or bare strings and braces.
class VdfTokens {
public:
    explicit VdfTokens(std::string_view text) : m_text(text) {}

    Token Next(std::string& text) {
        text.clear();
        for (;;) {
            SkipSpace();
            if (m_pos >= m_text.size()) return Token::End;
            if (m_text.compare(m_pos, 2, "//") != 0) break;
            const std::size_t lineEnd = m_text.find('\n', m_pos);
            m_pos = lineEnd == std::string_view::npos ? m_text.size() : lineEnd + 1;
        }
        const char c = m_text[m_pos];
        if (c == '{' || c == '}') {
            ++m_pos;
            return c == '{' ? Token::Open : Token::Close;
        }
        if (c == '"') return Quoted(text);
        while (m_pos < m_text.size() && !IsSpace(m_text[m_pos]) && m_text[m_pos] != '"' && m_text[m_pos] != '{' &&
               m_text[m_pos] != '}') {
            text.push_back(m_text[m_pos++]);
        }
        return Token::Text;
    }

    // A quoted string ran to the end of the text.
    bool Broken() const { return m_broken; }

private:
    static bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

    void SkipSpace() {
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos])) ++m_pos;
    }

    // A string in quotes; one that runs to the end of the text is dropped.
    Token Quoted(std::string& text) {
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') return Token::Text;
            if (c == '\\' && m_pos < m_text.size() && (m_text[m_pos] == '\\' || m_text[m_pos] == '"')) {
                text.push_back(m_text[m_pos++]);
                continue;
            }
            text.push_back(c);
        }
        text.clear();
        m_broken = true;
        return Token::End;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_broken = false;
};

bool IsNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(NativePath(path), error);
}

bool ReadVdf(const std::string& path, std::string& text) {
    return ReadSmallFile(path, kMaxVdfBytes, text).result == SmallFileResult::Read;
}

std::string WithoutTrailingSeparators(std::string folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == kPathSeparator)) folder.pop_back();
    return folder;
}

} // namespace

std::vector<std::string> ParseSteamLibraryFolders(std::string_view vdfText) {
    bool whole = false;
    return ParseSteamLibraryFolders(vdfText, whole);
}

std::vector<std::string> ParseSteamLibraryFolders(std::string_view vdfText, bool& whole) {
    std::vector<std::string> folders;
    bool sawList = false;
    bool strayClose = false;
    bool nulInPath = false;
    VdfTokens tokens(vdfText);
    std::size_t depth = 0;
    std::string outerName; // the block at depth 1, "libraryfolders" when it is the list
    std::string entryName; // the block at depth 2, a number in the current layout
    std::string key;
    bool haveKey = false;
    std::string text;
    for (Token token = tokens.Next(text); token != Token::End; token = tokens.Next(text)) {
        if (token == Token::Open) {
            ++depth;
            if (depth == 1) {
                outerName = haveKey ? key : std::string();
                sawList = sawList || EqualsIgnoringAsciiCase(outerName, "libraryfolders");
            }
            if (depth == 2) entryName = haveKey ? key : std::string();
            haveKey = false;
            continue;
        }
        if (token == Token::Close) {
            if (depth > 0) {
                --depth;
            } else {
                strayClose = true; // a stray brace closes nothing
            }
            haveKey = false;
            continue;
        }
        if (!haveKey) {
            key = std::move(text);
            haveKey = true;
            continue;
        }
        haveKey = false;
        if (depth == 0 || !EqualsIgnoringAsciiCase(outerName, "libraryfolders") || text.empty()) continue;
        const bool olderLayout = depth == 1 && IsNumber(key);
        const bool currentLayout = depth == 2 && IsNumber(entryName) && EqualsIgnoringAsciiCase(key, "path");
        if (!olderLayout && !currentLayout) continue;
        // A NUL would end the path where the system reads it: another folder.
        if (text.find('\0') != std::string::npos) {
            nulInPath = true;
            continue;
        }
        folders.push_back(text);
    }
    whole = sawList && depth == 0 && !strayClose && !tokens.Broken() && !nulInPath;
    return folders;
}

std::string SteamImagePathIn(const std::string& folder) {
    std::string path = WithoutTrailingSeparators(folder);
    for (const char* part : {"steamapps", "common", kSteamGameFolder, kImageName}) {
        path.push_back(kPathSeparator);
        path.append(part);
    }
    return path;
}

std::string FindSteamImage(const std::string& steamPath) {
    const std::string image = SteamImagePathIn(steamPath);
    if (steamPath.empty() || IsFile(image)) return image;

    std::string vdf;
    const std::string vdfPath =
        WithoutTrailingSeparators(steamPath) + kPathSeparator + "steamapps" + kPathSeparator + "libraryfolders.vdf";
    if (!ReadVdf(vdfPath, vdf)) return image;
    for (std::string folder : ParseSteamLibraryFolders(vdf)) {
        if (kPathSeparator != '/') std::replace(folder.begin(), folder.end(), '/', kPathSeparator);
        const std::string candidate = SteamImagePathIn(folder);
        if (IsFile(candidate)) return candidate;
    }
    return image;
}

} // namespace quarrow
