#include "status_command.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

#include "command_output.h"
#include "native_file.h"
#include "shown_text.h"
#include "source_words.h"
#include "text_columns.h"

namespace quarrow::cli {
namespace {

namespace fs = std::filesystem;

// The destination as the user can find it again: absolute, without "/.".
std::string ShownPath(const std::string& destination) {
    std::error_code error;
    fs::path absolute = fs::absolute(NativePath(destination), error);
    if (error) return destination;
    absolute = absolute.lexically_normal();
    if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
    std::string shown;
    return Utf8FromNative(absolute, shown) ? shown : destination;
}

// An argument as a shell takes it back: quoted where it holds anything but
// plain letters, digits and a few marks.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_-.,/:@%+=~\\") == std::string::npos;
    if (plain) return word;
#ifdef _WIN32
    return "\"" + word + "\"";
#else
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

const char* SourceNoun(SourceId source) {
    switch (source) {
    case SourceId::Gog: return "the GOG image";
    case SourceId::Steam: return "the Steam image";
    case SourceId::Disc: break;
    }
    return "the disc";
}

bool Compared(const DestinationCheck& check) {
    return check.state == DestinationState::Complete || check.state == DestinationState::Incomplete;
}

const char* DestinationWords(const DestinationCheck& check) {
    switch (check.state) {
    case DestinationState::NotAFolder: return "Not a folder";
    case DestinationState::Empty: return "No DATA or FMV";
    case DestinationState::Link: return "Holds a link";
    case DestinationState::NotCompared: return "Not compared";
    case DestinationState::Complete: return "Complete";
    case DestinationState::Incomplete: break;
    }
    return "Incomplete";
}

// The same state as a script reads it: a token that stays when the words change.
const char* DestinationToken(const DestinationCheck& check) {
    switch (check.state) {
    case DestinationState::NotAFolder: return "notAFolder";
    case DestinationState::Empty: return "noData";
    case DestinationState::Link: return "link";
    case DestinationState::NotCompared: return "notCompared";
    case DestinationState::Complete: return "complete";
    case DestinationState::Incomplete: break;
    }
    return "incomplete";
}

// The install that would fill the destination; empty when there is nothing
// to fill or nothing to fill it from.
std::string InstallCommand(const DestinationReport& destination) {
    const DestinationCheck& check = destination.check;
    const bool fills = check.state == DestinationState::Empty || check.state == DestinationState::Incomplete;
    if (!fills || !check.firstSource) return {};
    std::string command = std::string(kProgramName) + " install " + SourceKeyword(*check.firstSource);
    if (!destination.destOption.empty()) command += " --dest " + ShellWord(destination.destOption);
    return command;
}

std::string Count(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One line on what the state means.
std::string Detail(const DestinationCheck& check) {
    switch (check.state) {
    case DestinationState::NotAFolder: return "it cannot be read as a folder: " + check.notAFolder;
    case DestinationState::Empty:
        return check.firstSource ? "" : "no source was found to import them from";
    case DestinationState::Link:
        return check.link + " is a link, which quarrow does not look through: put the folder itself in its place";
    case DestinationState::NotCompared:
        if (!check.firstSource) return "no source was found to compare it with";
        return std::string(SourceNoun(*check.firstSource)) + " cannot be listed: " +
               ExtractResultMessage(check.listing);
    case DestinationState::Complete:
        return "all " + Count(check.files, "file", "files") + ", of the sizes " + SourceNoun(*check.firstSource) +
               " lists";
    case DestinationState::Incomplete: break;
    }
    std::string text;
    if (!check.missing.empty()) {
        text = std::to_string(check.missing.size()) + " of " + Count(check.files, "file", "files") + " missing";
    }
    if (!check.differing.empty()) {
        if (!text.empty()) text += ", ";
        text += Count(check.differing.size(), "file differs", "files differ") + " in size";
    }
    return text + ", against " + SourceNoun(*check.firstSource);
}

} // namespace

std::string StatusText(const std::vector<SourceReport>& reports, const DestinationReport& destination, bool verbose) {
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

    const DestinationCheck& check = destination.check;
    text += Padded(Padded("Folder", 7) + DestinationWords(check), 7 + 17) + Shown(destination.path) + "\n";
    const std::string detail = Detail(check);
    if (!detail.empty()) text += "       " + Shown(detail) + "\n";
    if (Compared(check) && check.listing != ExtractOk) {
        text += "       (the listing is incomplete: " + std::string(ExtractResultMessage(check.listing)) + ")\n";
    }
    const std::string install = InstallCommand(destination);
    if (!install.empty()) {
        text += std::string("       ") +
                (check.state == DestinationState::Empty ? "to put them there, run: " : "to complete it, run: ") +
                Shown(install) + "\n";
    }
    if (verbose) {
        for (const std::string& path : check.missing) text += "       " + Padded("missing", 17) + Shown(path) + "\n";
        for (const DifferingFile& file : check.differing) {
            text += "       " + Padded("differs in size", 17) + Shown(file.path) + " (" + std::to_string(file.size) +
                    " bytes, " + std::to_string(file.listed) + " listed)\n";
        }
    }
    return text;
}

std::string StatusJson(const std::vector<SourceReport>& reports, const DestinationReport& destination, bool verbose) {
    using Json = nlohmann::ordered_json;
    Json sources = Json::array();
    for (const SourceReport& report : reports) {
        Json source = {
            {"source", SourceKeyword(report.source)},
            {"state", SourceStateToken(report)},
            {"stateText", SourceState(report)},
            {"found", report.Found()},
            {"path", report.Found() ? Json(report.path) : Json(nullptr)},
        };
        if (verbose) {
            Json searched = Json::array();
            for (const SearchedPlace& place : report.searched) {
                searched.push_back(
                    {{"place", place.place}, {"outcome", OutcomeWords(place.outcome)}, {"detail", place.detail}});
            }
            source["searched"] = std::move(searched);
        }
        sources.push_back(std::move(source));
    }

    // Counts only where a comparison was made; null otherwise.
    const DestinationCheck& check = destination.check;
    const bool compared = Compared(check);
    const std::string install = InstallCommand(destination);
    Json folder = {
        {"path", destination.path},
        {"state", DestinationToken(check)},
        {"stateText", DestinationWords(check)},
        {"comparedWith", compared ? Json(SourceKeyword(*check.firstSource)) : Json(nullptr)},
        {"files", compared ? Json(check.files) : Json(nullptr)},
        {"missing", compared ? Json(check.missing.size()) : Json(nullptr)},
        {"differ", compared ? Json(check.differing.size()) : Json(nullptr)},
        {"install", install.empty() ? Json(nullptr) : Json(install)},
        {"link", check.state == DestinationState::Link ? Json(check.link) : Json(nullptr)},
        {"detail", Detail(check)},
    };
    if (verbose) {
        folder["missingFiles"] = check.missing;
        Json differing = Json::array();
        for (const DifferingFile& file : check.differing) {
            differing.push_back({{"path", file.path}, {"size", file.size}, {"listed", file.listed}});
        }
        folder["differingFiles"] = std::move(differing);
    }

    // A path need not be UTF-8 on Linux; such bytes become U+FFFD instead of
    // ending the program. Keys keep the order written here.
    return Json{{"sources", std::move(sources)}, {"destination", std::move(folder)}}.dump(
               2, ' ', false, Json::error_handler_t::replace) +
           "\n";
}

int RunStatus(const Command& command) {
    const std::string folder = command.destination.empty() ? "." : command.destination;
    const std::unique_ptr<SourceFinder> finder = MakePlatformSourceFinder(folder);
    std::vector<SourceReport> reports;
    for (const SourceId source : kAllSources) reports.push_back(finder->Find(source));
    DestinationReport destination{ShownPath(folder), command.destination, CheckDestination(folder, reports)};
    const DestinationCheck& check = destination.check;
    const std::string text = command.json ? StatusJson(reports, destination, command.verbose)
                                          : StatusText(reports, destination, command.verbose);
    Output& output = Output::Program();
    if (command.json) {
        output.Document(text);
    } else {
        output.Lines(text);
    }
    // --check: the exit status says whether the folder is complete.
    return command.check && check.state != DestinationState::Complete ? 1 : 0;
}

} // namespace quarrow::cli
