#include "status_command.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "shown_text.h"
#include "source_words.h"

namespace quarrow::cli {
namespace {

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

} // namespace

std::string StatusText(const std::vector<SourceReport>& reports, bool verbose) {
    std::string text;
    for (const SourceReport& report : reports) {
        std::string row = Padded(SourceTitle(report.source), 7) + SourceState(report);
        if (report.Found()) row = Padded(row, 7 + 17) + Shown(report.path);
        text += row + "\n";
        if (!verbose) continue;
        for (const SearchedPlace& place : report.searched) {
            std::string line = "       " + Padded(OutcomeWords(place.outcome), 17) + Shown(place.place);
            if (!place.detail.empty()) line += " (" + Shown(place.detail) + ")";
            text += line + "\n";
        }
    }
    return text;
}

std::string StatusJson(const std::vector<SourceReport>& reports, bool verbose) {
    nlohmann::ordered_json sources = nlohmann::ordered_json::array();
    for (const SourceReport& report : reports) {
        nlohmann::ordered_json source = {
            {"source", SourceKeyword(report.source)},
            {"state", SourceState(report)},
            {"found", report.Found()},
            {"path", report.path},
        };
        if (verbose) {
            nlohmann::ordered_json searched = nlohmann::ordered_json::array();
            for (const SearchedPlace& place : report.searched) {
                searched.push_back(
                    {{"place", place.place}, {"outcome", OutcomeWords(place.outcome)}, {"detail", place.detail}});
            }
            source["searched"] = std::move(searched);
        }
        sources.push_back(std::move(source));
    }
    // A path need not be UTF-8 on Linux; such bytes become U+FFFD instead of
    // ending the program. Keys keep the order written here.
    return nlohmann::ordered_json{{"sources", std::move(sources)}}.dump(
               2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
           "\n";
}

int RunStatus(const Command& command) {
    const std::unique_ptr<SourceFinder> finder = MakePlatformSourceFinder();
    std::vector<SourceReport> reports;
    for (const SourceId source : kAllSources) reports.push_back(finder->Find(source));
    const std::string text = command.json ? StatusJson(reports, command.verbose) : StatusText(reports, command.verbose);
    WriteText(stdout, text);
    return 0;
}

} // namespace quarrow::cli
