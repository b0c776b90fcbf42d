#include "sqlite_query.h"

// Built where no SQLite library was found (the Windows builds): the
// launchers' databases are not read, and their folders are looked in instead.

namespace quarrow {

bool SqliteAvailable() {
    return false;
}

SqliteAnswer QueryFirstText(std::string_view, const char*, std::string_view) {
    return {SqliteResult::Unavailable, {}, {}};
}

} // namespace quarrow
