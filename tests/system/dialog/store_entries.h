#pragma once
// The store clients' registry entries that Quarrow.exe reads at start, made
// for a test and removed after it. Only inside a Wine prefix, and only one
// that holds no such entries of its own.

#include <string>

namespace quarrow::test {

class StoreEntries {
public:
    StoreEntries();
    ~StoreEntries();
    StoreEntries(const StoreEntries&) = delete;
    StoreEntries& operator=(const StoreEntries&) = delete;

    // Empty when the entries may be written; otherwise why not.
    const std::string& Unusable() const { return m_unusable; }

    // The GOG client's "path" of the game: the folder that holds GAME.GOG.
    bool SetGogFolder(const std::string& folder);
    // The Steam client's "SteamPath", written with forward slashes as
    // Steam writes it.
    bool SetSteamFolder(const std::string& folder);

private:
    std::string m_unusable;
};

} // namespace quarrow::test
