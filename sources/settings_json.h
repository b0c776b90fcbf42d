#pragma once
// The JSON of store clients' settings files, read with the limits a hostile
// home needs: a nesting depth, and paths that hold no NUL.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quarrow {

// The document, or a discarded value when text is not JSON or nests deeper
// than kMaxJsonDepth (tooDeep then says so); never throws.
nlohmann::json ParseSettingsJson(std::string_view text, bool& tooDeep);

// Why a settings file that did not parse is refused: nested too deep, or
// not what it should be ("not Heroic's game settings").
std::string RefusedJsonWords(bool tooDeep, std::string_view notWhat);

enum class JsonPath { Absent, Malformed, Full };
// The full host path ("/...") that value holds. Malformed for a string that
// is relative or holds a NUL, which would name another file than it says.
JsonPath ReadJsonPath(const nlohmann::json& value, std::string& path);

} // namespace quarrow
