#pragma once
// How the command line names the sources and what it found, in the words
// the dialog uses for a row's state.

#include <optional>
#include <string>
#include <string_view>

#include "sources.h"

namespace quarrow::cli {

// "gog", "steam", "cd": the words of `quarrow install`.
const char* SourceKeyword(SourceId source);
// The source a word names, in any letter case ("GOG", "Steam").
std::optional<SourceId> SourceOfWord(std::string_view word);
// The source word a short near miss was meant as ("gg" gives "gog"), by
// edit distance; empty when word is no near miss of one.
std::string NearestSourceWord(std::string_view word);
// "GOG", "Steam", "CD", as the dialog's rows are labelled.
const char* SourceTitle(SourceId source);
// "Ready to import" or "Not found".
const char* SourceState(const SourceReport& report);
// The same as a script reads it: "ready" or "notFound".
const char* SourceStateToken(const SourceReport& report);
// One word or two for a place looked at ("missing", "same as earlier").
const char* OutcomeWords(PlaceOutcome outcome);

} // namespace quarrow::cli
