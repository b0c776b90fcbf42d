#include "source_words.h"

#include <algorithm>
#include <vector>

#include "ascii_case.h"

namespace quarrow::cli {
namespace {

// Letters inserted, removed, changed or swapped with their neighbour to
// turn a into b, case aside (as git weighs a mistyped command).
std::size_t EditDistance(std::string_view a, std::string_view b) {
    const auto same = [](char x, char y) { return LowerAscii(x) == LowerAscii(y); };
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

std::optional<SourceId> SourceOfWord(std::string_view word) {
    for (const SourceId id : kAllSources) {
        if (EqualsIgnoringAsciiCase(word, SourceKeyword(id))) return id;
    }
    return std::nullopt;
}

std::string NearestSourceWord(std::string_view word) {
    // Past a few letters, or with a path's punctuation, it was meant as a path.
    if (word.empty() || word.size() > 8 || word.find_first_of("/\\.:") != std::string_view::npos) return {};
    std::string nearest;
    std::size_t best = 0;
    for (const SourceId id : kAllSources) {
        const std::string_view keyword = SourceKeyword(id);
        const std::size_t distance = EditDistance(word, keyword);
        // At most two edits, and at most half the longer word changed.
        if (distance == 0 || distance > 2 || distance * 2 > std::max(word.size(), keyword.size())) continue;
        if (nearest.empty() || distance < best) {
            nearest = keyword;
            best = distance;
        }
    }
    return nearest;
}

const char* SourceKeyword(SourceId source) {
    switch (source) {
    case SourceId::Gog: return "gog";
    case SourceId::Steam: return "steam";
    case SourceId::Disc: break;
    }
    return "cd";
}

const char* SourceTitle(SourceId source) {
    switch (source) {
    case SourceId::Gog: return "GOG";
    case SourceId::Steam: return "Steam";
    case SourceId::Disc: break;
    }
    return "CD";
}

const char* SourceState(const SourceReport& report) {
    return report.Found() ? kSourceReadyWords : kSourceNotFoundWords;
}

const char* SourceStateToken(const SourceReport& report) {
    return report.Found() ? "ready" : "notFound";
}

const char* OutcomeWords(PlaceOutcome outcome) {
    switch (outcome) {
    case PlaceOutcome::Found: return "found";
    case PlaceOutcome::Followed: return "read";
    case PlaceOutcome::Missing: return "missing";
    case PlaceOutcome::Malformed: return "malformed";
    case PlaceOutcome::ImageAbsent: return "absent";
    case PlaceOutcome::Unreadable: return "unreadable";
    case PlaceOutcome::PassedOver: return "passed over";
    case PlaceOutcome::SameAsEarlier: break;
    }
    return "same as earlier";
}

} // namespace quarrow::cli
