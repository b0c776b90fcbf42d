#include "host_installers.h"

#include <algorithm>
#include <string_view>

#include "ascii_case.h"
#include "game_facts.h"
#include "innoextract.h"

namespace quarrow {
namespace {

// user-dirs.dirs is a few lines.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;
// Names looked at in one folder: a Downloads folder of years.
constexpr std::size_t kMaxFolderNames = 10000;
// Game folders of minigalaxy's installer folder looked in.
constexpr std::size_t kMaxGameFolders = 200;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

bool IsInstallerName(const std::string& name) {
    const std::string lower = Lower(name);
    return lower.size() > 10 && lower.rfind("setup_", 0) == 0 && lower.compare(lower.size() - 4, 4, ".exe") == 0;
}

// The folder's setup_*.exe, this game's name first.
std::vector<std::string> InstallerNames(const std::vector<std::string>& names) {
    std::vector<std::string> installers;
    for (std::size_t i = 0; i < names.size() && i < kMaxFolderNames; ++i) {
        if (IsInstallerName(names[i])) installers.push_back(names[i]);
    }
    std::stable_partition(installers.begin(), installers.end(), [](const std::string& name) {
        return Lower(name).find(kGogInstallerNamePart) != std::string::npos;
    });
    return installers;
}

class InstallerSearch {
public:
    explicit InstallerSearch(PlaceLog& log) : m_log(log) {}

    // Each installer in folder, never a link nor anything below it.
    bool LookIn(const std::string& folder) {
        if (!m_log.EnterFolder(folder)) return false;
        const std::vector<std::string> installers = InstallerNames(ListHostFolder(m_log.Host(), folder));
        if (installers.empty()) m_log.Note(folder, PlaceOutcome::ImageAbsent, "no setup_*.exe of GOG's in it");
        for (const std::string& name : installers) {
            if (Check(HostJoin(folder, name))) return true;
        }
        return false;
    }

private:
    bool Check(const std::string& path) {
        const PlaceCheck file = CheckHostEntryNotFollowed(m_log.Host(), path, false);
        if (!file.Ok()) {
            // A link could lead anywhere; the search stays in the folder.
            const bool link = file.detail.rfind("a link", 0) == 0;
            m_log.Note(path, file.outcome, link ? "a link, which the search does not follow" : file.detail);
            return false;
        }
        if (m_checked == kMaxInstallersChecked) {
            m_log.Note(path, PlaceOutcome::PassedOver,
                       "innoextract read " + std::to_string(kMaxInstallersChecked) + " installers already");
            return false;
        }
        if (m_noInnoextract) {
            m_log.Note(path, PlaceOutcome::PassedOver, "innoextract is not installed to read its GOG id");
            return false;
        }
        ++m_checked;
        const InstallerId id = ReadInstallerGameId(m_log.Host().Local(path), {});
        switch (id.result) {
        case InstallerId::NoInnoextract:
            m_noInnoextract = true;
            m_log.Note(path, PlaceOutcome::PassedOver, "innoextract is not installed to read its GOG id");
            return false;
        case InstallerId::Refused:
        case InstallerId::Stopped: m_log.Note(path, PlaceOutcome::Malformed, "innoextract: " + id.reason); return false;
        case InstallerId::Read: break;
        }
        if (id.id != kGogGameId) {
            m_log.Note(path, PlaceOutcome::ImageAbsent,
                       id.id.empty() ? "an installer without a GOG id" : "GOG's installer of another game (" + id.id + ")");
            return false;
        }
        m_log.Found(path, "GOG's offline installer of the game");
        return true;
    }

    PlaceLog& m_log;
    std::size_t m_checked = 0;
    bool m_noInnoextract = false;
};

std::string Unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace

std::string DownloadFolderIn(const std::string& userDirs, const std::string& home) {
    std::size_t start = 0;
    while (start < userDirs.size()) {
        std::size_t end = userDirs.find('\n', start);
        if (end == std::string::npos) end = userDirs.size();
        std::string_view line = std::string_view(userDirs).substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
        constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        const std::string value = Unquoted(line.substr(key.size()));
        if (value == "$HOME") return home;
        if (value.rfind("$HOME/", 0) == 0) return HostJoin(home, value.substr(6));
        // xdg-user-dirs writes only these two forms.
        return !value.empty() && value.front() == '/' ? value : std::string();
    }
    return {};
}

bool LookForGogInstallers(PlaceLog& log) {
    const std::string home = log.Host().Home();
    const std::string configHome = log.Host().Variable("XDG_CONFIG_HOME");
    const std::string config = !configHome.empty() && configHome.front() == '/' ? configHome : HostJoin(home, ".config");
    const std::string userDirsPath = HostJoin(config, "user-dirs.dirs");
    std::string downloads;
    std::string text;
    const PlaceCheck read = log.ReadSettings(userDirsPath, kMaxUserDirsBytes, text);
    if (read.Ok()) downloads = DownloadFolderIn(text, home);
    if (!downloads.empty()) {
        log.Note(userDirsPath, PlaceOutcome::Followed, "the Downloads folder is " + downloads);
    } else {
        log.Note(userDirsPath, read.Ok() ? PlaceOutcome::Malformed : read.outcome,
                 read.Ok() ? "names no XDG_DOWNLOAD_DIR: ~/Downloads is looked in" : read.detail);
        downloads = HostJoin(home, "Downloads");
    }
    InstallerSearch search(log);
    if (search.LookIn(downloads)) return true;

    // minigalaxy keeps each game's installer in a folder of its own.
    const std::string minigalaxy = HostJoin(home, "GOG Games/installer");
    if (!log.EnterFolder(minigalaxy)) return false;
    const std::vector<std::string> games = ListHostFolder(log.Host(), minigalaxy);
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (i == kMaxGameFolders) {
            log.Note(minigalaxy, PlaceOutcome::PassedOver,
                     "and " + std::to_string(games.size() - i) + " more game folders, past what one search looks in");
            break;
        }
        const std::string game = HostJoin(minigalaxy, games[i]);
        if (!CheckHostEntryNotFollowed(log.Host(), game, true).Ok()) continue;
        if (search.LookIn(game)) return true;
    }
    return false;
}

} // namespace quarrow
