// status_json_check: reads back what `quarrow status --json` printed and
// checks each source named on the command line, for the Wine host test; run
// with the same host environment, it checks that the dialog's functions
// agree.
//
//   status_json_check FILE gog=HOST_PATH steam=HOST_PATH cd=HOST_PATH
//
// A source with a host path must be "Ready to import" and its path must
// open that same file or folder of the host; "none" means "Not found" with
// no path. The dialog's GetGogImagePath and GetSteamImagePath must give a
// path that FindFirstFileW finds and that opens the same file (or, for
// "none", one it does not find), and FindDiscRoot the same folder ending in
// "\" (or nothing). Exit status 0 when everything holds; otherwise the JSON
// and each difference are printed and the status is 1.

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "native_file.h"
#include "utf8.h"
#include "win_sources.h"
#include "wine_exports.h"

namespace {

using nlohmann::json;

std::string Narrow(const wchar_t* text) {
    std::string utf8;
    return quarrow::Utf8FromWide(text, utf8) ? utf8 : std::string();
}

const json* SourceEntry(const json& document, const std::string& name) {
    const auto sources = document.find("sources");
    if (sources == document.end() || !sources->is_array()) return nullptr;
    for (const json& entry : *sources) {
        const auto id = entry.find("source");
        if (id != entry.end() && id->is_string() && id->get<std::string>() == name) return &entry;
    }
    return nullptr;
}

std::string StringMember(const json& entry, const char* name) {
    const auto member = entry.find(name);
    return member != entry.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// Whether two paths open the same file or folder: by volume and file index,
// since libstdc++'s filesystem::equivalent cannot open folders on Windows.
bool SameFileOrFolder(const std::string& a, const std::string& b) {
    const auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE handle = CreateFileW(quarrow::WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(handle, &info) != 0;
        CloseHandle(handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return identity(a, first) && identity(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool DialogFinds(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// What the dialog's function for source gives, against the host path.
std::string CheckDialog(const std::string& name, const std::string& hostPath) {
    const bool none = hostPath == "none";
    const std::string local = none ? std::string() : quarrow::LocalPathOf(hostPath);
    std::wstring found;
    if (name == "cd") {
        found = quarrow::FindDiscRoot();
        if (none) return found.empty() ? std::string() : "FindDiscRoot gave a root: " + Narrow(found.c_str());
        if (found.empty() || found.back() != L'\\') return "FindDiscRoot gave no root ending in \\: " + Narrow(found.c_str());
    } else {
        found = name == "gog" ? quarrow::GetGogImagePath() : quarrow::GetSteamImagePath();
        if (none) return DialogFinds(found) ? "the dialog would find " + Narrow(found.c_str()) : std::string();
        if (!DialogFinds(found)) return "the dialog does not find " + Narrow(found.c_str());
    }
    if (!SameFileOrFolder(Narrow(found.c_str()), local)) {
        return "the dialog's " + name + " is " + Narrow(found.c_str()) + ", not the host's " + hostPath;
    }
    return {};
}

// One expectation "name=host path"; the difference, or empty when it holds.
std::string Check(const json& document, const std::string& expectation) {
    const std::size_t equals = expectation.find('=');
    if (equals == std::string::npos) return "not name=path: " + expectation;
    const std::string name = expectation.substr(0, equals);
    const std::string hostPath = expectation.substr(equals + 1);
    const json* entry = SourceEntry(document, name);
    if (entry == nullptr) return name + ": no entry";
    if (const std::string dialog = CheckDialog(name, hostPath); !dialog.empty()) return name + ": " + dialog;

    const std::string state = StringMember(*entry, "state");
    const std::string path = StringMember(*entry, "path");
    if (hostPath == "none") {
        if (state != "notFound" || !path.empty()) return name + ": expected \"notFound\", got \"" + state + "\" " + path;
        return {};
    }
    if (state != "ready") return name + ": expected \"ready\", got \"" + state + "\"";
    const std::string local = quarrow::LocalPathOf(hostPath);
    if (local.empty() || path.empty() || !SameFileOrFolder(path, local)) {
        return name + ": path " + path + " is not the host's " + hostPath + " (" + local + ")";
    }
    return {};
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: status_json_check FILE name=HOST_PATH...\n");
        return 2;
    }
    std::ifstream file(quarrow::NativePath(Narrow(argv[1])), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        std::fprintf(stderr, "not a JSON object:\n%s\n", text.c_str());
        return 1;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string difference = Check(document, Narrow(argv[i]));
        if (difference.empty()) continue;
        std::fprintf(stderr, "%s\n", difference.c_str());
        ++failures;
    }
    if (failures > 0) std::fprintf(stderr, "the JSON was:\n%s\n", text.c_str());
    return failures == 0 ? 0 : 1;
}
