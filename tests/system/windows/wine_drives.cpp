/*
 * Gives a test drive letters under Wine by adding and deleting links in the prefix's dosdevices
 * folder with the host's ln and rm. Make and Remove start the program, then poll the drive type
 * until the letter appears or is gone, since the start alone tells nothing of the outcome. m_made
 * keeps the letters still to be removed, which the destructor works through. Usable has to hold
 * before Make, or the link's name has no folder.
 */
#include "wine_drives.h"

#include <windows.h>

#include "utf8.h"
#include "wine_only.h"

namespace quarrow::test {
namespace {

// Starts a program of the Unix host; Wine starts those too, but gives no
// handle to wait on and no exit code, so callers wait for its effect.
bool StartUnix(const std::wstring& program, const std::wstring& arguments) {
    // CreateProcessW may write to the command line, so it needs a buffer of its own.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::wstring Quoted(const std::string& utf8) {
    return L"\"" + WideFromUtf8(utf8) + L"\"";
}

// Wine's own export maps a Windows path to the host's.
std::string UnixPath(const std::string& windowsPath) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr) return {};
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(found));
    char* name = unixName(WideFromUtf8(windowsPath).c_str());
    if (name == nullptr) return {};
    std::string result(name);
    // The name was allocated on the process heap and is the caller's to free.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

} // namespace

std::wstring DriveRoot(wchar_t letter) {
    return std::wstring{letter, L':', L'\\'};
}

WineDrives::WineDrives()
    : m_dosDevices(!RunningUnderWine() || WinePrefix().empty() ? std::string() : WinePrefix() + "/dosdevices/") {}

WineDrives::~WineDrives() {
    // Loops over a copy, because Remove erases the letter from m_made and would invalidate the
    // iterator.
    for (const wchar_t letter : std::set<wchar_t>(m_made)) Remove(letter);
}

bool WineDrives::Make(wchar_t letter, const std::string& windowsPath) {
    // Noted before the link is tried, so a drive that appears too late is still removed.
    m_made.insert(letter);
    const std::string target = UnixPath(windowsPath);
    // With -n an existing link to a folder is replaced; otherwise ln would put the new link inside
    // that folder.
    return !target.empty() && StartUnix(L"Z:\\bin\\ln", L"-sfn " + Quoted(target) + L" " + Quoted(Link(letter))) &&
           Eventually([&] { return GetDriveTypeW(DriveRoot(letter).c_str()) != DRIVE_NO_ROOT_DIR; });
}

bool WineDrives::Remove(wchar_t letter) {
    m_made.erase(letter);
    return StartUnix(L"Z:\\bin\\rm", L"-f " + Quoted(Link(letter))) &&
           Eventually([&] { return GetDriveTypeW(DriveRoot(letter).c_str()) == DRIVE_NO_ROOT_DIR; });
}

std::string WineDrives::Link(wchar_t letter) const {
    // Expects a capital: L'X' gives "x:", the lower-case name Wine uses.
    return m_dosDevices + static_cast<char>(letter - L'A' + 'a') + ":";
}

} // namespace quarrow::test
