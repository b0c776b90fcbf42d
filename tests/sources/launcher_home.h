#pragma once
// A fake home laid out as a launcher writes it, for the launcher tables:
// files, links, variables, SQLite databases made with the sqlite3 library
// where the build has it, and the folder the import fills.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_host.h"

#ifdef QUARROW_TEST_SQLITE
#include <sqlite3.h>
#endif

namespace quarrow::test {

struct LauncherHome {
    const char* name;
    Entries files;     // host path, text
    Entries links;     // link, target
    Entries variables; // name, value
    Entries databases; // host path, the SQL that fills it
    std::string destination;
    std::string found; // host path of what the locator gives; empty for nothing
    std::vector<Expect> noted;
};

// A database file at localPath made by running sql; false where this build
// has no SQLite.
inline bool MakeDatabase(const std::string& localPath, const std::string& sql) {
#ifdef QUARROW_TEST_SQLITE
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(localPath).parent_path(), error);
    sqlite3* db = nullptr;
    bool made = sqlite3_open(localPath.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    EXPECT_TRUE(made) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return made;
#else
    (void)localPath;
    (void)sql;
    return false;
#endif
}

// The games table of Lutris's pga.db, as Lutris creates it, with rows of
// (directory, service, service_id, installed) values written as SQL.
inline std::string LutrisDatabase(const std::vector<std::string>& rows) {
    std::string sql =
        "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, sortname TEXT, slug TEXT, installer_slug TEXT, "
        "parent_slug TEXT, platform TEXT, runner TEXT, executable TEXT, directory TEXT, updated DATETIME, "
        "lastplayed INTEGER, installed INTEGER, installed_at INTEGER, year INTEGER, configpath TEXT, "
        "has_custom_banner INTEGER, has_custom_icon INTEGER, has_custom_coverart_big INTEGER, playtime REAL, "
        "hidden INTEGER, service TEXT, service_id TEXT, discord_id TEXT);"
        "CREATE TABLE sources (id INTEGER PRIMARY KEY, uri TEXT);"
        "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT UNIQUE);";
    for (const std::string& row : rows) {
        sql += "INSERT INTO games (name, slug, runner, platform, directory, service, service_id, installed) VALUES (" +
               row + ");";
    }
    return sql;
}

// A system.reg as Wine writes it with the GOG client's entry for the game
// at windowsPath (its backslashes doubled, as in the file).
inline std::string GogSystemReg(const std::string& windowsPath) {
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
           "[Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1207663463] 1700000000\n\"path\"=\"" +
           windowsPath + "\"\n";
}

// Lays the home out; false when this system cannot (no links, no SQLite).
inline bool PlantHome(FakeHost& host, const LauncherHome& home, std::string& why) {
    for (const auto& [path, text] : home.files) host.PlantText(path, text);
    for (const auto& [link, target] : home.links) {
        if (!host.Link(link, target)) return why = "no symbolic links here", false;
    }
    for (const auto& [name, value] : home.variables) host.SetVariable(name, value);
    for (const auto& [path, sql] : home.databases) {
        if (!MakeDatabase(host.Local(path), sql)) return why = "this build has no SQLite", false;
    }
    host.SetDestination(home.destination);
    return true;
}

// Checks the report against the case: what it found, last, and each place noted.
inline void ExpectHome(const FakeHost& host, const SourceReport& report, const LauncherHome& home) {
    EXPECT_EQ(report.path, home.found.empty() ? "" : host.Local(home.found)) << Describe(report);
    if (!home.found.empty() && !report.searched.empty()) {
        EXPECT_EQ(report.searched.back().place, home.found) << Describe(report);
        EXPECT_EQ(report.searched.back().outcome, PlaceOutcome::Found);
    }
    ExpectNoted(report, home.noted);
}

// Plants the case's home, searches it with find (FindHostGogImage, …) and
// checks the report; skipped where the home cannot be laid out here.
template <typename Find>
void SearchHome(const LauncherHome& home, Find&& find) {
    FakeHost host;
    std::string why;
    if (!PlantHome(host, home, why)) GTEST_SKIP() << why;
    ExpectHome(host, find(host), home);
}

} // namespace quarrow::test
