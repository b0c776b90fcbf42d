#include "host_database.h"

#include "game_facts.h"
#include "sqlite_query.h"

namespace quarrow {

std::string AskHostDatabase(PlaceLog& log, const std::string& path, const DatabaseQuestion& question,
                            bool quietWhenMissing) {
    const PlaceCheck file = CheckHostFile(log.Host(), path);
    if (!file.Ok()) {
        if (!quietWhenMissing || file.outcome != PlaceOutcome::Missing) log.Note(path, file);
        return {};
    }
    if (log.SeenBefore(path)) return {};
    if (!SqliteAvailable()) {
        log.Note(path, PlaceOutcome::PassedOver, "this build reads no SQLite");
        return {};
    }
    std::string bytes;
    const PlaceCheck read = log.ReadSettings(path, question.maxBytes, bytes);
    if (!read.Ok()) {
        log.Note(path, read);
        return {};
    }
    const SqliteAnswer answer = QueryFirstText(bytes, question.sql, kGogGameId);
    if (answer.result == SqliteResult::NoRow) {
        log.Note(path, PlaceOutcome::ImageAbsent, question.noRow);
        return {};
    }
    if (answer.result != SqliteResult::Found) {
        log.Note(path, PlaceOutcome::Malformed, std::string("not ") + question.whose + ": " + answer.why);
        return {};
    }
    return answer.value;
}

} // namespace quarrow
