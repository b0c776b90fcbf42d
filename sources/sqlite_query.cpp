#include "sqlite_query.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace quarrow {
namespace {

// A table scan of a few thousand games takes well under a million steps;
// a hostile schema (a view over a recursive query) is stopped here.
constexpr int kStepsPerCheck = 10000;
constexpr int kMaxChecks = 1000;
// A path is never longer.
constexpr int kMaxValueBytes = 64 * 1024;

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

int CountSteps(void* checks) {
    return ++*static_cast<int*>(checks) > kMaxChecks ? 1 : 0;
}

SqliteAnswer Refused(sqlite3* db) {
    return {SqliteResult::Malformed, {}, db ? sqlite3_errmsg(db) : "out of memory"};
}

} // namespace

bool SqliteAvailable() {
    return true;
}

SqliteAnswer QueryFirstText(std::string_view database, const char* sql, std::string_view parameter) {
    sqlite3* opened = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX;
    const int openResult = sqlite3_open_v2(":memory:", &opened, flags, nullptr);
    const std::unique_ptr<sqlite3, Closer> db(opened);
    if (openResult != SQLITE_OK) return Refused(opened);
    // Nothing the file's schema names is trusted to run, nor may it be changed.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);

    // SQLite owns a copy, freed with the connection.
    const auto size = static_cast<sqlite3_int64>(database.size());
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(database.empty() ? 1 : database.size()));
    if (!bytes) return Refused(nullptr);
    if (!database.empty()) std::memcpy(bytes, database.data(), database.size());
    // A database in WAL mode (bytes 18 and 19 of the header are 2) cannot be
    // opened in memory; read as a rollback one it gives what was last
    // checkpointed into the file, as any reader that ignores the -wal file does.
    constexpr std::string_view kHeader("SQLite format 3\0", 16);
    if (database.size() >= 100 && database.substr(0, kHeader.size()) == kHeader && bytes[18] == 2 && bytes[19] == 2) {
        bytes[18] = 1;
        bytes[19] = 1;
    }
    if (sqlite3_deserialize(db.get(), "main", bytes, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        return Refused(db.get());
    }
    int checks = 0;
    sqlite3_progress_handler(db.get(), kStepsPerCheck, CountSteps, &checks);

    sqlite3_stmt* prepared = nullptr;
    const int prepareResult = sqlite3_prepare_v2(db.get(), sql, -1, &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, Closer> statement(prepared);
    if (prepareResult != SQLITE_OK) return Refused(db.get());
    if (sqlite3_bind_text(statement.get(), 1, parameter.data(), static_cast<int>(parameter.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        return Refused(db.get());
    }
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) return {SqliteResult::NoRow, {}, {}};
    if (step != SQLITE_ROW) {
        SqliteAnswer refused = Refused(db.get());
        if (checks > kMaxChecks) refused.why = "more work than reading it takes";
        return refused;
    }
    const unsigned char* text = sqlite3_column_text(statement.get(), 0);
    if (!text) return {SqliteResult::NoRow, {}, {}};
    const int length = sqlite3_column_bytes(statement.get(), 0);
    std::string value(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    // A NUL would end the path where the system reads it: another file.
    if (value.find('\0') != std::string::npos) return {SqliteResult::Malformed, {}, "a value holding a NUL"};
    return {SqliteResult::Found, std::move(value), {}};
}

} // namespace quarrow
