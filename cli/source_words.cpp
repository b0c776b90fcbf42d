#include "source_words.h"

namespace quarrow::cli {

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
