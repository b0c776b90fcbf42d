#pragma once
// Wine keeps a prefix's registry in text files (system.reg for
// HKEY_LOCAL_MACHINE). Reading one value from that text, so a prefix can be
// searched without running Wine.

#include <string>
#include <string_view>

namespace quarrow {

enum class RegistryTextResult {
    Found,     // value holds the text
    NoValue,   // the key or the string value is not there
    Malformed, // not Wine's registry text, or the value's text is broken
};

// The string value valueName of the key keyPath (relative to the file's
// root, backslashes between levels), both matched without regard to ASCII
// letter case. The value comes out in UTF-8 with Wine's escapes undone.
// A later key of the same name wins, as when Wine loads the file.
RegistryTextResult ReadWineRegistryString(std::string_view text, std::string_view keyPath,
                                          std::string_view valueName, std::string& value);

// Undoes Wine's escapes in the text between the quotes: \\ \" \a \b \e \f
// \n \r \t \v, \x with one to four hex digits and \ with one to three octal
// digits (UTF-16 code units, surrogate pairs joined). Other bytes are kept
// as they are. False on a lone surrogate or a NUL.
bool UnescapeWineString(std::string_view escaped, std::string& utf8);

} // namespace quarrow
