#pragma once
// One text value from an SQLite database whose whole file has been read into
// memory. SQLite is handed bytes, never a path: it takes no lock, reads no
// journal and cannot be made to wait on a FIFO, and a file too large was
// passed over before it was read. Builds without SQLite (the Windows ones)
// answer Unavailable.

#include <string>
#include <string_view>

namespace quarrow {

enum class SqliteResult {
    Found,       // value holds the first row's first column
    NoRow,       // the query gave no row, or no text in it
    Malformed,   // not a database, a query it cannot run, or more work than any sound one takes
    Unavailable, // this build reads no SQLite
};

struct SqliteAnswer {
    SqliteResult result = SqliteResult::Unavailable;
    std::string value;
    std::string why; // SQLite's words when Malformed
};

// True when this build reads SQLite databases.
bool SqliteAvailable();

// The first column of the first row sql gives with ?1 bound to parameter as
// text, on the database file's bytes, read-only. A value holding a NUL is
// Malformed. Never throws.
SqliteAnswer QueryFirstText(std::string_view database, const char* sql, std::string_view parameter);

} // namespace quarrow
