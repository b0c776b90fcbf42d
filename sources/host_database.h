#pragma once
// A launcher's SQLite database on the host, read within the search's budget
// and handed to SQLite as bytes.

#include <cstddef>
#include <string>

#include "host_places.h"

namespace quarrow {

struct DatabaseQuestion {
    const char* sql;      // ?1 is the game's GOG id
    std::size_t maxBytes; // a larger file is no such database
    const char* whose;    // "Lutris's database of games", for the words noted
    const char* noRow;    // noted when the database does not know the game
};

// The text the question's query gives from the database at path, or empty.
// Whatever else happens is noted at path: the file missing (unless quiet,
// where most places have none), unreadable, passed over (too large, or no
// SQLite in this build), not the database, or not knowing the game. A path
// seen before gives nothing again.
std::string AskHostDatabase(PlaceLog& log, const std::string& path, const DatabaseQuestion& question,
                            bool quietWhenMissing);

} // namespace quarrow
