#include "win_sources.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <vector>
#include <memory>
#include <system_error>
#include <utility>

#include "ascii_wide.h"
#include "drives.h"
#include "environment.h"
#include "file_search.h"
#include "game_facts.h"
#include "heroic_list.h"
#include "native_file.h"
#include "registry.h"
#include "sources.h"
#include "steam_library.h"
#include "utf8.h"
#include "wine_host.h"

namespace quarrow {
namespace {

// Where the dialog looks, told as the user would write it.
constexpr char kSteamPathValue[] = "HKEY_CURRENT_USER\\Software\\Valve\\Steam\\SteamPath";
const std::string kGogPathValue = "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + GogGameKey() + "\\path";
const std::string kGogPathValue32 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\" + GogGameKey() + "\\path";
const std::string kUninstallValue = "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + GogUninstallKey() + "\\InstallLocation";
const std::string kUninstallValue32 =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\" + GogUninstallKey() + "\\InstallLocation";
// DATA\CRED1.PCX, below a drive's root.
const std::string kDiscMarker = std::string(kDiscMarkerFolder) + "\\" + kDiscMarkerFile;

// The game's facts as the wide Win32 calls take them.
constexpr auto kGogVendorKeyWide = WidenAscii(kGogVendorKey);
constexpr auto kGogGameIdWide = WidenAscii(kGogGameId);
constexpr auto kImageNameWide = WidenAscii(kImageName);
const std::wstring kDiscMarkerWide = WideFromUtf8(kDiscMarker);

// The dialog's test: the image counts when a search for its path finds it.
bool ImageExists(const std::wstring& path) {
    return FileSearchFinds(path);
}

void NoteValue(SourceReport& report, const char* name, const std::wstring& value) {
    std::string utf8;
    if (value.empty()) {
        report.searched.push_back({name, PlaceOutcome::Missing, "no value"});
    } else if (!Utf8FromWide(value, utf8)) {
        report.searched.push_back({name, PlaceOutcome::Malformed, "not valid text"});
    } else {
        report.searched.push_back({name, PlaceOutcome::Followed, utf8});
    }
}

// Tests the image path and makes it the report's path when it is there.
void NoteImage(SourceReport& report, const std::wstring& image) {
    std::string utf8;
    if (!Utf8FromWide(image, utf8)) {
        report.searched.push_back({"", PlaceOutcome::Malformed, "the image path is not valid text"});
    } else if (!ImageExists(image)) {
        report.searched.push_back({utf8, PlaceOutcome::ImageAbsent, "no image there"});
    } else {
        report.searched.push_back({utf8, PlaceOutcome::Found, ""});
        report.path = utf8;
    }
}

// Told of each registry value read, by where it is and what it held.
using ValueTold = std::function<void(const char* place, const std::wstring& value)>;
// Told of each drive searched, by its root, whether a volume is mounted there
// and whether it held the file.
using DriveTold = std::function<void(const std::wstring& root, bool mounted, bool found)>;

// The value below HKEY_LOCAL_MACHINE\SOFTWARE at names (keys, then the
// value's name): in the 64-bit view, and below WOW6432Node when that gives
// nothing or an empty text. Each read is told by its place.
std::wstring ReadInBothViews(std::initializer_list<const wchar_t*> names, const std::string& place,
                             const std::string& place32, const ValueTold& told) {
    std::vector<const wchar_t*> path = {L"SOFTWARE"};
    path.insert(path.end(), names.begin(), names.end());
    std::wstring value = ReadRegistryString(RegistryRoot::LocalMachine, path.data(), path.size());
    if (told) told(place.c_str(), value);
    if (!value.empty()) return value;
    path.insert(path.begin() + 1, L"WOW6432Node");
    value = ReadRegistryString(RegistryRoot::LocalMachine, path.data(), path.size());
    if (told) told(place32.c_str(), value);
    return value;
}

// The "path" of the game's entry of the GOG client: in both views.
std::wstring ReadGogFolder(const ValueTold& told = {}) {
    return ReadInBothViews({kGogVendorKeyWide.text, L"Games", kGogGameIdWide.text, L"path"}, kGogPathValue,
                           kGogPathValue32, told);
}

// InstallLocation of the uninstaller's key GOG's installer writes, there
// when the game was installed without the GOG client.
std::wstring ReadUninstallFolder(const ValueTold& told = {}) {
    static const std::wstring uninstallKey = std::wstring(kGogGameIdWide.text) + L"_is1";
    return ReadInBothViews({L"Microsoft", L"Windows", L"CurrentVersion", L"Uninstall", uninstallKey.c_str(),
                            L"InstallLocation"},
                           kUninstallValue, kUninstallValue32, told);
}

// Heroic for Windows lists its GOG games in %APPDATA%\heroic\gog_store\installed.json,
// as on Linux. The game's folder, or empty; the list is noted in report when given.
std::wstring ReadHeroicFolder(SourceReport* report = nullptr) {
    const std::string appData = EnvironmentVariable("APPDATA");
    if (appData.empty()) return {};
    const std::string listPath = appData + "\\heroic\\gog_store\\installed.json";
    std::string text;
    const SmallFile read = ReadSmallFile(listPath, kMaxHeroicListBytes, text);
    if (read.result != SmallFileResult::Read) {
        if (report) {
            const bool missing = read.result == SmallFileResult::Missing;
            const bool large = read.result == SmallFileResult::TooLarge;
            report->searched.push_back({listPath,
                                        missing ? PlaceOutcome::Missing
                                        : large ? PlaceOutcome::PassedOver
                                                : PlaceOutcome::Unreadable,
                                        missing ? "not there"
                                        : large ? "larger than such a file is"
                                                : "cannot be read"});
        }
        return {};
    }
    const HeroicListing listing = FindGameInHeroicList(text, true);
    if (report) report->searched.push_back({listPath, listing.outcome, listing.detail});
    return listing.outcome == PlaceOutcome::Followed ? WideFromUtf8(listing.folder) : std::wstring();
}

std::wstring GogImageIn(const std::wstring& folder) {
    return folder + L"\\" + kImageNameWide.text;
}

// The GOG image in folder; none when folder is empty. A trailing separator
// (InstallLocation ends in one) is not doubled.
std::wstring GogImageInFolder(std::wstring folder) {
    if (folder.empty()) return {};
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return GogImageIn(folder);
}

// The GOG image: in the GOG client's folder; where none is there, in the
// folder GOG's installer registered, then in the one Heroic lists. The
// client's path when no image is in any. With a report, each place is
// noted in it and the image found is its path.
std::wstring FindGogImage(SourceReport* report = nullptr) {
    const ValueTold noteValue = [report](const char* place, const std::wstring& value) {
        if (report) NoteValue(*report, place, value);
    };
    const std::wstring client = GogImageIn(ReadGogFolder(noteValue));
    const std::function<std::wstring()> images[] = {
        [&] { return client; },
        [&] { return GogImageInFolder(ReadUninstallFolder(noteValue)); },
        [&] { return GogImageInFolder(ReadHeroicFolder(report)); },
    };
    for (const auto& image : images) {
        const std::wstring path = image();
        if (path.empty()) continue;
        if (report) {
            NoteImage(*report, path);
            if (report->Found()) return path;
        } else if (ImageExists(path)) {
            return path;
        }
    }
    return client;
}

std::wstring ReadSteamPath(const ValueTold& told = {}) {
    static constexpr const wchar_t* kSteamPath[] = {L"Software", L"Valve", L"Steam", L"SteamPath"};
    const std::wstring steamPath = ReadRegistryString(RegistryRoot::CurrentUser, kSteamPath, std::size(kSteamPath));
    if (told) told(kSteamPathValue, steamPath);
    return steamPath;
}

// The image below SteamPath with "/" turned into "\", or in the first further
// library that holds it.
std::wstring SteamImageBelow(std::wstring steamPath) {
    std::replace(steamPath.begin(), steamPath.end(), L'/', L'\\');
    std::string utf8;
    if (!Utf8FromWide(steamPath, utf8)) {
        // Not a name any file can have in UTF-8; the libraries are not
        // looked through, and the path is given as the registry has it.
        return steamPath + WideFromUtf8(SteamImagePathIn({}));
    }
    return WideFromUtf8(FindSteamImage(utf8));
}

// "X:\" for the first letter A to Z whose drive holds DATA\CRED1.PCX, or
// empty. Drives without a medium are passed over without a system prompt.
std::wstring ScanDrives(const DriveTold& told = {}) {
    return FirstDriveWhere([&told](const std::wstring& root, bool mounted) {
        const bool holdsDisc = FileSearchFinds(root + kDiscMarkerWide);
        if (told) told(root, mounted, holdsDisc);
        return holdsDisc;
    });
}

// Under Wine or Proton the registry rarely knows the game, yet the host may
// hold it: an image not found the Windows way is looked for there too.
std::wstring ImageOrWineHost(SourceId source, const std::wstring& image) {
    if (ImageExists(image)) return image;
    const std::wstring host = WineHostSourcePath(source);
    return host.empty() ? image : host;
}

// The Windows sources in UTF-8, for the command line: the same registry
// values and drive scan as the dialog, with every place told.
class WindowsSourceFinder final : public SourceFinder {
public:
    explicit WindowsSourceFinder(std::string destination) : m_destination(std::move(destination)) {}

    SourceReport Find(SourceId source) override {
        SourceReport report;
        report.source = source;
        const ValueTold noteValue = [&report](const char* place, const std::wstring& value) {
            NoteValue(report, place, value);
        };
        switch (source) {
        case SourceId::Gog: FindGogImage(&report); break;
        case SourceId::Steam: NoteImage(report, SteamImageBelow(ReadSteamPath(noteValue))); break;
        case SourceId::Disc: FindDisc(report); break;
        }
        SearchWineHost(report);
        if (source == SourceId::Gog && !report.Found()) LookBesideDestination(report);
        return report;
    }

private:
    // Last, a GAME.GOG copied by hand into the destination or the folder above it.
    void LookBesideDestination(SourceReport& report) const {
        std::error_code error;
        std::filesystem::path folder =
            std::filesystem::absolute(NativePath(m_destination.empty() ? "." : m_destination), error).lexically_normal();
        if (error) return;
        if (!folder.has_filename()) folder = folder.parent_path(); // "C:\Games\" as "C:\Games"
        const std::filesystem::path above = folder.parent_path();
        NoteImage(report, (folder / kImageNameWide.text).wstring());
        if (!report.Found() && above != folder) NoteImage(report, (above / kImageNameWide.text).wstring());
    }

    std::string m_destination;

    // The drive scan, telling each drive that has a root to search.
    static void FindDisc(SourceReport& report) {
        ScanDrives([&report](const std::wstring& root, bool mounted, bool found) {
            if (!mounted) return;
            std::string place;
            Utf8FromWide(root, place);
            if (found) {
                report.searched.push_back({place, PlaceOutcome::Found, ""});
                report.path = place;
            } else {
                report.searched.push_back({place, PlaceOutcome::ImageAbsent, "no " + kDiscMarker});
            }
        });
    }
};

} // namespace

std::wstring GetSteamImagePath() {
    return ImageOrWineHost(SourceId::Steam, SteamImageBelow(ReadSteamPath()));
}

std::wstring GetGogImagePath() {
    return ImageOrWineHost(SourceId::Gog, FindGogImage());
}

std::wstring FindDiscRoot() {
    const std::wstring root = ScanDrives();
    return root.empty() ? WineHostSourcePath(SourceId::Disc) : root;
}

std::unique_ptr<SourceFinder> MakePlatformSourceFinder(const std::string& destination) {
    return std::make_unique<WindowsSourceFinder>(destination);
}

} // namespace quarrow
