#include "heroic_list.h"

#include <nlohmann/json.hpp>

#include <cstdint>

#include "game_facts.h"
#include "host_places.h"
#include "settings_json.h"

namespace quarrow {
namespace {

bool IsTheGame(const nlohmann::json& appName) {
    if (appName.is_string()) return appName.get<std::string>() == kGogGameId;
    if (appName.is_number_unsigned()) return std::to_string(appName.get<std::uint64_t>()) == kGogGameId;
    return false;
}

// "C:\..." or "C:/...": a folder on a drive, not one relative to a drive's
// current folder. A NUL would end the path where the system reads it.
JsonPath ReadWindowsJsonPath(const nlohmann::json& value, std::string& path) {
    path.clear();
    if (!value.is_string()) return JsonPath::Absent;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty()) return JsonPath::Absent;
    const bool onADrive = text.size() >= 3 && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') &&
                          text[1] == ':' && (text[2] == '\\' || text[2] == '/');
    if (!onADrive || text.find('\0') != std::string::npos) return JsonPath::Malformed;
    path = text;
    return JsonPath::Full;
}

} // namespace

HeroicListing FindGameInHeroicList(std::string_view text, bool windowsPaths) {
    bool tooDeep = false;
    const nlohmann::json list = ParseSettingsJson(text, tooDeep);
    const auto installed = list.is_object() ? list.find("installed") : list.end();
    if (!list.is_object() || installed == list.end() || !installed->is_array()) {
        return {PlaceOutcome::Malformed, RefusedJsonWords(tooDeep, "not Heroic's list of installed GOG games"), {}};
    }
    for (const nlohmann::json& game : *installed) {
        if (!game.is_object()) continue;
        const auto appName = game.find("appName");
        if (appName == game.end() || !IsTheGame(*appName)) continue;
        const auto installPath = game.find("install_path");
        std::string folder;
        const JsonPath path = installPath == game.end() ? JsonPath::Absent
                              : windowsPaths            ? ReadWindowsJsonPath(*installPath, folder)
                                                        : ReadJsonPath(*installPath, folder);
        if (path != JsonPath::Full) {
            return {PlaceOutcome::Malformed,
                    path == JsonPath::Absent ? "the game's entry has no install_path"
                                             : "the game's install_path is not a full path to a folder",
                    {}};
        }
        return {PlaceOutcome::Followed, "the game is in " + folder, folder};
    }
    return {PlaceOutcome::ImageAbsent, "the game is not among the installed ones", {}};
}

} // namespace quarrow
